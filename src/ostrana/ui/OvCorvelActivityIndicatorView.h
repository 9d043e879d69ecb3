#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>

/// The theme's own spinner: the theme image "images/ipad_specific/spinner.png" turned in
/// steps of 46 degrees, one step every 0.1 s (a linear view animation named "corvel"),
/// back to 0 once past a full turn. Stopping lets the step under way finish; a stopped
/// spinner keeps its angle and goes on from there. Without the image the view stays empty.
class OvCorvelActivityIndicatorView : public platform::View {
public:
    static constexpr const char* kSpinnerImage = "images/ipad_specific/spinner.png";
    static constexpr double kStepDuration = 0.1;
    static constexpr double kStepAngle = 0.8028514559173915; // 46 degrees

    /// Made with a frame, its image is centred on the frame's own centre point (the
    /// frame's top-left plus half its size) in the view's coordinates.
    static std::shared_ptr<OvCorvelActivityIndicatorView> make(const platform::Rect& frame);
    explicit OvCorvelActivityIndicatorView(const platform::Rect& frame);

    void startAnimating();
    void stopAnimating() { _isAnimating = false; }
    bool isAnimating() const { return _isAnimating; }
    double angle() const { return _angle; }
    /// Null when the theme has no spinner image.
    platform::ImageView* spinnerView() const { return _spinnerView.get(); }

    const char* className() const override { return "OvCorvelActivityIndicatorView"; }

private:
    void step();

    std::shared_ptr<platform::ImageView> _spinnerView;
    double _angle = 0;
    bool _isAnimating = false;
};

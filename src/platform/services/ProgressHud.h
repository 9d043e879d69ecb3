#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {

class ActivityIndicatorView;
class Label;

/// A progress overlay: a dark rounded box with a spinner and a one-line text in the middle
/// of the view it covers, which takes the touches meant for that view while it shows. It
/// fades in over 0.3 s when shown with animation, and fades out (then leaves its view)
/// when hidden with animation. Main thread only.
class ProgressHud : public View {
public:
    /// Adds an overlay over the whole of `view` and returns it.
    static std::shared_ptr<ProgressHud> showHUDAddedTo(View& view, const std::string& text,
                                                       bool animated);
    /// Hides the topmost overlay of `view`; false when it has none.
    static bool hideHUDForView(View& view, bool animated);
    /// The topmost overlay of `view` still showing, or null.
    static ProgressHud* hudForView(View& view);

    explicit ProgressHud(const Rect& frame);

    const std::string& labelText() const;
    /// Hidden for good: fading out or gone.
    bool isHiding() const { return hiding; }

    const char* className() const override { return "ProgressHud"; }
    static const char* staticClassName() { return "ProgressHud"; }

private:
    void hide(bool animated);

    std::shared_ptr<View> box;
    std::shared_ptr<ActivityIndicatorView> spinner;
    std::shared_ptr<Label> label;
    bool hiding = false;
};

} // namespace platform

#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace platform {

class Timer;

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

/// The platform's spinner: twelve ticks around a centre, the brightest one stepping round
/// once a second while it animates. It hides itself when stopped unless told otherwise.
class ActivityIndicatorView : public View {
public:
    static constexpr int kTicks = 12;

    static std::shared_ptr<ActivityIndicatorView> make(ActivityIndicatorStyle style,
                                                       const Rect& frame = {});
    ActivityIndicatorView(ActivityIndicatorStyle style, const Rect& frame);
    ~ActivityIndicatorView() override;

    ActivityIndicatorStyle style() const { return indicatorStyle; }
    bool hidesWhenStopped = true;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer != nullptr; }
    /// The tick drawn brightest now, 0 to 11.
    int phase() const { return step; }

    /// 37 × 37 points for the large style, 20 × 20 otherwise.
    Size sizeThatFits() const;
    /// Keeps the centre and takes the size that fits.
    void sizeToFit();

    const char* className() const override { return "ActivityIndicatorView"; }
    static const char* staticClassName() { return "ActivityIndicatorView"; }

private:
    void layoutTicks();
    void showPhase();

    ActivityIndicatorStyle indicatorStyle;
    std::vector<std::shared_ptr<View>> ticks;
    std::shared_ptr<Timer> timer;
    int step = 0;
};

} // namespace platform

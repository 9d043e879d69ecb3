#pragma once

#include "shared/DeviceLayout.h"

#include <memory>
#include <vector>

namespace platform {
class ImageView;
class Label;
class View;
} // namespace platform

/// The hints of the eighteen levels that bring in something new: a short text over the play
/// view with one or two pulsing arrows, or a hand that shows the gesture, pointing at the
/// element concerned. The gameplay screen builds the hint when a level is ready (after the
/// start zoom, or at once on a restart) and takes it away at the player's first touch on an
/// element and at its teardown. Level 59 also marks its danger zone with a flashing strip
/// that stays for the rest of the level; it is held here so that a restart replaces it
/// instead of piling a new one on the old.
class LevelHints {
public:
    /// The hinted levels, in order.
    static constexpr int kHintedLevels[] = {1,  2,  6,  10, 12, 17, 21, 25, 28,
                                            34, 39, 42, 55, 59, 62, 73, 83, 97};
    static bool hasHint(int level);

    LevelHints();
    ~LevelHints();
    LevelHints(const LevelHints&) = delete;
    LevelHints& operator=(const LevelHints&) = delete;

    /// Removes any earlier hint and danger strip, then builds the hint of `level` into
    /// `restView` (nothing for a level without one). `offsetIphone` is the tall phone's
    /// shift of phone x coordinates (44 there, 0 elsewhere). `countdownView`, the view over
    /// `restView` that carries a reward level's countdown, takes the arrow that points at the
    /// countdown, so that it is drawn over the countdown's stopwatches (without it, that arrow
    /// goes into `restView` too).
    void addInstructions(int level, platform::View& restView, DeviceLayout layout, int offsetIphone,
                         platform::View* countdownView = nullptr);
    /// The player touched an element: the text, the arrows and the hand go. The danger strip
    /// stays until the level ends.
    void removeHint();
    /// Everything goes, the danger strip too (the screen's teardown).
    void destroy();
    /// The pause menu lies over the play view: while it is open the text, the arrows and the
    /// hand hide, so that no half of a sentence shows beside the menu; they come back as
    /// they were when it closes. The danger strip marks the scene and stays.
    void setCovered(bool covered);

    // What is shown now (null when nothing).
    platform::Label* instLabel() const { return label.get(); }
    platform::ImageView* arrow() const { return firstArrow.get(); }
    platform::ImageView* arrow1() const { return secondArrow.get(); }
    platform::ImageView* arrowLine() const { return line.get(); }
    platform::ImageView* hand() const { return handView.get(); }
    platform::ImageView* dangerStrip() const { return danger.get(); }

private:
    struct Placement;
    void instAnim(const Placement& at, double x, double y, int colour, int direction);
    void addArrow(const Placement& at, double x, double y, int colour, int direction,
                  bool atCountdown);
    std::shared_ptr<platform::ImageView> makeArrow(const Placement& at, double x, double y,
                                                   int colour, int direction,
                                                   bool atCountdown = false);
    void addLabel(const Placement& at, int level, double y);
    void addSlideDemonstration(const Placement& at);
    void addDragDemonstration(const Placement& at);
    void addPushDemonstration(const Placement& at);
    void addDangerStrip(const Placement& at);

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> firstArrow, secondArrow, line, handView, danger;
    /// The views `setCovered` hid, to be shown again.
    std::vector<std::weak_ptr<platform::View>> covered;
};

#pragma once

#include "platform/graphics/Rect.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform {
class View;
} // namespace platform

namespace layoutcheck {

/// One fault of a screen as a player sees it: the rule it breaks, the view at fault, the
/// view it meets (empty for a rule about one view), and the measurements.
struct Finding {
    std::string rule;
    std::string first;
    std::string second;
    std::string detail;
};

/// The framed boards that pictures hold (a pop-up, level select's board): where the board
/// lies in its picture and how wide its frame is, in pixels of the picture. A control laid
/// on a board must keep inside its frame.
struct PanelFrames {
    struct Board {
        platform::Rect outer;
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    std::map<std::string, Board> byImage;

    /// The boards the art's manifest gives ("panel" and "border" of an image's entry).
    static PanelFrames fromManifest(const std::filesystem::path& manifest);
};

/// What a player sees of the window, measured with the real fonts and pictures:
///
/// - text wider or taller than its label (or its button), or a word that does not fit its
///   line, or more lines than the label allows ("text-too-wide", "text-too-tall");
/// - text drawn smaller than 9 points ("text-too-small");
/// - two texts over each other ("texts-overlap");
/// - a tappable control over another visible control ("controls-overlap") or over part of
///   a text that is not its own ("control-covers-text");
/// - a tappable control that runs off the window ("control-off-window") or past the border
///   of the framed picture it lies on ("control-off-panel");
/// - a button whose picture is drawn over less than half of its frame ("image-too-small");
/// - a screen that should cover the whole window (`covers`: a storyboard over the pack room)
///   through which, or beside which, the screen below shows ("screen-below-shows");
/// - a view floating over the screen (`overlays`: the social pull tab and its banner) drawn
///   over a control that takes taps or over a word of the screen ("overlay-covers"), or
///   taking the taps meant for a control it does not draw over ("overlay-takes-taps");
/// - a text written on a view drawn over the screen on purpose (`panels`: the pull tab's
///   open page, the level-start achievement bar) that does not lie whole on what that view
///   draws ("text-off-panel").
///
/// Only what shows is judged: hidden views, views faded out, views scrolled out of their
/// scroll view, and everything under the last full-window cover (an opaque picture or a
/// dimming backdrop, as under a pop-up) are left out. `touchTargets` are views that take
/// touches without being buttons (the blocks of a physics scene); they count as controls.
/// The window is drawn once first, so that the check sees which pictures are opaque.
std::vector<Finding> check(const platform::View& window, const PanelFrames& frames,
                           const std::vector<const platform::View*>& touchTargets = {});

/// What a screen tells the check of its views (see `check` above and the tour's Visit).
struct Declared {
    std::vector<const platform::View*> touchTargets;
    std::vector<const platform::View*> covers;
    std::vector<const platform::View*> overlays;
    /// Views drawn over the screen on purpose (the pull tab's open page, the level-start
    /// achievement bar over the level): what lies under what they draw is hidden, a view
    /// half under them is judged by the part that shows, and their own texts lie whole on
    /// them.
    std::vector<const platform::View*> panels;
};
std::vector<Finding> check(const platform::View& window, const PanelFrames& frames,
                           const Declared& declared);

/// Where the screen below shows through `cover` or beside it: each cover is drawn alone, as
/// shown now, over two colours; a point of the window whose colour follows the one under it
/// is not covered.
std::vector<Finding> screensBelowShowing(const platform::View& window,
                                         const std::vector<const platform::View*>& covers);

/// The name a finding gives a view: its outlet, else its class with its text or picture,
/// after the name of its nearest named ancestor.
std::string nameOf(const platform::View& view);

} // namespace layoutcheck

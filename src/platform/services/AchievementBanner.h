#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Rect.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Label;
class View;

/// The achievement banner: a bar with a title and a text that slides down from the top
/// edge of the key window (`kSlideDuration`), stays `kStayDuration` and slides back up.
/// Banners asked for while one shows wait their turn and show one at a time, in order;
/// while there is no key window they wait for the next request that finds one. A screen
/// whose controls stand along the top edge gives banners a place of their own (`setPlace`).
///
/// Destroying the banner (or `resetShared`) takes a showing bar off at once and cancels its
/// pending timer and animations: nothing runs on a bar that is gone. Main thread only.
class AchievementBanner {
public:
    static constexpr double kSlideDuration = 0.4;
    static constexpr double kStayDuration = 2.5;

    /// How the bar looks: a picture behind it (plain colour without one), the faces and
    /// colours of its two lines. Bars shown after `setLook` take the new look.
    struct Look {
        std::string image;
        Color background{0.08, 0.12, 0.3, 0.92};
        Font titleFont = Font::boldSystem(16);
        Font textFont = Font::system(13);
        Color titleColour = Color::white();
        Color textColour{0.85, 0.88, 0.95, 1};
        /// Room kept clear at the bar's left for what its picture draws there.
        double leftInset = 12;
        /// The picture of a bar in a place too low for two lines (empty: `image`).
        std::string lowImage;
        double lowLeftInset = 12;
    };
    static void setLook(Look look);
    static const Look& look();

    /// Where the next banners show, in the window's points (nothing: centred along the top
    /// edge, at most 440 wide). A banner takes the place's frame and slides in from the
    /// window's edge nearer to it and back out there; in a place lower than two lines it
    /// writes its title and its text side by side on one line. A banner already showing
    /// keeps its frame.
    static void setPlace(std::optional<Rect> place);
    static std::optional<Rect> place();
    /// While held, banners asked for wait (one already showing finishes as usual); once let
    /// go they show in turn. A screen holds them while a strip of its own stands where
    /// they would show.
    void setHeld(bool held);
    bool isHeld() const { return held; }
    /// Takes the banner showing now off at once and puts it back at the head of the queue,
    /// to show whole in its turn: a screen does so when something of its own comes up where
    /// the banner stands (and usually holds the banners too).
    void withdraw();
    /// The height below which a banner writes one line.
    static constexpr double kTwoLineHeight = 44;

    static AchievementBanner& shared();
    /// Takes the shared banner down and forgets any place given.
    static void resetShared();

    AchievementBanner();
    ~AchievementBanner();
    AchievementBanner(const AchievementBanner&) = delete;
    AchievementBanner& operator=(const AchievementBanner&) = delete;

    void show(std::string title, std::string text);

    /// The bar while it shows (sliding or standing), else null.
    View* bannerView() const { return bar.get(); }
    const Label* titleLabel() const { return title.get(); }
    const Label* textLabel() const { return text.get(); }
    /// Banners waiting their turn.
    std::size_t pendingCount() const { return waiting.size(); }

private:
    struct Request {
        std::string title;
        std::string text;
    };
    void showNext();
    void slideOut();
    void finished(bool slideEnded);

    std::deque<Request> waiting;
    std::shared_ptr<View> bar;
    /// What the showing bar says, whole (its labels hold it cut to fit).
    Request current;
    std::shared_ptr<Label> title;
    std::shared_ptr<Label> text;
    /// Where the showing bar stands out of sight.
    double hiddenY = 0;
    bool held = false;
    /// Completions and timers hold this weakly, so none outlives the banner.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};

} // namespace platform

#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace platform {

class Label;
class View;

/// The achievement banner: a bar with a title and a text that slides down from the top
/// edge of the key window (`kSlideDuration`), stays `kStayDuration` and slides back up.
/// Banners asked for while one shows wait their turn and show one at a time, in order;
/// while there is no key window they wait for the next request that finds one.
///
/// Destroying the banner (or `resetShared`) takes a showing bar off at once and cancels its
/// pending timer and animations: nothing runs on a bar that is gone. Main thread only.
class AchievementBanner {
public:
    static constexpr double kSlideDuration = 0.4;
    static constexpr double kStayDuration = 2.5;

    static AchievementBanner& shared();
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
    void finished();

    std::deque<Request> waiting;
    std::shared_ptr<View> bar;
    std::shared_ptr<Label> title;
    std::shared_ptr<Label> text;
    /// Completions and timers hold this weakly, so none outlives the banner.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};

} // namespace platform

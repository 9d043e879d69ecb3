#pragma once

#include <optional>
#include <string>
#include <vector>

class OvGenericTableViewController;
class OvPullTabViewController;
class OvUIDescription;

/// The news banners of the pull tab's news state: one row of the tab's page shows at a
/// time; after the row's delay (5.0 s unless the news feed's banner sets "delay") the table
/// scrolls to the next row and the tab resizes to that row's height, round and round until
/// the tab leaves the news state. A single "lite_banner" that the tab opened by itself
/// shows once and closes the tab. Steps run on the main run loop; at most one is pending.
class OvPullTabBannerRotator {
public:
    static constexpr double kDefaultDelay = 5.0;

    /// What the news feed says of one of its banner elements.
    struct Override {
        int elementIndex = 0;
        /// Half the element's "height"; 0 without one.
        double height = 0;
        /// Seconds; 0 without one.
        double delay = 0;
        std::string bannerType;
        std::optional<std::string> bannerId;
        bool operator==(const Override&) const = default;
    };

    explicit OvPullTabBannerRotator(OvPullTabViewController& tab) : _tab(tab) {}
    ~OvPullTabBannerRotator();

    /// None unless the page is the news feed; else one override per "banner" or
    /// "lite_banner" element of group 0 that has a "height" or a "delay".
    static std::optional<std::vector<Override>>
    bannerOverridesFromCurrentUiDescription(const OvUIDescription& page);
    void setOverrides(std::optional<std::vector<Override>> overrides) {
        _bannerOverrides = std::move(overrides);
    }
    const std::optional<std::vector<Override>>& overrides() const { return _bannerOverrides; }
    /// The current row's "delay" when it is not 0, else 5.0 s.
    double bannerItemDelay() const;

    /// The end of the slide into the news state.
    void start();
    /// Cancels the pending step and sets the banner frame, then schedules the next step.
    void initBannerScroll();
    void endBannerScroll();
    void doBannerScroll();
    bool canDoScroll() const;
    double getHeightOfCurrentRow() const;
    void setHeightAndTransformForBanner();
    /// The news feed's table does not scroll under the player's finger.
    void disableNewsfeedScrolling(OvGenericTableViewController& incoming);
    void scheduleStep();

    int currentBannerRow = 0;
    bool bannerTouchActivation = false;
    bool isDragging = false;
    bool userScrollEnabled = true;

private:
    OvGenericTableViewController* rowsController() const;

    OvPullTabViewController& _tab;
    std::optional<std::vector<Override>> _bannerOverrides;
};

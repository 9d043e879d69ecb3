#pragma once

#include "ostrana/core/OstranaTrimwellSessionDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/services/GameCenter.h"
#include "platform/ui/ApplicationDelegate.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ViewController;
namespace platform {
class Label;
class View;
class Window;
} // namespace platform

/// The one application delegate. It launches the game (the session clock, Game Center, the
/// progress tables, the window with the root view controller of the device's layout,
/// analytics, the social session, the crash report, the rate prompt), follows the life
/// cycle in `appState`, hides and restores the social pull tab around interruptions,
/// resumes the animations frozen in the background, and carries the loading screen and the
/// pop-up bounce. It also keeps the player's progress (the progress and pack files, through
/// `ProgressStore`), converts the stars of an earlier version into shells once, and is the
/// game's only link to Game Center. Main thread only.
class AppDelegate : public platform::ApplicationDelegate,
                    public OstranaTrimwellSessionDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    /// The social session's version and theme of this game.
    static constexpr double kOstranaVersion = 2.1;
    static constexpr const char* kOstranaTheme = "ttmr_02";

    /// The process's delegate, which every screen reaches; made on first use. The program
    /// hands the same object to the platform's application.
    static AppDelegate& shared();
    /// Drops the delegate (test host; a simulated restart in tests). Game Center
    /// completions still queued for it are then ignored.
    static void resetShared();

    // Launch and life cycle.

    /// The launch, in order: session clock, frozen-animation list, Game Center sign-in,
    /// empty progress tables, the repairs of saves a kill cut short (`ProgressRecovery`),
    /// the stars-to-shells conversion (before the tables are filled,
    /// so they see its result), the tables and their mirrors, the launch sweep of the
    /// achievements, the window, `deviceIsPad`, analytics, the root view controller of the
    /// layout (whose view loads as the window takes it), the social session, the uncaught-
    /// exception report and the rate prompt. Reports no failure.
    bool didFinishLaunching(platform::Application& application) override;
    void willResignActive(platform::Application& application) override;
    /// Empties `pausedAnimations` before `appState` becomes `Background`, then hides the
    /// pull tab and shows the loading screen.
    void didEnterBackground(platform::Application& application) override;
    void willEnterForeground(platform::Application& application) override;
    /// Takes the loading screen down, shows the pull tab again if it was up at the last
    /// resign or background, and resumes the frozen animations.
    void didBecomeActive(platform::Application& application) override;
    void willTerminate(platform::Application& application) override;
    /// Portrait and both landscapes, never upside down, in every window: the screens turn
    /// only between the landscapes, and portrait is there for the system's sheets.
    unsigned supportedInterfaceOrientationsForWindow(platform::Application& application,
                                                     const platform::Window* window) override;
    /// Only logged: the weekly reminder needs no other handling.
    void didReceiveLocalNotification(platform::Application& application,
                                     const platform::LocalNotification& notification) override;

    /// Reports an exception that ends the process to analytics as error "Uncaught" with
    /// the message "Crash!"; installed at the end of the launch.
    static void uncaughtExceptionHandler(const std::exception_ptr& exception);
    /// The social session's challenge callback; this game takes no challenges.
    void challengeStartedWithGameConfig(const std::string& config) { (void)config; }

    // The loading screen and the pop-up bounce.

    /// Covers the root view with the white `fadeView` and a "Loading..." label; a second
    /// call renews the label.
    void addLoadingScreen();
    /// Takes the label and `fadeView` away (their animations stop with them); harmless
    /// when nothing is shown.
    void removeLoadingScreen();
    /// The pop-up bounce: from a scale of 0.001 to 1 in 0.2 s, to 0.9 in 0.1 s and back to
    /// the identity in 0.1 s. A pop-up taken off the screen meanwhile ends its bounce there.
    void initialDelayEnded(const std::shared_ptr<platform::View>& view);

    std::shared_ptr<platform::Window> window;
    /// The root view controller; the screens present the Game Center sheets from it.
    std::shared_ptr<ViewController> viewController;
    /// The loading screen's label while it shows.
    std::shared_ptr<platform::Label> loadingLbl;
    /// The pull tab was up at the last resign or background and comes back on activation.
    bool activateOstranaFlag = false;

    // Progress store. A record is one of the fifteen `ProgressRecord` names.

    /// The record's dictionary, or nothing when the progress file has no such record.
    /// A missing or unreadable file is replaced by the defaults first.
    std::optional<platform::Value> getValueForKey(std::string_view key);
    /// Replaces one record in the progress file; a missing or unreadable file is replaced
    /// by the defaults first, so the value is never dropped. A none value only makes sure
    /// the file exists (the progress reset relies on it); a value that is not a dictionary
    /// is refused with a log line.
    void saveValueForKey(std::string_view key, const platform::Value& value);
    /// Refills every `progressTables` dictionary from the progress file.
    void checkValueOfAllKeys();
    /// Raises "level%d" of `level` (1 to 24) in the pack file of `currentPack`.
    void saveStars(std::int32_t level, std::int32_t halfStars);
    /// Half stars of level `levelIndex` + 1, −1 to 6; −1 for a pack without a file (which is
    /// then made), 0 for a level the file lacks.
    std::int32_t getSavedStars(std::int32_t levelIndex, std::int32_t pack);
    /// `getSavedStars` of the pack's 24 levels in order, from one read of its file.
    std::array<std::int32_t, 24> getSavedStarsOfPack(std::int32_t pack);
    /// The pack's half stars, 0 to 144.
    std::int32_t getStarForPack(std::int32_t pack);
    std::int32_t getScoreForLevel(std::int32_t level, std::int32_t packID);
    std::int64_t getScoreForPack(std::int32_t pack);

    // The one-time conversion of stars into shells.

    /// Runs the conversion at launch unless "shellconversionkey" or the progress file's
    /// own record (`ProgressStore::kConversionEntry`) says it is done; a new installation
    /// (no progress file) only records that there is nothing to convert.
    void checkAndSetLockForShellConversion();
    /// Credits 30 shells per star less 1500 per pack it opens, and opens packs 2 and 3 at
    /// 50 and 100 stars, never locking a pack that was open. Safe to repeat: see the
    /// steps below.
    void convertStarsToShells();

    /// The durable writes of the conversion, in order. Each one is atomic, and a crash
    /// between any two leaves a state from which the next launch pays exactly once:
    /// - `MarkedUnderWay`: "shellconversionkey" = 1; nothing paid yet.
    /// - `ResultRecorded`: the new balance and pack locks are recorded in user defaults
    ///   ("shellconversionresult") before the progress file changes; a restart applies that
    ///   recorded result instead of counting again.
    /// - `ProgressWritten`: balance, unlocks and the result itself (the progress file's
    ///   "done" record) land in the progress file in one atomic write; applying the
    ///   recorded result again sets the same absolute values.
    /// - `MarkedDone`: "shellconversionkey" = 2; the conversion never runs again.
    /// - `ResultCleared`: the record of the result is removed (a leftover one is removed
    ///   at the next launch).
    enum class ConversionStep {
        MarkedUnderWay,
        ResultRecorded,
        ProgressWritten,
        MarkedDone,
        ResultCleared
    };
    /// Called after each durable write of the conversion; tests make it throw to stand for
    /// a crash at that point.
    std::function<void(ConversionStep)> conversionStepHook;

    // Game Center: the local one is always there and signs the desktop's user in at launch.
    // Identifiers carry the prefix setting when there is one.

    /// "<prefix>.<code>", or the bare code while no prefix is set.
    static std::string gameCenterIdentifier(std::string_view code);
    /// The leaderboard of a normal pack ("oym", "hns", "tia", "sns"); none for the reward pack.
    static std::optional<std::string> leaderboardCategoryForPack(std::int32_t pack);

    /// Signs the local player in; on success loads the player's achievements and reports
    /// again every achievement completed on this device that Game Center has not confirmed.
    void authenticatePlayer();
    void loadAchievements();
    platform::GameCenterAchievement& getAchievementForIdentifier(const std::string& identifier);
    /// Reports progress when it is above both the cached and any pending report and the
    /// cached value is below 100. The cache rises only when the report succeeds, and a
    /// success shows the achievement's banner.
    void reportAchievementIdentifier(const std::string& identifier, double percentComplete);
    void reportScore(std::int64_t score, const std::string& category);
    void resetAchievements();
    /// The launch sweep: reports the achievements that the saved progress already earns.
    void checkForAllAchievements();

    /// Achievement identifier to the player's achievement, as Game Center last confirmed it.
    std::map<std::string, platform::GameCenterAchievement> achievementsDictionary;

    /// A banner request: the achievement's title and its achieved text.
    struct BannerRequest {
        std::string title;
        std::string text;
        bool operator==(const BannerRequest&) const = default;
    };
    /// Shows the achievement banner; until the banner view is connected the requests are
    /// only recorded in `bannerRequests`.
    std::function<void(const BannerRequest&)> showAchievementBanner;
    std::vector<BannerRequest> bannerRequests;

private:
    void hidePullTabForInterruption();
    void reportUnconfirmedAchievements();
    bool applyConversion();
    static bool hasRecordedConversion();

    /// Percentages reported and not yet answered, so a repeat is not sent twice.
    std::map<std::string, double> pendingReports;
};

#pragma once

#include "ostrana/core/OvPullTab.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class OvModalViewController;
class OvPopupQueue;
class OvPullTabViewController;

/// The private session's control of the social interface, which lives with the interface:
/// the theme store the session selects and validates its theme with (and whose capability
/// words its requests carry), the pull tab in its three openings, the session's dialogs
/// (the splash and the challenge results), the popup queue, and the challenge links that
/// pages start and confirm.
///
/// `install` hands the session its theme store and pull-tab maker, the skinned views the
/// fetch manager's images and the link dispatcher its challenge operations; the program
/// calls it once before the launch starts the session (a test that wants the real tab
/// calls it too). The leaderboard and custom-tab openings, the splash and the challenge
/// results are a host's to call: nothing in the game does. Main thread only.
class OvSessionInterfaceControl {
public:
    static void install();
    /// Takes it all back (tests); the session then shows no tab.
    static void uninstall();

    // The pull tab (OvSessionInterfaceControlTabs.cpp).

    /// Makes the pull tab of a tab set at an edge (0 bottom, 1 right, 2 top, 3 left) from the
    /// theme, after the session has validated itself; null (with the theme's reason in the
    /// log) when the theme lacks a skin.
    static std::shared_ptr<OvPullTab> makePullTab(const std::string& tabSet, int edge, bool closed);
    /// The leaderboard tab set ("pulltab/<edge>/leaderboard_…"), two-stage: open on its page,
    /// or closed on its handle. Its "leaderboard.ouid" page shows the global leaderboard of
    /// the game configuration `leaderboardId`.
    static void activateOstranaPullTabOnLeaderboardWithId(const std::string& leaderboardId,
                                                          int edge, bool closed);
    /// Tabs of the host's choosing, two-stage, in the theme's skins for their number
    /// ("ostrana_1tab" … "ostrana_4tab"): the n-th tab item of each skin is rewritten for the
    /// n-th id (its page, its three images, its id "<tab id>tab"), and the rewrite stays in
    /// the theme for the rest of the run. Ids beyond the skin's tabs are left out.
    static void activateOstranaPullTabOnTabs(const std::vector<std::string>& tabIds,
                                             const std::optional<std::string>& leaderboardId,
                                             int edge, bool closed);
    /// The pull tab now shown by the session; null when none is.
    static OvPullTabViewController* pullTab();

    /// "bottom", "right", "top", "left"; any other number gives "bottom".
    static std::string edgeStringFromEdge(int edge);
    /// The page of a tab id, relative to the lite base URL.
    static std::string ouidForTabIdString(const std::string& tabId);
    static std::string baseImageForTabIdString(const std::string& tabId);

    // The session's dialogs (OvSessionInterfaceControlDialogs.cpp).

    /// What the session's open dialog is, and so what its buttons do.
    enum class DialogState {
        None = 0,
        Splash = 1,
        ChallengeResultOnline = 2,
        ChallengeResultOffline = 3
    };
    /// The theme's splash over the top window; its "okbutton" opens the main interface on
    /// the profile tab, its other button only closes it.
    static void activateSplashDialog();
    /// Keeps the result of the challenge just played and posts it: at once, or after asking
    /// the player. Online the dialog's "Yes" opens the result in the main interface (the
    /// challenges tab) and "No" posts it quietly; offline it says the result goes later and
    /// posts it quietly (the post queue sends it once the service answers).
    static void postChallengeResultForLastChallenge(double result, bool withOstranaDialog);
    /// The kept result (not `result`) goes to "challenge_result" with the challenge id from
    /// the DataStore and the result's signature: in the main interface with `startUi`,
    /// else as a signed notice on the post queue. Nothing goes without a challenge id.
    static void postChallengeResult(double result, bool startUi);
    /// The link of the kept result; none without a service address or a challenge id.
    static std::optional<std::string> challengeResultLink();
    static DialogState dialogState();
    static double pendingResult();
    /// The session's open dialog; null when none is.
    static OvModalViewController* modalViewController();
    /// Takes the session's dialog down at once (the main interface's close does).
    static void dismissModalViewController();
    /// With setting 3 "YES": the top window stops reporting to a controller of the social
    /// interface, which may be about to go.
    static void ensureNotTopWindowDelegate();

    // Popups.

    /// Shows a popup over the top window, or queues it while another is up.
    static void presentPopupNotificationWithTitle(const std::string& title,
                                                  const std::string& body);
    /// The session's popups; null before the first.
    static OvPopupQueue* popupQueue();

    // Challenge links.

    /// A challenge-start link ("…?challengeID=7&gameConfigID=9"): keeps both ids in the
    /// DataStore and answers the challenge-start page; none without both ids.
    static std::optional<std::string> notifyStartChallengeWithUrlString(const std::string& link);
    /// The challenge-start page has been answered: the main interface closes (which also
    /// ends what it started with none open: the session's dialog, location updates), and
    /// the pull tab goes back to its handle.
    static void notifyStartChallengeConfirmed();
};

#pragma once

#include "ostrana/core/OvPullTab.h"

#include <memory>
#include <optional>
#include <string>

class OvPopupQueue;
class OvPullTabViewController;

/// The private session's control of the social interface, which lives with the interface:
/// making the pull tab from the theme's skins when the session opens it, the popup queue,
/// and the challenge links that pages in the tab start and confirm.
///
/// `install` hands the session its pull-tab maker, the skinned views the fetch manager's
/// images and the link dispatcher its challenge operations; the program (and a test that wants the
/// real tab) calls it once before the game's first activation. Main thread only.
class OvSessionInterfaceControl {
public:
    static void install();
    /// Takes both back (tests); the session then shows no tab.
    static void uninstall();

    /// Makes the pull tab of a tab set at an edge (0 bottom, 1 right, 2 top, 3 left) from the
    /// theme, after the session has validated itself; null (with the theme's reason in the
    /// log) when the theme lacks a skin.
    static std::shared_ptr<OvPullTab> makePullTab(const std::string& tabSet, int edge, bool closed);
    /// The pull tab now shown by the session; null when none is.
    static OvPullTabViewController* pullTab();

    /// "bottom", "right", "top", "left"; any other number gives "bottom".
    static std::string edgeStringFromEdge(int edge);
    /// The page of a tab id, relative to the lite base URL.
    static std::string ouidForTabIdString(const std::string& tabId);
    static std::string baseImageForTabIdString(const std::string& tabId);

    /// Shows a popup over the top window, or queues it while another is up.
    static void presentPopupNotificationWithTitle(const std::string& title,
                                                  const std::string& body);
    /// The session's popups; null before the first.
    static OvPopupQueue* popupQueue();

    /// A challenge-start link ("…?challengeID=7&gameConfigID=9"): keeps both ids in the
    /// DataStore and answers the challenge-start page; none without both ids.
    static std::optional<std::string> notifyStartChallengeWithUrlString(const std::string& link);
    /// The challenge-start page has been answered: the tab goes back to its handle.
    static void notifyStartChallengeConfirmed();
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OstranaTrimwellSessionDelegate;

/// The only face of the social client that the game sees: class operations only, never
/// made, holding no state; each forwards to the client's private session. Most write a
/// trace line ("--> …") to the log first while verbose logging is on (it is at start).
///
/// The game's pattern: at launch `initWithAppID`, then `lockToOrientationList` with the two
/// landscape orientations; `activateOstranaUIFromScreenEdge("bottom")` on its menus and
/// `deactivateOstranaUI` when the player leaves them; around interruptions ask
/// `isOstranaUIActive`; `closeOstranaSession` at termination; the root view controller
/// forwards its rotations. Main thread only.
class OstranaTrimwellSession {
public:
    OstranaTrimwellSession() = delete;

    /// Starts the social session. Nothing is returned; a session that cannot start (no
    /// application id, no theme) says so in the log and shows nothing later.
    static void initWithAppID(std::optional<std::string> appId,
                              OstranaTrimwellSessionDelegate* delegate, double version,
                              std::optional<std::string> theme,
                              std::optional<std::string> secretKey);
    /// Does nothing further than its trace line.
    static void closeOstranaSession();

    /// Compact setting 1 is the private setting 8: "YES" stops the trace lines, any other
    /// text starts them, nothing removes the stored setting. Other numbers do nothing.
    static void activateOstranaSetting(int setting, std::optional<std::string> value);
    /// 8 for 1, −1 for every other number.
    static int mapTrimwellSettingToPrivateSetting(int setting);

    /// Orientation numbers: 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
    static void lockToOrientation(int orientation);
    static void lockToOrientationList(const std::vector<int>& orientations);

    /// The pull tab at the bottom edge, open.
    static void activateOstranaUI();
    /// "bottom" (edge 0) or "top" (edge 2), compared exactly; any other word writes
    /// "Ostrana Error:  Invalid screen edge requested for Ostrana Trimwell tab overlay" to
    /// the log and does nothing.
    static void activateOstranaUIFromScreenEdge(std::string_view edge);
    /// Edges: 0 bottom, 1 right, 2 top, 3 left. The one-argument form starts closed.
    static void activateOstranaPullTabUIFromScreenEdge(int edge);
    static void activateOstranaPullTabUIFromScreenEdge(int edge, bool closed);
    /// Hides the pull tab with its animation; harmless when none shows.
    static void deactivateOstranaUI();
    /// True while the session holds a pull tab: from its activation until its removal has
    /// finished (a visible tab takes 0.15 s to go, and the answer stays true meanwhile).
    static bool isOstranaUIActive();

    static void willRotateToInterfaceOrientation(int orientation, double duration);
    static void didRotateFromInterfaceOrientation(int previous);

    static bool isVerboseLogEnabled();
    static void setVerboseLogEnabled(std::int8_t enabled);
};

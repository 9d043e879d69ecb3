/*
 * A thin front that logs calls while verbose logging is on and passes them to shared instances.
 * Opening and closing go to `OvPrivateOstranaTrimwellSession`; settings, orientation and the pull
 * tab go to `OvPrivateSession`; showing or hiding the tab is also recorded in `OvDataStore`. The
 * one piece of state here is the verbose flag, and no method checks whether a session has been
 * opened.
 */
#include "ostrana/core/OstranaTrimwellSession.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvPrivateOstranaTrimwellSession.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Log.h"

#include <atomic>

using platform::Log;

namespace {

// Atomic, so threads can read and set it without a lock. Logging is on from the start, and any
// value but 0 means on.
std::atomic<std::int8_t> verboseLogEnabled{1};

constexpr const char* kTabSet = "ostranatrimwell";

bool verbose() {
    return verboseLogEnabled.load() != 0;
}

// Gives "(1, 3)" for two values and "()" for an empty list.
std::string listText(const std::vector<int>& values) {
    std::string text = "(";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + std::to_string(values[i]);
    return text + ")";
}

} // namespace

// Writes no log line here; one with the arguments would put `secretKey` in the log.
void OstranaTrimwellSession::initWithAppID(std::optional<std::string> appId,
                                           OstranaTrimwellSessionDelegate* delegate, double version,
                                           std::optional<std::string> theme,
                                           std::optional<std::string> secretKey) {
    OvPrivateOstranaTrimwellSession::sharedInstance().sessionActivatedWithAppID(
        std::move(appId), delegate, version, std::move(theme), std::move(secretKey));
}

void OstranaTrimwellSession::closeOstranaSession() {
    if (verbose())
        Log::write("--> closeOstranaSession");
    OvPrivateOstranaTrimwellSession::sharedInstance().sessionDeactivated();
}

// The line is logged before the mapping, so a setting without a counterpart still shows in the
// log, though nothing else happens. The value is moved only after it has been logged.
void OstranaTrimwellSession::activateOstranaSetting(int setting, std::optional<std::string> value) {
    if (verbose())
        Log::format("--> activateOstranaSetting: [set %d][val %s]", setting,
                    value ? value->c_str() : "(null)");
    int mapped = mapTrimwellSettingToPrivateSetting(setting);
    if (mapped != -1)
        OvPrivateSession::sharedInstance().activateOstranaSetting(mapped, std::move(value));
}

// Setting 1 becomes 8 in the private session's numbering. -1 marks no counterpart, so it must not
// become a real target.
int OstranaTrimwellSession::mapTrimwellSettingToPrivateSetting(int setting) {
    return setting == 1 ? 8 : -1;
}

void OstranaTrimwellSession::lockToOrientation(int orientation) {
    if (verbose())
        Log::format("--> lockToOrientation: [%d]", orientation);
    OvPrivateSession::sharedInstance().lockToOrientation(orientation);
}

void OstranaTrimwellSession::lockToOrientationList(const std::vector<int>& orientations) {
    if (verbose())
        Log::write("--> lockToOrientationList: [" + listText(orientations) + "]");
    OvPrivateSession::sharedInstance().lockToOrientationList(orientations);
}

// Edge 0 is the one `activateOstranaUIFromScreenEdge` uses for "bottom"; the tab does not start
// closed.
void OstranaTrimwellSession::activateOstranaUI() {
    activateOstranaPullTabUIFromScreenEdge(0, false);
}

// The comparison is exact: "top" gives 2, but "Top" or an empty edge is logged as an error and
// leaves the tab as it was. That error is logged even with verbose logging off.
void OstranaTrimwellSession::activateOstranaUIFromScreenEdge(std::string_view edge) {
    int number = 0;
    if (edge == "bottom") {
        number = 0;
    } else if (edge == "top") {
        number = 2;
    } else {
        Log::format("%s Invalid screen edge requested for Ostrana Trimwell tab overlay",
                    "Ostrana Error: ");
        return;
    }
    activateOstranaPullTabUIFromScreenEdge(number, false);
}

// Differs from the named-edge form in two ways: the tab starts closed, and the number is passed on
// unchecked.
void OstranaTrimwellSession::activateOstranaPullTabUIFromScreenEdge(int edge) {
    activateOstranaPullTabUIFromScreenEdge(edge, true);
}

// The other activation methods end here, so each activation is recorded once. The record comes
// before the call and does not depend on how it turns out.
void OstranaTrimwellSession::activateOstranaPullTabUIFromScreenEdge(int edge, bool closed) {
    if (verbose())
        Log::format("--> activateOstranaTrimwellUI [screenEdge %d][closed %d]", edge,
                    closed ? 1 : 0);
    OvDataStore::sharedInstance().logUsageDataForUiActivatedWithType("OSTRANATRIMWELL_PULLTAB");
    OvPrivateSession::sharedInstance().activateOstranaPullTabOn(kTabSet, edge, closed);
}

// Recorded even if no tab is showing, since that is not asked first.
void OstranaTrimwellSession::deactivateOstranaUI() {
    if (verbose())
        Log::write("--> deactivateOstranaUI");
    OvDataStore::sharedInstance().logUsageDataForUiActivatedWithType("DEACTIVATED_PULLTAB");
    OvPrivateSession::sharedInstance().deactivateOstranaPullTab();
}

// The question itself is logged, so asking it often fills the log while verbose logging is on.
bool OstranaTrimwellSession::isOstranaUIActive() {
    if (verbose())
        Log::write("--> isOstranaUIActive");
    return OvPrivateSession::sharedInstance().isOstranaPullTabUIActive();
}

// Takes the orientation being turned to, while `didRotateFromInterfaceOrientation` takes the one
// left behind; swapping them would report the wrong side of the turn.
void OstranaTrimwellSession::willRotateToInterfaceOrientation(int orientation, double duration) {
    if (verbose())
        Log::format("--> willRotateToInterfaceOrientation: [to %d][duration %f]", orientation,
                    duration);
    OvPrivateSession::sharedInstance().willRotateToInterfaceOrientation(orientation, duration);
}

void OstranaTrimwellSession::didRotateFromInterfaceOrientation(int previous) {
    if (verbose())
        Log::format("--> didRotateFromInterfaceOrientation: [from %d]", previous);
    OvPrivateSession::sharedInstance().didRotateFromInterfaceOrientation(previous);
}

bool OstranaTrimwellSession::isVerboseLogEnabled() {
    return verbose();
}

// Holds for the whole process and takes effect from the next call that tests the flag.
void OstranaTrimwellSession::setVerboseLogEnabled(std::int8_t enabled) {
    verboseLogEnabled = enabled;
}

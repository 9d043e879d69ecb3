/*
 * Both calls log first and then forward to static session methods, so the class holds no state and
 * needs no instance.
 */
#include "menus/PullTab.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "platform/foundation/Log.h"

#include <string>

void PullTab::show(std::string_view moment) {
    platform::Log::write("Pull tab shown: " + std::string(moment));
    OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
}

void PullTab::hide(std::string_view moment) {
    platform::Log::write("Pull tab hidden: " + std::string(moment));
    OstranaTrimwellSession::deactivateOstranaUI();
}

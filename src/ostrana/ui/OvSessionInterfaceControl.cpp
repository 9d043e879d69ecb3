/*
 * Connects the core's session, link dispatcher and Game Center support to the interface by handing
 * them functions, and takes those back on uninstall. It also shows popups through one shared queue
 * and handles the two steps of a challenge link: the first keeps the ids and answers the page to
 * open, the second clears the interface away for the game. The queue is the state kept here, and
 * the challenge ids live in the DataStore.
 */
#include "ostrana/ui/OvSessionInterfaceControl.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/ui/OvError.h"
#include "ostrana/ui/OvFetchedImageSource.h"
#include "ostrana/ui/OvInterfaceActivation.h"
#include "ostrana/ui/OvLinkCommandDispatcher.h"
#include "ostrana/ui/OvPopupQueue.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Window.h"

#include <utility>

namespace {

// Empty until the first popup finds a window; uninstall empties it again.
std::unique_ptr<OvPopupQueue>& sessionControlPopups() {
    static std::unique_ptr<OvPopupQueue> queue;
    return queue;
}

// The theme store as the session asks for it.
OvPrivateSession::ThemeStore sessionControlThemeStore() {
    OvPrivateSession::ThemeStore store;
    store.select = [](const std::optional<std::string>& name) {
        return OvTheming::sharedInstance().setCurrentTheme(name);
    };
    // The answer is the reason for a failure, so no value means the theme is valid.
    store.validate = []() -> std::optional<std::string> {
        OvError error;
        if (OvTheming::sharedInstance().validateTheme(&error))
            return std::nullopt;
        return error.localizedDescription;
    };
    // A theme without capability words gives an empty string rather than no value.
    store.capabilities = [] { return OvTheming::sharedInstance().themeCapsString().value_or(""); };
    return store;
}

} // namespace

void OvSessionInterfaceControl::install() {
    auto& session = OvPrivateSession::sharedInstance();
    session.setThemeStore(sessionControlThemeStore());
    session.setPullTabMaker(&makePullTab);
    OvRemoteImageSource::install(&OvFetchedImageSource::sharedInstance());
    auto& services = OvLinkCommandDispatcher::services();
    services.startChallenge = &notifyStartChallengeWithUrlString;
    services.challengeStartConfirmed = &notifyStartChallengeConfirmed;
    auto& gameCenter = OvGameCenterSupport::sharedInstance();
    gameCenter.presentPopup = &presentPopupNotificationWithTitle;
    // The queue is tested first because none exists before the first popup.
    gameCenter.isPopupActive = [] { return popupQueue() && popupQueue()->current(); };
    // Pages offer their Game Center rows only while the session's Game Center support is
    // on, which nothing in this game switches on.
    if (gameCenter.isGameCenterSupportEnabled()) {
        services.authenticateLocalPlayer = [](std::function<void(bool)> done) {
            OvGameCenterSupport::sharedInstance().authenticateLocalPlayerWithCompletionHandler(
                [done = std::move(done)](std::optional<OvGameCenterSupport::Error> error) {
                    // The caller's handler may be empty. It is told true when there is no error
                    // and false when there is one.
                    if (done)
                        done(!error);
                });
        };
        services.showAchievements = [] {
            OvGameCenterSupport::sharedInstance().displayGKAchievementViewController();
        };
        services.showLeaderboard = [](std::optional<std::string> category) {
            OvGameCenterSupport::sharedInstance().displayGKLeaderboardViewControllerWithCategory(
                std::move(category));
        };
        services.gameCenterSync = [] { OvGameCenterSupport::sharedInstance().doGameCenterSync(); };
        services.localPlayerAuthenticated = [] {
            return OvGameCenterSupport::sharedInstance().isLocalPlayerAuthenticated();
        };
    }
}

void OvSessionInterfaceControl::uninstall() {
    // The dialog goes first, while the session and the link services are still set up.
    dismissModalViewController();
    auto& session = OvPrivateSession::sharedInstance();
    session.setPullTabMaker(nullptr);
    session.setThemeStore({});
    OvRemoteImageSource::install(nullptr);
    auto& services = OvLinkCommandDispatcher::services();
    // The whole table is replaced, so operations set by other code go too, not just those from
    // install.
    services = OvLinkCommandDispatcher::Services{};
    auto& gameCenter = OvGameCenterSupport::sharedInstance();
    // The presenter is taken away before the queue, so Game Center cannot make a new queue through
    // it afterwards.
    gameCenter.presentPopup = nullptr;
    gameCenter.isPopupActive = nullptr;
    sessionControlPopups().reset();
}

// Popups ----------------------------------------------------------------------------------

void OvSessionInterfaceControl::presentPopupNotificationWithTitle(const std::string& title,
                                                                  const std::string& body) {
    auto& session = OvPrivateSession::sharedInstance();
    auto& theme = OvTheming::sharedInstance();
    // The popup's description comes from the theme selected in OvTheming, so the session's own
    // theme is selected again first. With none in the session, the current selection stays.
    if (session.currentTheme())
        theme.setCurrentTheme(*session.currentTheme());
    auto& queue = sessionControlPopups();
    if (!queue) {
        platform::View* parent = session.getTopApplicationWindow();
        // Without a window the popup is dropped, not kept for later; the next call looks for a
        // window again.
        if (!parent)
            return;
        // Made for the window on top at the first popup, and used for the later ones as well.
        queue = std::make_unique<OvPopupQueue>(*parent, true);
    }
    // Worked out again for each popup. Off the iPad, any value for setting 1 turns it on, whatever
    // that value says.
    queue->phoneWorkaround =
        !session.isRunningOniPad() && session.valueForWorkaroundSetting(1).has_value();
    queue->enqueue(theme.uiDescriptionForPopupWithTitle(title, body));
}

OvPopupQueue* OvSessionInterfaceControl::popupQueue() {
    return sessionControlPopups().get();
}

// Challenge links -------------------------------------------------------------------------

std::optional<std::string>
OvSessionInterfaceControl::notifyStartChallengeWithUrlString(const std::string& link) {
    // Every check comes before the first write, so a refused link leaves the ids of an earlier
    // challenge in place.
    auto params = OvRequestIdentity::paramDictionaryFromUrlString(link);
    if (!params)
        return std::nullopt;
    auto challenge = params->find("challengeID");
    auto config = params->find("gameConfigID");
    auto lite = OvServiceSettings::liteBaseUrl();
    if (challenge == params->end() || config == params->end() || !lite)
        return std::nullopt;
    // Both ids come from the link, so the store is asked whether it admits them before they are
    // set.
    if (!OvDataStore::admits(
            platform::Value(platform::Value::Array{platform::Value(challenge->second),
                                                   platform::Value(config->second)}),
            "a challenge's ids"))
        return std::nullopt;
    // The id goes into a query: only its encoded form may stand there.
    std::string url = *lite + "challenge_start?challengeID=" +
                      OvRequestIdentity::percentEncode(challenge->second);
    // For challengeID=7 and gameConfigID=9 the store keeps 7 and 9, while the page's address
    // carries only the 7. The ids are kept as parsed, not in the encoded form.
    auto& store = OvDataStore::sharedInstance();
    store.dictionary().set("challengeid", challenge->second);
    store.dictionary().set("challengeconfig", config->second);
    // Written out at once, so the ids do not depend on a later save.
    store.writeToFile();
    return url;
}

void OvSessionInterfaceControl::notifyStartChallengeConfirmed() {
    // The challenge is on: whatever the interface opened makes way for the game.
    OvInterfaceActivation::sharedInstance().deactivateOstranaUI();
    // There may be no pull tab at this point; closing the interface does not depend on one.
    if (auto* tab = pullTab())
        tab->resetOstranaPullTabState();
    // The session's delegate would be told the challenge's game configuration here; the
    // compact glue answers no such call, so the host is not told.
}

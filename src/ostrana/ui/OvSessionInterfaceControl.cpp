#include "ostrana/ui/OvSessionInterfaceControl.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/ui/OvError.h"
#include "ostrana/ui/OvFetchedImageSource.h"
#include "ostrana/ui/OvLinkCommandDispatcher.h"
#include "ostrana/ui/OvPopupQueue.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Window.h"

#include <array>
#include <utility>

namespace {

struct SessionControlTabSet {
    const char* name;
    const char* landscape;
    const char* portrait;
    bool newsRule;
};

constexpr std::array<SessionControlTabSet, 9> kSessionControlTabSets{{
    {"news", "news_landscape", "news_portrait", true},
    {"ostranatrimwell", "ostranatrimwell_landscape", "ostranatrimwell_portrait", true},
    {"achievements", "achievements_landscape", "achievements_portrait", false},
    {"leaderboards", "leaderboard_landscape", "leaderboard_portrait", false},
    {"gifting", "gifting_landscape", "gifting_portrait", false},
    {"challenges", "challenges_landscape", "challenges_portrait", false},
    {"profile", "profile_landscape", "profile_portrait", false},
    {"ostrana", "ostrana_landscape", "ostrana_portrait", false},
    {"findfriends", "findfriends_landscape", "findfriends_portrait", false},
}};

// The tab the session shows, known without owning it: the session owns it.
std::weak_ptr<OvPullTabViewController>& sessionControlShownTab() {
    static std::weak_ptr<OvPullTabViewController> tab;
    return tab;
}

std::unique_ptr<OvPopupQueue>& sessionControlPopups() {
    static std::unique_ptr<OvPopupQueue> queue;
    return queue;
}

} // namespace

void OvSessionInterfaceControl::install() {
    OvPrivateSession::sharedInstance().setPullTabMaker(&makePullTab);
    OvFetchedImageSource::sharedInstance().forgetFailures();
    OvRemoteImageSource::install(&OvFetchedImageSource::sharedInstance());
    auto& services = OvLinkCommandDispatcher::services();
    services.startChallenge = &notifyStartChallengeWithUrlString;
    services.challengeStartConfirmed = &notifyStartChallengeConfirmed;
    auto& gameCenter = OvGameCenterSupport::sharedInstance();
    gameCenter.presentPopup = &presentPopupNotificationWithTitle;
    gameCenter.isPopupActive = [] { return popupQueue() && popupQueue()->current(); };
    // Pages offer their Game Center rows only while the session's Game Center support is
    // on, which nothing in this game switches on.
    if (gameCenter.isGameCenterSupportEnabled()) {
        services.authenticateLocalPlayer = [](std::function<void(bool)> done) {
            OvGameCenterSupport::sharedInstance().authenticateLocalPlayerWithCompletionHandler(
                [done = std::move(done)](std::optional<OvGameCenterSupport::Error> error) {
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
    OvPrivateSession::sharedInstance().setPullTabMaker(nullptr);
    OvRemoteImageSource::install(nullptr);
    auto& services = OvLinkCommandDispatcher::services();
    services = OvLinkCommandDispatcher::Services{};
    auto& gameCenter = OvGameCenterSupport::sharedInstance();
    gameCenter.presentPopup = nullptr;
    gameCenter.isPopupActive = nullptr;
    sessionControlPopups().reset();
}

std::shared_ptr<OvPullTab> OvSessionInterfaceControl::makePullTab(const std::string& tabSet,
                                                                  int edge, bool closed) {
    auto& theme = OvTheming::sharedInstance();
    if (auto name = OvPrivateSession::sharedInstance().currentTheme();
        name && !theme.currentTheme())
        theme.setCurrentTheme(*name);
    OvError error;
    if (!theme.validateTheme(&error)) {
        platform::Log::format("%s Unable to show Ostrana tab overlay - %s", OvTheming::kErrorPrefix,
                              error.localizedDescription.c_str());
        return nullptr;
    }
    auto config = theme.getSkinDescription("pulltab/config", false);
    if (!config) {
        platform::Log::format("%s Ostrana tab configuration data is not available.  Please "
                              "ensure the theme data is up to date.",
                              OvTheming::kErrorPrefix);
        return nullptr;
    }
    if (tabSet != "news")
        OvLoginHandler::sharedInstance().uiHasBeenActivated();

    SessionControlTabSet chosen{tabSet.c_str(), "news_landscape", "news_portrait", false};
    for (const auto& set : kSessionControlTabSets)
        if (tabSet == set.name) {
            chosen = set;
            break;
        }
    // The session has already turned `closed` by the news rule (the news tab sets open on
    // the bottom and top edges); the rule also leaves two-stage mode off.
    bool newsRule = chosen.newsRule && (edge == 0 || edge == 2);
    bool twoStage = !newsRule;
    int state = closed     ? OvPullTabViewController::TabVisible
                : twoStage ? OvPullTabViewController::FullVisibility
                           : OvPullTabViewController::News;

    std::string edgeWord = edgeStringFromEdge(edge);
    auto position = theme.getSkinDescription("pulltab/" + edgeWord + "/overlay_position", false);
    if (!position) {
        platform::Log::format("%s Ostrana tab overlay position theme data is not available from "
                              "the %s edge.  Please ensure the theme data is up to date.",
                              OvTheming::kErrorPrefix, edgeWord.c_str());
        return nullptr;
    }
    std::string landscape = "pulltab/" + edgeWord + "/" + chosen.landscape;
    std::string portrait = "pulltab/" + edgeWord + "/" + chosen.portrait;
    if (!theme.getSkinDescription(landscape, false) || !theme.getSkinDescription(portrait, false)) {
        platform::Log::format("%s Ostrana tab overlay theme data is not available for '%s' from "
                              "the %s edge.  Please ensure the theme data is up to date.",
                              OvTheming::kErrorPrefix, tabSet.c_str(), edgeWord.c_str());
        return nullptr;
    }
    platform::View* parent = OvPrivateSession::sharedInstance().getTopApplicationWindow();
    if (!parent) {
        platform::Log::format("%s Unable to show Ostrana tab overlay - there is no window",
                              OvTheming::kErrorPrefix);
        return nullptr;
    }
    auto tab = OvPullTabViewController::initWithDelegate(landscape, portrait, *parent, edge, state,
                                                         position, config, twoStage);
    sessionControlShownTab() = tab;
    return tab;
}

OvPullTabViewController* OvSessionInterfaceControl::pullTab() {
    if (!OvPrivateSession::sharedInstance().isOstranaPullTabUIActive())
        return nullptr;
    return sessionControlShownTab().lock().get();
}

std::string OvSessionInterfaceControl::edgeStringFromEdge(int edge) {
    switch (edge) {
    case 1:
        return "right";
    case 2:
        return "top";
    case 3:
        return "left";
    default:
        return "bottom";
    }
}

std::string OvSessionInterfaceControl::ouidForTabIdString(const std::string& tabId) {
    static const std::pair<const char*, const char*> pages[] = {
        {"leaderboards", "leaderboard.ouid"},
        {"news", "inbox.ouid"},
        {"gifting", "promotional_gifts.ouid"},
        {"virtualgoods", "virtual_goods_store.ouid"},
        {"virtualcurrencies", "virtual_currencies.ouid"},
        {"findfriends", "find_friends.ouid"},
        {"facebook", "facebook_settings.ouid"},
        {"twitter", "twitter_settings.ouid"},
        {"giftsandmarket", "gifts_and_market.ouid"},
        {"settings", "account_settings.ouid"},
        {"switchuser", "logout"},
    };
    for (const auto& [id, page] : pages)
        if (tabId == id)
            return page;
    return tabId + ".ouid";
}

std::string OvSessionInterfaceControl::baseImageForTabIdString(const std::string& tabId) {
    if (tabId == "findfriends")
        return "find_friends";
    if (tabId == "giftsandmarket")
        return "gifting";
    if (tabId == "switchuser")
        return "switch_user";
    return tabId;
}

// Popups ----------------------------------------------------------------------------------

void OvSessionInterfaceControl::presentPopupNotificationWithTitle(const std::string& title,
                                                                  const std::string& body) {
    auto& session = OvPrivateSession::sharedInstance();
    auto& theme = OvTheming::sharedInstance();
    if (session.currentTheme())
        theme.setCurrentTheme(*session.currentTheme());
    auto& queue = sessionControlPopups();
    if (!queue) {
        platform::View* parent = session.getTopApplicationWindow();
        if (!parent)
            return;
        queue = std::make_unique<OvPopupQueue>(*parent, true);
    }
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
    auto params = OvRequestIdentity::paramDictionaryFromUrlString(link);
    if (!params)
        return std::nullopt;
    auto challenge = params->find("challengeID");
    auto config = params->find("gameConfigID");
    auto lite = OvServiceSettings::liteBaseUrl();
    if (challenge == params->end() || config == params->end() || !lite)
        return std::nullopt;
    if (!OvDataStore::admits(
            platform::Value(platform::Value::Array{platform::Value(challenge->second),
                                                   platform::Value(config->second)}),
            "a challenge's ids"))
        return std::nullopt;
    // The id goes into a query: only its encoded form may stand there.
    std::string url = *lite + "challenge_start?challengeID=" +
                      OvRequestIdentity::percentEncode(challenge->second);
    auto& store = OvDataStore::sharedInstance();
    store.dictionary().set("challengeid", challenge->second);
    store.dictionary().set("challengeconfig", config->second);
    store.writeToFile();
    return url;
}

void OvSessionInterfaceControl::notifyStartChallengeConfirmed() {
    // No main interface runs in this edition, so only the tab has anything to close.
    if (auto* tab = pullTab())
        tab->resetOstranaPullTabState();
}

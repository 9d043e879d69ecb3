// The session's three openings of the pull tab (a tab set, a leaderboard, tabs of the host's
// choosing) and the tables behind them.

#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvError.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Window.h"

#include <array>
#include <utility>

using platform::Value;

namespace {

// One built-in tab set: the name callers pass and its two skins, written without the edge path
// that sessionControlTabSkins puts in front. On edge 2, "profile" leads to
// "pulltab/top/profile_landscape" and "pulltab/top/profile_portrait".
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

// The most tabs a custom skin set has.
constexpr std::size_t kSessionControlMostTabs = 4;

// The tab the session shows, known without owning it: the session owns it.
std::weak_ptr<OvPullTabViewController>& sessionControlShownTab() {
    static std::weak_ptr<OvPullTabViewController> tab;
    return tab;
}

void sessionControlTabError(const std::string& text) {
    platform::Log::format("%s %s", OvTheming::kErrorPrefix, text.c_str());
}

// The session and its theme are usable: the theme store takes the session's theme first
// when none is selected yet.
bool sessionControlTabThemeValid() {
    // The session is checked first, and only a valid one may supply a theme. A theme already
    // selected is kept, even when it differs from the session's. The reason for a failure is
    // logged here, so callers simply return on false.
    auto& session = OvPrivateSession::sharedInstance();
    auto& theme = OvTheming::sharedInstance();
    std::optional<std::string> invalid = session.validateSession();
    if (!invalid) {
        if (auto name = session.currentTheme(); name && !theme.currentTheme())
            theme.setCurrentTheme(*name);
        OvError error;
        if (!theme.validateTheme(&error))
            invalid = error.localizedDescription;
    }
    if (invalid)
        sessionControlTabError("Unable to show Ostrana tab overlay - " + *invalid);
    return !invalid;
}

OvTheming::Skin sessionControlTabConfig() {
    auto config = OvTheming::sharedInstance().getSkinDescription("pulltab/config", false);
    if (!config)
        sessionControlTabError("Ostrana tab configuration data is not available.  Please ensure "
                               "the theme data is up to date.");
    return config;
}

OvTheming::Skin sessionControlTabPosition(const std::string& edgeWord) {
    auto position = OvTheming::sharedInstance().getSkinDescription(
        "pulltab/" + edgeWord + "/overlay_position", false);
    if (!position)
        sessionControlTabError("Ostrana tab overlay position theme data is not available from "
                               "the " +
                               edgeWord + " edge.  Please ensure the theme data is up to date.");
    return position;
}

// The names of a tab set's two skins at the edge ("pulltab/<edge>/<skin>") when the theme
// has both; else none, with the reason in the log (`named`: "'news'", "custom tabs").
std::optional<std::pair<std::string, std::string>>
sessionControlTabSkins(const std::string& edgeWord, const std::string& landscapeSkin,
                       const std::string& portraitSkin, const std::string& named) {
    // Both orientations must be present, since the tab controller is given both names. The
    // descriptions fetched here serve only as a test; the names are what is passed on.
    auto& theme = OvTheming::sharedInstance();
    std::string landscape = "pulltab/" + edgeWord + "/" + landscapeSkin;
    std::string portrait = "pulltab/" + edgeWord + "/" + portraitSkin;
    if (theme.getSkinDescription(landscape, false) && theme.getSkinDescription(portrait, false))
        return std::make_pair(landscape, portrait);
    sessionControlTabError("Ostrana tab overlay theme data is not available for " + named +
                           " from the " + edgeWord +
                           " edge.  Please ensure the theme data is up to date.");
    return std::nullopt;
}

// Makes the tab view controller over the top window and tells the session it shows.
std::shared_ptr<OvPullTabViewController>
sessionControlShowTab(const std::string& landscape, const std::string& portrait, int edge,
                      int state, OvTheming::Skin position, OvTheming::Skin config, bool twoStage,
                      std::optional<std::string> leaderboardId) {
    platform::View* parent = OvPrivateSession::sharedInstance().getTopApplicationWindow();
    if (!parent) {
        sessionControlTabError("Unable to show Ostrana tab overlay - there is no window");
        return nullptr;
    }
    auto tab =
        OvPullTabViewController::initWithDelegate(landscape, portrait, *parent, edge, state,
                                                  std::move(position), std::move(config), twoStage);
    // In time for the first page, which opens on a later turn.
    tab->setLeaderboardId(std::move(leaderboardId));
    // Recorded weakly, so this keeps nothing alive: the caller has to pass the returned pointer to
    // an owner, or pullTab() will find nothing.
    sessionControlShownTab() = tab;
    return tab;
}

// The leaderboard and custom-tab openings: two-stage, open on the full page or closed on
// the handle.
std::shared_ptr<OvPullTabViewController>
sessionControlShowTwoStageTab(const std::pair<std::string, std::string>& skins, int edge,
                              bool closed, OvTheming::Skin position, OvTheming::Skin config,
                              std::optional<std::string> leaderboardId) {
    int state =
        closed ? OvPullTabViewController::TabVisible : OvPullTabViewController::FullVisibility;
    return sessionControlShowTab(skins.first, skins.second, edge, state, std::move(position),
                                 std::move(config), true, std::move(leaderboardId));
}

// The custom-tab rewrite of one skin: its n-th tab item serves the n-th id.
void sessionControlRewriteTabs(const std::string& skinName, const std::vector<std::string>& tabIds,
                               const std::string& edgeWord) {
    auto& theme = OvTheming::sharedInstance();
    auto skin = theme.getSkinDescription(skinName, false);
    if (!skin)
        return;
    Value rewritten = *skin;
    Value::Dictionary* fields = rewritten.dictionaryValue();
    // Without a dictionary the iterator is only a placeholder; the next line tests `fields` before
    // comparing it.
    auto found = fields ? fields->find("items") : Value::Dictionary::iterator();
    Value::Array* items = fields && found != fields->end() ? found->second.arrayValue() : nullptr;
    if (!items)
        return;
    // Counts the tab items alone, so items of other types use up no id. For items of types image,
    // tab, tab, tab and the ids "news" and "gifting", the second and third items are rewritten and
    // the loop ends at the fourth, which keeps its fields.
    std::size_t n = 0;
    for (Value& item : *items) {
        if (n >= tabIds.size())
            break;
        if (item["type"].stringValue() != "tab")
            continue;
        // For "findfriends" at the "right" edge the item gets the href "find_friends.ouid", the
        // image "images/pulltab_right/tab_find_friends.png" with its "_contract" and "_expand"
        // variants, and the id "findfriendstab".
        const std::string& id = tabIds[n++];
        std::string base = "images/pulltab_" + edgeWord + "/tab_" +
                           OvSessionInterfaceControl::baseImageForTabIdString(id);
        item.set("href", OvSessionInterfaceControl::ouidForTabIdString(id));
        item.set("image", base + ".png");
        item.set("contractimage", base + "_contract.png");
        item.set("expandimage", base + "_expand.png");
        item.set("id", id + "tab");
    }
    // Stored under the same name, because the tab controller is handed names rather than these
    // descriptions. The change stays in the theme store, so each opening with custom tabs has to
    // write its own ids again.
    theme.setSkinDescription(skinName, std::move(rewritten));
}

} // namespace

// Builds the tab without registering it with the session: the caller receives ownership, unlike in
// the two activate methods below, which hand the tab over themselves. Null means that a check
// failed, with the reason already logged.
std::shared_ptr<OvPullTab> OvSessionInterfaceControl::makePullTab(const std::string& tabSet,
                                                                  int edge, bool closed) {
    if (!sessionControlTabThemeValid())
        return nullptr;
    auto config = sessionControlTabConfig();
    if (!config)
        return nullptr;
    // Opening the "news" set does not count as an activation of the interface; any other name
    // does, "ostranatrimwell" included. This comes before the position and skins are checked, so a
    // theme lacking them does not hold it back.
    if (tabSet != "news")
        OvLoginHandler::sharedInstance().uiHasBeenActivated();

    // An unknown name falls back to the news skins but not to the news rule, so it gets two-stage
    // mode on every edge. The pointer into `tabSet` is needed only during this call.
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
    // `closed` wins over the rule. When not closed, "news" opens in the News state on edge 0 and
    // at full visibility on edge 1, while "profile" opens at full visibility on both.
    int state = closed     ? OvPullTabViewController::TabVisible
                : twoStage ? OvPullTabViewController::FullVisibility
                           : OvPullTabViewController::News;

    std::string edgeWord = edgeStringFromEdge(edge);
    auto position = sessionControlTabPosition(edgeWord);
    if (!position)
        return nullptr;
    auto skins =
        sessionControlTabSkins(edgeWord, chosen.landscape, chosen.portrait, "'" + tabSet + "'");
    if (!skins)
        return nullptr;
    return sessionControlShowTab(skins->first, skins->second, edge, state, std::move(position),
                                 std::move(config), twoStage, std::nullopt);
}

// Opens the leaderboard skins on one given leaderboard. A tab already up is left unchanged,
// whatever it shows: neither its leaderboard nor its edge is altered.
void OvSessionInterfaceControl::activateOstranaPullTabOnLeaderboardWithId(
    const std::string& leaderboardId, int edge, bool closed) {
    if (!sessionControlTabThemeValid())
        return;
    // Told before the check for a tab already shown: a leaderboard asked for counts as an
    // activation of the interface.
    OvLoginHandler::sharedInstance().uiHasBeenActivated();
    auto& session = OvPrivateSession::sharedInstance();
    if (session.isOstranaPullTabUIActive())
        return;
    auto config = sessionControlTabConfig();
    if (!config)
        return;
    std::string edgeWord = edgeStringFromEdge(edge);
    auto position = sessionControlTabPosition(edgeWord);
    if (!position)
        return;
    auto skins = sessionControlTabSkins(edgeWord, "leaderboard_landscape", "leaderboard_portrait",
                                        "'leaderboards'");
    if (!skins)
        return;
    session.setPullTabController(sessionControlShowTwoStageTab(
        *skins, edge, closed, std::move(position), std::move(config), leaderboardId));
}

// Picks a skin set by the number of ids, rewrites its tabs in the theme store, then opens the tab.
// The rewriting has to come before the controller is made from the skins' names.
void OvSessionInterfaceControl::activateOstranaPullTabOnTabs(
    const std::vector<std::string>& tabIds, const std::optional<std::string>& leaderboardId,
    int edge, bool closed) {
    if (!sessionControlTabThemeValid())
        return;
    auto& session = OvPrivateSession::sharedInstance();
    if (session.isOstranaPullTabUIActive())
        return;
    auto config = sessionControlTabConfig();
    if (!config)
        return;
    // Told only after the checks for a tab already shown and for the configuration, so a repeated
    // request does not count as an activation here, in contrast to the leaderboard opening.
    OvLoginHandler::sharedInstance().uiHasBeenActivated();

    // Kept between one and four: no ids give 1, three give 3, six give 4. Three ids on the right
    // edge thus lead to "pulltab/right/ostrana_3tab_landscape". With no ids the one-tab skin is
    // used as the theme has it.
    std::size_t count = std::min(std::max<std::size_t>(tabIds.size(), 1), kSessionControlMostTabs);
    std::string set = "ostrana_" + std::to_string(count) + "tab";
    std::string edgeWord = edgeStringFromEdge(edge);
    auto position = sessionControlTabPosition(edgeWord);
    if (!position)
        return;
    auto skins =
        sessionControlTabSkins(edgeWord, set + "_landscape", set + "_portrait", "custom tabs");
    if (!skins)
        return;
    // A tablet whose theme has tablet banners draws the "_ipad" twins of the skins: they
    // serve the same tabs.
    const auto& [landscape, portrait] = *skins;
    // A theme without the twins needs no special case, as sessionControlRewriteTabs returns at
    // once for a skin it cannot find. Only the plain names are passed on to the controller.
    for (const std::string& skin : {landscape, portrait, landscape + "_ipad", portrait + "_ipad"})
        sessionControlRewriteTabs(skin, tabIds, edgeWord);
    session.setPullTabController(sessionControlShowTwoStageTab(
        *skins, edge, closed, std::move(position), std::move(config), leaderboardId));
}

// Needs both the session's word that a tab is active and a weak record that has not expired. The
// shared pointer from lock() is gone on return, so the bare pointer holds only while the tab's
// owner keeps it; callers should not store it.
OvPullTabViewController* OvSessionInterfaceControl::pullTab() {
    if (!OvPrivateSession::sharedInstance().isOstranaPullTabUIActive())
        return nullptr;
    return sessionControlShownTab().lock().get();
}

// The word becomes part of the theme paths and, for custom tabs, of the image paths. Edge 0 and
// any number not listed read as "bottom".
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

// The table holds the ids whose page name is not simply the id with ".ouid" added; "challenges" is
// not in it and gives "challenges.ouid". "switchuser" gives "logout", without the extension.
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

// Image names are spelt independently of page names: "giftsandmarket" borrows the picture of
// "gifting", though its page is "gifts_and_market.ouid". An id not listed is used as it is, so
// "news" ends up as "tab_news.png".
std::string OvSessionInterfaceControl::baseImageForTabIdString(const std::string& tabId) {
    if (tabId == "findfriends")
        return "find_friends";
    if (tabId == "giftsandmarket")
        return "gifting";
    if (tabId == "switchuser")
        return "switch_user";
    return tabId;
}

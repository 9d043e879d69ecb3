/*
 * Carries a tapped link from its notification to an action on the page container. `dispatch`
 * copies the address and notes the posting view, then `runCommand` tries the command rows; a link
 * no row takes, or the page address a challenge start puts in its place, goes on to `pageRules`,
 * which posts a form, opens the image picker or pushes a page. Posts are queued with the shared
 * fetch manager after its cached copy for the address is cleared. Form values come from the
 * container's model for the page on show, so the outcome depends on what is displayed when the
 * link arrives.
 */
#include "ostrana/ui/OvLinkCommandDispatcher.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvNavControllerBase.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Url.h"
#include "platform/services/Browser.h"

#include <cctype>

using platform::Value;

namespace {

constexpr int kPagePriority = 10;
constexpr int kEarnPriority = 500;

bool is(std::string_view link, std::string_view text) {
    return link == text;
}
bool beginsWith(std::string_view link, std::string_view text) {
    return link.substr(0, text.size()) == text;
}
bool contains(std::string_view link, std::string_view text) {
    return link.find(text) != std::string_view::npos;
}

// The search goes on from the place of the last cut, so a word formed by joining the two sides
// stays: taking "ab" out of "aabb" leaves "ab". `word` must not be empty, since an empty one is
// found at each position and the loop would not end.
std::string removeAll(std::string text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
        text.erase(at, word.size());
    return text;
}

// An address that does not parse counts as no page.
bool isHttpPage(std::string_view link) {
    auto url = platform::Url::parse(link);
    return url && (url->scheme() == "http" || url->scheme() == "https");
}

// Posts may carry passwords: they go out encrypted or not at all.
bool isHttps(std::string_view link) {
    auto url = platform::Url::parse(link);
    return url && url->isHttps();
}

// Called before a link leaves for the browser or an affiliate redirect: opening another
// application can put this one in the background, so the data store goes to its file first.
void writeDataStore() {
    OvDataStore::sharedInstance().writeToFile();
}

// Copies the bytes as they stand, without a terminating zero; no conversion takes place.
OvAbstractServerData::Data utf8(const std::string& text) {
    return OvAbstractServerData::Data(text.begin(), text.end());
}

} // namespace

// One set shared by all dispatchers, made on the first call. Its functions are empty until someone
// assigns them, and calling an empty `std::function` throws, so the rows test each one before use.
OvLinkCommandDispatcher::Services& OvLinkCommandDispatcher::services() {
    static Services s;
    return s;
}

// Searches lower-case copies but builds the result from the original, so the text between matches
// keeps its case. This works because lowering byte by byte leaves the length alone and offsets fit
// both strings. Replacing "ab" by "x" in "ABcab" finds matches at 0 and 3 and gives "xcx". `word`
// must not be empty, or the loop would not move on.
std::string OvLinkCommandDispatcher::replaceIgnoringCase(std::string text, std::string_view word,
                                                         std::string_view by) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::string needle = lower(word);
    std::string haystack = lower(text);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, from)) {
        result.append(text, from, at - from);
        result.append(by);
        from = at + needle.size();
    }
    // The rest after the last match, or the whole text when there was none.
    result.append(text, from, std::string::npos);
    return result;
}

void OvLinkCommandDispatcher::addCommonFieldsToFormModel(Value& formModel) {
    auto where = OvPrivateSession::sharedInstance().locationForForms();
    formModel.set("ostrana-latitude", where ? Value(where->latitude) : Value("unavailable"));
    formModel.set("ostrana-longitude", where ? Value(where->longitude) : Value("unavailable"));
    formModel.set("_spring_security_remember_me", "true");
}

std::optional<std::string> OvLinkCommandDispatcher::currentPageUrl() {
    auto page = _container.currentDisplayedUiDescription();
    return page ? page->url() : std::nullopt;
}

// The pointer is borrowed: it is good only as long as the container keeps the model, so use it at
// once and do not store it. Null when no page address is known or the page has no model yet; this
// never creates one.
Value* OvLinkCommandDispatcher::currentFormModel() {
    auto url = currentPageUrl();
    if (!url)
        return nullptr;
    auto model = _container.existingFormModelForUrl(*url);
    return model ? model.get() : nullptr;
}

void OvLinkCommandDispatcher::clearLink(const std::string& link) {
    OvFetchManager::sharedInstance().clearUrlFromCache(link);
}

void OvLinkCommandDispatcher::dispatch(const platform::Notification& notification) {
    const Value& info = notification.userInfo;
    if (!info["url"].isString())
        return;
    // A copy, because the challenge start rewrites it and the page rules must then see the new
    // address.
    std::string link = info["url"].stringValue();
    // The row or view the link came from, for containers that anchor pages at it.
    _sourceView = nullptr;
    if (auto* page = OvGenericTableViewController::fromObject(notification.object))
        _sourceView = &page->tableView();
    else if (auto* skinned = OvSkinnedView::fromObject(notification.object))
        _sourceView = skinned;
    if (!runCommand(link, info))
        pageRules(link, info);
    // The pointer is not owned, and the view may be gone by the next link, so it must not outlast
    // this notification.
    _sourceView = nullptr;
}

// The commands, in order; true when one of them took the link. The challenge start
// rewrites the link and lets the page rules go on with it.
bool OvLinkCommandDispatcher::runCommand(std::string& link, const Value& info) {
    auto& c = _container;
    auto& s = services();
    if (is(link, "ostrana://activateui")) {
        c.activateGlobalNavUiAsGuest(false, "profiletab", std::nullopt);
    } else if (is(link, "ostrana://activateuiasguest")) {
        c.activateGlobalNavUiAsGuest(true, "profiletab", std::nullopt);
    } else if (contains(link, "ostrana-activateui://")) {
        c.activateGlobalNavUiAsGuest(false, "profiletab", removeAll(link, "ostrana-activateui://"));
    } else if (contains(link, "ostrana-activateuiasguest://")) {
        c.activateGlobalNavUiAsGuest(true, "profiletab",
                                     removeAll(link, "ostrana-activateuiasguest://"));
    } else if (is(link, "ostrana://deactivateui")) {
        c.activateBasicNavUiWithTab(true, std::nullopt);
    } else if (contains(link, "sign_up_reminder.ouid")) {
        // Matched anywhere in the link, so a web address with this page name is taken here and
        // opens in the signed-out navigation instead of being pushed by the page rules.
        c.activateBasicNavUiWithTab(true, link);
    } else if (is(link, "ostrana://facebooklogin")) {
        clearLink(link);
        c.initiateFacebookLogin();
    } else if (is(link, "ostrana://facebooklogout")) {
        clearLink(link);
        c.initiateFacebookLogout();
    } else if (is(link, "ostrana://facebookinvite")) {
        Value message = Value::dictionary();
        message.set("message", info["invitetext"]);
        c.initiateFacebookInvite(std::move(message));
        c.clearTopTableSelection();
    } else if (beginsWith(link, "ostrana://facebookpublish")) {
        Value publish = Value::dictionary();
        publish.set("publishinfo", info["publishinfo"]);
        c.initiateFacebookPublish(std::move(publish));
    } else if (is(link, "ostrana://twitterlogin")) {
        clearLink(link);
        c.initiateTwitterLogin();
    } else if (beginsWith(link, "ostrana://twitterlogout")) {
        c.initiateTwitterLogout(link.substr(std::string_view("ostrana://twitterlogout").size()));
    } else if (is(link, "ostrana://twitterpin")) {
        // The PIN is what the player typed into the form of the page on show; without a form model
        // an empty value is passed.
        Value* model = currentFormModel();
        c.initiateTwitterProcessPin(model ? (*model)["pinCode"] : Value());
    } else if (beginsWith(link, "ostrana://twitterinvite")) {
        // The listener sends the invitation itself and presents its sheet from the container.
        platform::Notification invite{"OstranaTwitterInvite", &c, Value::dictionary()};
        invite.userInfo.set("message", info["invitetext"]);
        invite.userObjects["viewcontroller"] = &c;
        platform::NotificationCenter::defaultCenter().post(invite);
        c.clearTopTableSelection();
    } else if (beginsWith(link, "ostrana://create-sms")) {
        clearLink(link);
        c.initiateSendSMSMessage(info["sms-text"].stringValue(),
                                 {removeAll(link, "ostrana://create-sms/")});
    } else if (beginsWith(link, "itms://")) {
        writeDataStore();
        platform::Browser::openPageLink(link);
    } else if (beginsWith(link, "ostrana-affiliate://")) {
        writeDataStore();
        c.initiateAffiliateRedirect(replaceIgnoringCase(link, "ostrana-affiliate", "http"));
    } else if (beginsWith(link, "ostrana-earnvc://")) {
        earnPost(link, info);
    } else if (beginsWith(link, "ostrana-http://")) {
        writeDataStore();
        std::string web = replaceIgnoringCase(link, "ostrana-http", "http");
        bool clickHost = false;
        std::string hosts = platform::Settings::value(kAffiliateClickHostsSetting);
        // Walks the comma-separated hosts, of which there may be any number; blanks around a comma
        // are not trimmed. For "h1,h2" the pieces start at 0 and 3, and `from` becomes 6, past the
        // size of 5, which ends the loop.
        for (std::size_t from = 0; from <= hosts.size();) {
            std::size_t comma = std::min(hosts.find(',', from), hosts.size());
            std::string host = hosts.substr(from, comma - from);
            // The empty test matters: with an unset or empty setting the one piece is empty, and
            // the bare scheme would match each link of this row, sending them all through the
            // affiliate redirect.
            if (!host.empty() && beginsWith(link, "ostrana-http://" + host))
                clickHost = true;
            from = comma + 1;
        }
        if (clickHost)
            c.initiateAffiliateRedirect(web);
        else
            platform::Browser::openPageLink(web);
    } else if (is(link, "ostrana://gamecenterlogin")) {
        // The completion captures nothing of the dispatcher, so it may run after this object is
        // gone.
        if (s.authenticateLocalPlayer)
            s.authenticateLocalPlayer([](bool signedIn) {
                if (!signedIn)
                    return;
                // Clearing comes before the prefetch; the other way round it would throw away what
                // was just requested for the signed-in player.
                OvFetchManager::sharedInstance().clearDataWithCompleteClean(false);
                OvFetchManager::attemptToPrefetchTabs(
                    OvTheming::sharedInstance().themeCapsString().value_or(""));
            });
        c.clearTopTableSelection();
    } else if (is(link, "ostrana://gamecenterachievements")) {
        if (s.showAchievements)
            s.showAchievements();
        c.clearTopTableSelection();
    } else if (beginsWith(link, "ostrana://gamecenterleaderboards")) {
        // "ostrana://gamecenterleaderboards/category" names one category; anything else none.
        std::string path = link.substr(std::string_view("ostrana://gamecenterleaderboards").size());
        std::optional<std::string> category;
        // `path` still has its slash: "/easy" gives "easy", while "", "/" and "/a/b" give no
        // category.
        if (path.size() > 1 && path[0] == '/' && path.find('/', 1) == std::string::npos)
            category = path.substr(1);
        if (s.showLeaderboard)
            s.showLeaderboard(category);
        c.clearTopTableSelection();
    } else if (is(link, "ostrana://gamecentersync")) {
        if (s.gameCenterSync)
            s.gameCenterSync();
    } else if (link.size() < 2) {
        // Too short to be anything.
    } else if (beginsWith(link, "ostrana://startchallenge")) {
        std::optional<std::string> start;
        if (s.startChallenge)
            start = s.startChallenge(link);
        // An unset service and a service without an answer end alike: returning true keeps the
        // link from the page rules.
        if (!start) {
            platform::Log::write("Ostrana: a challenge link without a challenge is dropped");
            return true;
        }
        c._startChallengeUrl = *start;
        // The new address is not tried against the command rows again, so it must be an http or
        // https page for the page rules to accept it.
        link = *start;
        return false;
    } else {
        return false;
    }
    // Also reached by a row whose service is not set: the link is used up and does not fall
    // through to the page rules.
    return true;
}

void OvLinkCommandDispatcher::earnPost(const std::string& link, const Value& info) {
    std::string url = replaceIgnoringCase(link, "ostrana-earnvc", "https");
    // The earn post carries the player's form and answers with where to send them: it goes
    // to the service and nowhere else.
    auto parsed = platform::Url::parse(url);
    std::string serviceHost = OvServiceSettings::serviceHost();
    // An unknown service host refuses all earn links; without that test an address with an empty
    // host would equal it.
    if (!parsed || serviceHost.empty() || parsed->host() != serviceHost) {
        platform::Log::write("Ostrana: an earn link off the service's host is dropped");
        return;
    }
    auto record = std::make_shared<OvUIDescription>(url, kEarnPriority, 0);
    _container._earnVCRedirectUrl = url;
    // Without a form model the record is still queued, just with no post data.
    if (Value* model = currentFormModel()) {
        addCommonFieldsToFormModel(*model);
        record->setPostData(utf8(platform::Json::serialize(*model)));
    }
    if (info["sourceurl"].isString())
        record->setSourceUrl(info["sourceurl"].stringValue());
    OvFetchManager::sharedInstance().clearUrlFromCache(url);
    OvFetchManager::sharedInstance().queueServerDataForPost(record);
}

void OvLinkCommandDispatcher::pageRules(const std::string& link, const Value& info) {
    if (!isHttpPage(link)) {
        platform::Log::write("Ostrana: a link that is neither a command nor a web page is dropped");
        return;
    }
    auto& manager = OvFetchManager::sharedInstance();
    Value* model = currentFormModel();
    // The flags count by being present, whatever their value, and JSON wins when both are. Without
    // a form model neither applies, and the link goes on to be treated as an image pick or a plain
    // page.
    bool json = info.contains("formsubmit") && model;
    bool encoded = !json && info.contains("formsubmiturlencoded") && model;
    if (json || encoded) {
        // Tested before the cache and the model are touched, so a dropped post leaves both as they
        // were. It returns and does not load the address as a page instead.
        if (!isHttps(link)) {
            platform::Log::write("Ostrana: a form post to an address that is not https is dropped");
            return;
        }
        manager.clearUrlFromCache(link);
        // The page holding the form goes too, so that it is not shown again from a copy made
        // before the post.
        if (auto current = currentPageUrl())
            manager.clearUrlFromCache(*current);
        auto record = std::make_shared<OvUIDescription>(link, kPagePriority, 0);
        // Has to precede the serialising, which takes the model as it stands. The fields are
        // written into the container's own model and stay there after the post.
        addCommonFieldsToFormModel(*model);
        record->setPostData(utf8(json ? platform::Json::serialize(*model)
                                      : OvRequestIdentity::urlEncodedDictionary(*model)));
        if (info["sourceurl"].isString())
            record->setSourceUrl(info["sourceurl"].stringValue());
        // Url-encoded posts to the same addresses leave `_createSmsUrl` alone.
        if (json &&
            (contains(link, "suggest_friend_contacts.ouid?suggest=1") ||
             contains(link, "invite/contacts/send") ||
             contains(link, "suggest_via_sms.ouid?suggest=1") || contains(link, "invite/sms")))
            _container._createSmsUrl = link;
        manager.queueServerDataForPost(record);
        // The same record is queued and pushed, so the page shown is the one the answer belongs
        // to.
        push(record, info);
        return;
    }
    static const char* const kImageKeys[] = {"imagesubmitlibrary", "imagesubmitcamera",
                                             "imagesubmitalbum"};
    // The index doubles as the container's picker type (0 library, 1 camera, 2 album), so the keys
    // must keep their order. With several keys present the lowest index wins.
    for (int type = 0; type < 3; ++type) {
        if (!info.contains(kImageKeys[type]))
            continue;
        manager.clearUrlFromCache(link);
        if (auto current = currentPageUrl())
            manager.clearUrlFromCache(*current);
        platform::Rect rect = OvTheming::nullRect();
        _container.initiateImagePickerWithType(type, link, rect, nullptr);
        return;
    }
    std::shared_ptr<OvUIDescription> page;
    // Cached data of another type fails the cast and counts as not cached. A record marked
    // no-cache is dropped, and a fresh one takes its place below.
    if (auto cached = std::dynamic_pointer_cast<OvUIDescription>(manager.serverDataForURL(link))) {
        if (cached->isCacheControlNoCache())
            manager.clearUrlFromCache(link);
        else
            page = cached;
    }
    if (!page)
        page = std::make_shared<OvUIDescription>(link, kPagePriority, 0);
    push(page, info);
}

void OvLinkCommandDispatcher::push(const std::shared_ptr<OvUIDescription>& page,
                                   const Value& info) {
    bool noStack = info.contains("nostackpush");
    // "view" serves only as a flag; the view itself is `_sourceView`, set by `dispatch`. If any
    // condition fails, or the rectangle's text does not parse, the page is still shown through the
    // plain push below.
    if (_container.answersPushFromRect() && info.contains("view") && _sourceView &&
        info["rect"].isString())
        if (auto rect = OvSkinnedView::rectFromString(info["rect"].stringValue())) {
            _container.pushViewFromRect(page, std::nullopt, *rect, *_sourceView, noStack);
            return;
        }
    _container.pushView(page, std::nullopt,
                        noStack ? OvMainNavControllerInterface::NoAnimation
                                : OvMainNavControllerInterface::Link,
                        noStack);
}

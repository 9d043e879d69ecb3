// The link dispatcher's table: which command each link is, in the rows' order, what it
// does, and what happens to hostile links (other schemes, posts in the clear, earn posts
// elsewhere).
#include "../SocialTestSupport.h"

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvLinkCommandDispatcher.h"
#include "ostrana/ui/OvNavControllerBase.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/services/Browser.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Value;
using testsupport::LocalService;

namespace {

// Prints a missing value as a dash, so that it can be told from a present but empty string in the
// expected lists.
std::string orNone(const std::optional<std::string>& s) {
    return s.value_or("-");
}

// A container that writes down what the dispatcher asks of it; the base does the rest.
class RecordingContainer : public OvNavControllerBase {
public:
    // Calls and notices share this list, so their order relative to each other is kept. It is
    // emptied at the start of each dispatch.
    std::vector<std::string> heard;
    // The page the container claims to be showing. The form tests set it so that the dispatcher
    // finds a page to take the form from; it is null otherwise.
    std::shared_ptr<OvUIDescription> current;

    // std::to_string turns the bool into 0 or 1, which is how the expected strings spell it.
    void activateGlobalNavUiAsGuest(bool guest, const std::string& tab,
                                    const std::optional<std::string>& url) override {
        heard.push_back("global guest=" + std::to_string(guest) + " tab=" + tab +
                        " url=" + orNone(url));
    }
    void activateBasicNavUiWithTab(bool, const std::optional<std::string>& url) override {
        heard.push_back("basic url=" + orNone(url));
    }
    using OvNavControllerBase::pushView;
    // Records instead of pushing, so no page is opened. The suffix "post" marks a page that
    // carries post data. The using-declaration above keeps the base's other overloads visible,
    // which this override would otherwise hide.
    void pushView(const std::shared_ptr<OvUIDescription>& page, const std::optional<std::string>&,
                  int animation, bool noStack) override {
        heard.push_back("push " + orNone(page->url()) + " anim=" + std::to_string(animation) +
                        " nostack=" + std::to_string(noStack) + (page->postData() ? " post" : ""));
    }
    void initiateAffiliateRedirect(const std::string& url) override {
        heard.push_back("affiliate " + url);
    }
    // Notes just the first recipient, and an empty string when there is none.
    void initiateSendSMSMessage(const std::string& body,
                                const std::vector<std::string>& to) override {
        heard.push_back("sms body=" + body + " to=" + (to.empty() ? "" : to[0]));
    }
    void initiateImagePickerWithType(int type, const std::string& url, const platform::Rect&,
                                     platform::View*) override {
        heard.push_back("picker " + std::to_string(type) + " " + url);
    }
    void clearTopTableSelection() override { heard.push_back("clear selection"); }
    std::shared_ptr<OvUIDescription> currentDisplayedUiDescription() override { return current; }
};

// Joins a local service, a session and a recording container, and turns one tapped link into a
// list of its effects. The members depend on each other in declaration order: the service is built
// on the test host, and the session in the constructor needs both the host and the service.
struct DispatchFixture {
    testsupport::TestHost test;
    LocalService local{test};
    socialtest::Host host;
    RecordingContainer container;
    DispatchFixture() {
        socialtest::startSession(host, local);
        container.view(); // starts hearing "tablelink"
        // Registered with the container as the object, so what is written down are the notices it
        // posts itself. The tapped link is posted with a null object and does not show up in the
        // effects.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "",
            [this](const platform::Notification& n) {
                // The values are appended as JSON only if there are some: a login is the bare
                // name, while the pin notice shows its key even with a null value.
                std::string notice =
                    "notice " + n.name +
                    (n.userInfo.count() ? " " + platform::Json::serialize(n.userInfo) : "");
                // Objects beside the values: which one each key names.
                for (const auto& [key, object] : n.userObjects)
                    notice += " " + key + "=" +
                              (object == static_cast<const OvNavControllerBase*>(&container)
                                   ? "the container"
                                   : "another object");
                container.heard.push_back(notice);
            },
            &container);
    }
    // The observer captures this and must go before the fixture does. The services are shared by
    // the whole process, so they are emptied to keep one test's callbacks out of the next.
    ~DispatchFixture() {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        OvLinkCommandDispatcher::services() = {};
    }
    /// Everything one link led to: the container's calls, its notices, the browser's
    /// addresses and the posts queued with the fetch manager.
    std::vector<std::string> dispatch(const std::string& link, const char* extra = "{}") {
        container.heard.clear();
        // Addresses are put on record rather than opened, and read back below.
        platform::Browser::recordOnly();
        auto& manager = OvFetchManager::sharedInstance();
        // Empties the queue, so that a post found below was caused by this link.
        manager.stopFetching();
        Value info = *platform::Json::parse(extra);
        // Set after the extras are parsed, so the link wins over a url among them.
        info.set("url", link);
        // Links arrive the way a tapped table row sends them, through the notification centre. The
        // effects are read straight after, so the dispatcher must have done its work by the time
        // post returns.
        platform::NotificationCenter::defaultCenter().post(
            OvNavControllerBase::kTableLinkNotification, nullptr, info);
        // The result is grouped and not in order of time: first calls and notices, then browser
        // addresses, then posts. Expected lists have to follow that grouping.
        auto effects = container.heard;
        for (const auto& address : platform::Browser::opened())
            effects.push_back("browser " + address);
        // Queued records without post data are ordinary fetches and are left out.
        for (const auto& record : manager.fetchQueue())
            if (record->postData())
                effects.push_back("post " + orNone(record->url()) +
                                  " priority=" + std::to_string(record->fetchPriority()));
        manager.stopFetching();
        return effects;
    }
};

using Effects = std::vector<std::string>;

// One row: the link, the other values of the tapped row as JSON, and the complete list of effects.
// An empty list says that the link is dropped.
struct Case {
    std::string link;
    const char* extra;
    Effects effects;
};

// The cases share one fixture, so what the container remembers carries over from case to case. A
// mismatch does not stop the rest, and the message names the link because a failure inside the
// loop would not show which case it was.
void runTable(DispatchFixture& f, const std::vector<Case>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(f.dispatch(c.link, c.extra), c.effects) << "link: " << c.link;
}

} // namespace

// No services are installed here, so the game centre links do no more than clear the selection,
// and the challenge link does nothing.
TEST(LinkDispatcher, CommandsAreMatchedInTheirOrderByIsBeginsWithAndContains) {
    DispatchFixture f;
    std::string page = f.local.url("lite/next.ouid");
    runTable(
        f, {
               {"ostrana://activateui", "{}", {"global guest=0 tab=profiletab url=-"}},
               {"ostrana://activateuiasguest", "{}", {"global guest=1 tab=profiletab url=-"}},
               // "is" rows need the whole link: this one falls to "contains".
               {"ostrana://activateui/x", "{}", {}},
               {page + "?next=ostrana-activateui://" + page,
                "{}",
                {"global guest=0 tab=profiletab url=" + page + "?next=" + page}},
               {"ostrana-activateuiasguest://" + page,
                "{}",
                {"global guest=1 tab=profiletab url=" + page}},
               {"ostrana://deactivateui", "{}", {"basic url=-"}},
               {f.local.url("lite/sign_up_reminder.ouid"),
                "{}",
                {"basic url=" + f.local.url("lite/sign_up_reminder.ouid")}},
               {"ostrana://facebooklogin", "{}", {"notice OstranaFBLogin"}},
               {"ostrana://facebooklogout", "{}", {"notice OstranaFBLogout"}},
               {"ostrana://facebookinvite",
                R"({"invitetext": "Join"})",
                {R"(notice OstranaFBInvite {"message":"Join"})", "clear selection"}},
               // Only the whole word is the invite; the longer link is no web page.
               {"ostrana://facebookinvite/more", R"({"invitetext": "Join"})", {}},
               {"ostrana://facebookpublish/more",
                R"({"publishinfo": {"a": 1}})",
                {R"(notice OstranaFBPublish {"publishinfo":{"a":1}})"}},
               {"ostrana://twitterlogin", "{}", {"notice OstranaTwitterLogin"}},
               {"ostrana://twitterlogout/abc", "{}", {"notice OstranaTwitterLogout"}},
               {"ostrana://twitterpin", "{}", {R"(notice OstranaTwitterProcessPin {"pin":null})"}},
               {"ostrana://twitterinvite?x",
                R"({"invitetext": "Hi"})",
                {R"(notice OstranaTwitterInvite {"message":"Hi"} viewcontroller=the container)",
                 "clear selection"}},
               {"ostrana://create-sms/5551234",
                R"({"sms-text": "Play"})",
                {"sms body=Play to=5551234"}},
               {"ostrana://create-sms",
                R"({"sms-text": "Play"})",
                {"sms body=Play to=ostrana://create-sms"}},
               {"itms://store.example/app/1", "{}", {"browser itms://store.example/app/1"}},
               {"ostrana-affiliate://clicks.example/a?b=1",
                "{}",
                {"affiliate http://clicks.example/a?b=1"}},
               // The scheme rows compare exactly: another case is no command and no web page.
               {"OSTRANA-AFFILIATE://clicks.example/a", "{}", {}},
               {"ostrana-http://example.org/x", "{}", {"browser http://example.org/x"}},
               {"ostrana://gamecenterlogin", "{}", {"clear selection"}},
               {"ostrana://gamecenterachievements", "{}", {"clear selection"}},
               {"ostrana://gamecenterleaderboards/fastest", "{}", {"clear selection"}},
               {"ostrana://gamecentersync", "{}", {}},
               {"x", "{}", {}},
               // No challenge handling: the link names no page and is dropped.
               {"ostrana://startchallenge?challengeID=1&gameConfigID=2", "{}", {}},
               {page, "{}", {"push " + page + " anim=1 nostack=0"}},
               {page, R"({"nostackpush": ""})", {"push " + page + " anim=0 nostack=1"}},
           });
}

TEST(LinkDispatcher, HostileLinksReachNeitherTheBrowserNorTheNetwork) {
    DispatchFixture f;
    std::string form = f.local.url("lite/form.ouid");
    f.container.current = std::make_shared<OvUIDescription>(form, 10, 0);
    // Gives the form something worth protecting: the refused cases below would send this password
    // if they got through.
    f.container.formModelForUrl(form)->set("password", "secret");
    // Names the service's own address and port with plain http, so a refusal can only be due to
    // the scheme.
    std::string clear = "http://127.0.0.1:" + std::to_string(f.local.service().port()) + "/lite/a";
    // Nothing is expected for scripts, local files, an address with a space, or an earn post to
    // another host. The accepted form shows both halves of a submit: the page is pushed with its
    // post data, and the same address is queued as a post.
    runTable(f, {
                    {"javascript:alert(1)", "{}", {}},
                    {"file:///etc/passwd", "{}", {}},
                    {"ostrana-http://example.org/x y", "{}", {}},
                    {"ostrana-http://-x", "{}", {"browser http://-x"}},
                    // A form (with its password) is never posted in the clear, nor pushed.
                    {clear, R"({"formsubmit": "", "nostackpush": ""})", {}},
                    {clear, R"({"formsubmiturlencoded": ""})", {}},
                    {form,
                     R"({"formsubmit": "", "nostackpush": ""})",
                     {"push " + form + " anim=0 nostack=1 post", "post " + form + " priority=10"}},
                    // The earn post goes to the service's host only.
                    {"ostrana-earnvc://elsewhere.example/earn", "{}", {}},
                    {"ostrana-earnvc://127.0.0.1:" + std::to_string(f.local.service().port()) +
                         "/lite/earn",
                     "{}",
                     {"post " + f.local.url("lite/earn") + " priority=10"}},
                });
    // The accepted earn post leaves its address behind, by which its answer is recognised later.
    // It is the service's full URL, not the ostrana-earnvc link.
    EXPECT_EQ(f.container._earnVCRedirectUrl, f.local.url("lite/earn"));
}

// Sends the same form twice, first URL-encoded and then as JSON, and compares what reaches the
// queue.
TEST(LinkDispatcher, AFormPostCarriesTheFormWithTheCommonFieldsAndASourcePage) {
    DispatchFixture f;
    std::string form = f.local.url("lite/invite/contacts/send");
    std::string source = f.local.url("lite/friends.ouid");
    // The displayed page has the form's address, under which the form model is looked up and
    // filled on the next line.
    f.container.current = std::make_shared<OvUIDescription>(form, 10, 0);
    // The space and the ampersand have a meaning in URL-encoded data, so they show whether the
    // value is escaped.
    f.container.formModelForUrl(form)->set("name", "Ann & Bo");
    Value info = Value::dictionary();
    info.set("url", form);
    info.set("formsubmiturlencoded", "");
    info.set("sourceurl", source);
    auto& manager = OvFetchManager::sharedInstance();
    manager.stopFetching();
    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       nullptr, info);
    // Asserted and not just expected, because the first element is read next.
    ASSERT_EQ(manager.fetchQueue().size(), 1u);
    const auto& post = *manager.fetchQueue()[0];
    std::string body(post.postData()->begin(), post.postData()->end());
    // The space becomes %20 and not a plus sign, and the ampersand becomes %26, so it cannot end
    // the field.
    EXPECT_NE(body.find("name=Ann%20%26%20Bo"), std::string::npos) << body;
    // The form set neither this field nor the next one; both are added to it on sending.
    EXPECT_NE(body.find("ostrana-latitude=unavailable"), std::string::npos) << body;
    EXPECT_NE(body.find("_spring_security_remember_me=true"), std::string::npos) << body;
    // The row's sourceurl travels with the request itself and not as a form field.
    EXPECT_EQ(post.sourceUrl(), source);
    EXPECT_FALSE(f.container._createSmsUrl) << "only a JSON post asks for a text message";

    // The old key is removed first, so that the row asks for one encoding at a time.
    info.erase("formsubmiturlencoded");
    info.set("formsubmit", "");
    // Clears the first post out of the queue. The reference post pointed at it and is not used
    // from here on.
    manager.stopFetching();
    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       nullptr, info);
    ASSERT_EQ(manager.fetchQueue().size(), 1u);
    const auto& json = *manager.fetchQueue()[0];
    auto parsed =
        platform::Json::parse(std::string(json.postData()->begin(), json.postData()->end()));
    ASSERT_TRUE(parsed);
    // In JSON the value arrives as it was typed, without the percent escapes of the first post.
    EXPECT_EQ((*parsed)["name"].stringValue(), "Ann & Bo");
    // The address is remembered so that the answer to this post can open the text-message host.
    EXPECT_EQ(f.container._createSmsUrl, form);
    // The fetch manager is shared, so the queue is left empty for the tests that follow.
    manager.stopFetching();
}

// The same links as in the table of commands, now with callbacks installed. The links' visible
// effects stay the same for the game centre rows, so the callbacks write down what they were
// asked.
TEST(LinkDispatcher, TheSessionsServicesTakeTheirRowsWhenTheyAreThere) {
    DispatchFixture f;
    auto& services = OvLinkCommandDispatcher::services();
    std::vector<std::string> asked;
    services.showLeaderboard = [&](std::optional<std::string> category) {
        asked.push_back("leaderboard " + orNone(category));
    };
    services.showAchievements = [&] { asked.push_back("achievements"); };
    services.gameCenterSync = [&] { asked.push_back("sync"); };
    std::string start = f.local.url("lite/challenge_start?challengeID=1");
    // Receives the whole link and answers with the page to open. An empty answer would mean that
    // there is no page for it.
    services.startChallenge = [&](const std::string& link) -> std::optional<std::string> {
        asked.push_back("challenge " + link);
        return start;
    };
    // A comma-separated list of hosts. An ostrana-http link to one of them is treated as an
    // affiliate link instead of going to the browser.
    platform::Settings::overrideForTesting(OvLinkCommandDispatcher::kAffiliateClickHostsSetting,
                                           "a.example,clicks.example");
    // clicks.example is in the list and goes to the affiliate redirect; b.example is not and goes
    // to the browser. The challenge link pushes the page that the callback returned.
    runTable(f,
             {
                 {"ostrana://gamecenterleaderboards/fastest", "{}", {"clear selection"}},
                 {"ostrana://gamecenterleaderboards", "{}", {"clear selection"}},
                 {"ostrana://gamecenterleaderboards/a/b", "{}", {"clear selection"}},
                 {"ostrana://gamecenterachievements", "{}", {"clear selection"}},
                 {"ostrana://gamecentersync", "{}", {}},
                 {"ostrana://startchallenge?challengeID=1&gameConfigID=2",
                  "{}",
                  {"push " + start + " anim=1 nostack=0"}},
                 {"ostrana-http://clicks.example/go", "{}", {"affiliate http://clicks.example/go"}},
                 {"ostrana-http://b.example/go", "{}", {"browser http://b.example/go"}},
             });
    // The calls come in the order of the cases. One path part after gamecenterleaderboards is the
    // category; with none, or with two as in a/b, the callback gets no category.
    EXPECT_EQ(asked,
              (std::vector<std::string>{
                  "leaderboard fastest", "leaderboard -", "leaderboard -", "achievements", "sync",
                  "challenge ostrana://startchallenge?challengeID=1&gameConfigID=2"}));
    // Remembered so that the answer for this page can be recognised as a challenge start.
    EXPECT_EQ(f.container._startChallengeUrl, start);
}

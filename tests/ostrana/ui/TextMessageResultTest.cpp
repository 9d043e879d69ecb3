// The text-message composer's result, against the local service. An invitation form posted
// to the service is answered with a page that asks for a text message ("createsms"); the
// composer opens (this desktop's stand-in reports failure, 2), and its result is posted as
// JSON to the page's own address or to the address the page names, whose answer then takes
// the page's place. In the plain container, the pull tab (the game's own) and the tablet's
// popover; a second request while the composer runs is ignored in every container.
#include "ContainerTestSupport.h"
#include "PullTabTestSupport.h"

#include "ostrana/ui/OvEmbeddedViewController.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "ostrana/ui/OvPadTabController.h"
#include "ostrana/ui/OvSMSViewController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

using pagetest::PageFixture;
using platform::Value;

namespace {

const std::vector<std::string> kSmsRecipients = {"5551234", "5559876"};

// The service's answer to the invitation form: a page asking for a text message to the two
// recipients, with a redirect address when one is given.
std::string smsAskingPage(const std::string& redirect, const std::string& formId = "invitesms") {
    std::string create = R"({"recipients": ["5551234", "5559876"], "sms-text": "Play with me",)"
                         R"( "formId": ")" +
                         formId + "\"";
    if (!redirect.empty())
        create += R"(, "sms-redirect-url": ")" + redirect + "\"";
    create += "}";
    return R"({"title": "Invite", "groups": [{"title": "Invite", "items": [)"
           R"({"type": "list_item", "text": "Sending"}]}], "createsms": )" +
           create + "}";
}

// A page whose one row posts its form (as JSON) to the invitation address: "submit" in place
// of the page, "submitcontacts" (with the address book's list) sliding its answer in.
std::string smsFormPage(const std::string& invite, const std::string& formId = "submit") {
    return R"({"title": "Friends", "groups": [{"title": "Friends", "items": [)"
           R"({"type": "list_item", "text": "Invite by text", "formid": ")" +
           formId + R"(", "href": ")" + invite + R"("}]}]})";
}

// A page of one row titled `title`.
std::string smsTitledPage(const std::string& title) {
    return R"({"title": ")" + title +
           R"(", "groups": [{"title": "x", "items": [)"
           R"({"type": "list_item", "text": "Row"}]}]})";
}

// Serves `dataJson` as a page under /lite/ for that method only.
void smsServe(testsupport::LocalService& local, const std::string& method, const std::string& name,
              const std::string& dataJson) {
    local.service().script(
        {.method = method, .path = "/lite/" + name, .body = socialtest::pageEnvelope(dataJson)});
}

// The posts the service took for a path, oldest first.
std::vector<RecordedRequest> smsPostsTo(testsupport::LocalService& local, const std::string& path) {
    std::vector<RecordedRequest> posts;
    for (const auto& request : local.service().requests())
        if (request.method == "POST" && request.path == path)
            posts.push_back(request);
    return posts;
}

// Waits (bounded) until the service has taken `count` posts for the path, the clock moving
// on by `step` a turn (0: a slide under way stays under way).
bool smsWaitForPosts(testsupport::TestHost& host, testsupport::LocalService& local,
                     const std::string& path, std::size_t count, double step = 0.05) {
    return testsupport::LocalService::waitUntil([&] {
        host.advance(step);
        return smsPostsTo(local, path).size() >= count;
    });
}

// A post that carries the composer's result: "smsSent" with the result and the recipients,
// and the common form fields; no contacts, as this desktop's address book is empty.
void expectSmsResultPost(const RecordedRequest& post,
                         const std::vector<std::string>& expected = kSmsRecipients) {
    auto body = platform::Json::parse(post.body);
    ASSERT_TRUE(body) << post.body;
    const Value& sent = (*body)["smsSent"];
    ASSERT_TRUE(sent.isDictionary()) << post.body;
    EXPECT_EQ(sent["result"].type(), Value::Type::Integer) << post.body;
    EXPECT_EQ(sent["result"].integerValue(-1), 2) << "the stand-in's failure, posted as any result";
    std::vector<std::string> recipients;
    if (const auto* list = sent["recipients"].arrayValue())
        for (const auto& recipient : *list)
            recipients.push_back(recipient.stringValue());
    EXPECT_EQ(recipients, expected);
    EXPECT_EQ((*body)["ostrana-latitude"].stringValue(), "unavailable");
    EXPECT_EQ((*body)["ostrana-longitude"].stringValue(), "unavailable");
    EXPECT_EQ((*body)["_spring_security_remember_me"].stringValue(), "true");
    EXPECT_FALSE(body->contains("contacts")) << post.body;
    EXPECT_EQ(body->count(), 4u) << post.body;
    EXPECT_EQ(post.signature, RecordedRequest::Signature::Valid);
}

std::string smsTitleOf(const std::shared_ptr<OvUIDescription>& page) {
    return page && page->dataAvailable() ? page->viewTitle().value_or("") : "";
}

} // namespace

TEST(TextMessageResult, IsPostedToTheRedirectAddressOrThePageItselfAndItsAnswerTakesThePage) {
    struct Case {
        const char* name;
        bool redirect;
    };
    for (const Case c :
         {Case{"to the redirect address", true}, Case{"to the page itself", false}}) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        std::string invite = f.local.url("lite/invite/sms");
        std::string sent = f.local.url("lite/sms_sent.ouid");
        std::string friends = f.servePage("friends.ouid", smsFormPage(invite));
        smsServe(f.local, "POST", "invite/sms", smsAskingPage(c.redirect ? sent : ""));
        // A copy of the redirect page in the cache, which the result must not be shown from.
        smsServe(f.local, "GET", "sms_sent.ouid", smsTitledPage("Cached"));
        smsServe(f.local, "POST", "sms_sent.ouid", smsTitledPage("Thanks"));
        if (c.redirect)
            f.prefetch(sent);
        f.open(friends);

        f.tapRow(0, 0); // the form post, which the answer's "createsms" turns into a message
        std::string target = c.redirect ? "/lite/sms_sent.ouid" : "/lite/invite/sms";
        std::size_t posts = c.redirect ? 1 : 2; // without a redirect, the form's own post first
        ASSERT_TRUE(smsWaitForPosts(f.host, f.local, target, posts));
        auto taken = smsPostsTo(f.local, target);
        ASSERT_EQ(taken.size(), posts);
        expectSmsResultPost(taken.back());
        if (!c.redirect) {
            EXPECT_FALSE(platform::Json::parse(taken.front().body)->contains("smsSent"))
                << "the invitation form itself";
        }
        EXPECT_FALSE(f.container.smsHelper()) << "the composer's host is let go";

        // The answer replaced the page that asked (no history entry of its own), at once.
        ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
            f.host.advance(0.05);
            return !smsTitleOf(f.container.currentDisplayedUiDescription()).empty() &&
                   f.topUrl() == (c.redirect ? sent : invite);
        }));
        EXPECT_EQ(f.historyCount(), 1u);
        EXPECT_EQ(f.container.lastUrlHistoryItem()->_url, c.redirect ? sent : invite);
        auto shown = f.container.currentDisplayedUiDescription();
        EXPECT_EQ(smsTitleOf(shown), c.redirect ? "Thanks" : "Invite");
        EXPECT_EQ(smsPostsTo(f.local, "/lite/invite/sms").size(), c.redirect ? 1u : 2u)
            << "one result, one post";
    }
}

TEST(TextMessageResult, IsNotPostedToAnAddressThatIsNotHttps) {
    PageFixture f;
    std::string invite = f.local.url("lite/invite/sms");
    std::string clear =
        "http://127.0.0.1:" + std::to_string(f.local.service().port()) + "/lite/sms_sent.ouid";
    std::string friends = f.servePage("friends.ouid", smsFormPage(invite));
    smsServe(f.local, "POST", "invite/sms", smsAskingPage(clear));
    f.open(friends);
    platform::Log::Capture log;
    f.tapRow(0, 0);
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return log.contains("Failed to create SMS view controller");
    }));
    f.host.advance(0.5);
    EXPECT_TRUE(log.contains("a text-message result for an address that is not https"));
    EXPECT_FALSE(f.container.smsHelper());
    EXPECT_TRUE(smsPostsTo(f.local, "/lite/sms_sent.ouid").empty());
    EXPECT_EQ(smsPostsTo(f.local, "/lite/invite/sms").size(), 1u);
    EXPECT_EQ(f.topUrl(), invite) << "the page that asked stays";
}

// In the open panel the form's answer comes in with a slide, and the stand-in answers
// before the slide is over (the clock stands still meanwhile): the result is the sliding
// page's, not the story's beneath it.
TEST(TextMessageResult, ThePullTabPostsItFromItsPanel) {
    pulltabtest::TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    std::string story = f.servePage("story.ouid", smsTitledPage("Story"));
    std::string sent = f.local.url("lite/sms_sent.ouid");
    smsServe(f.local, "POST", "invite/sms", smsAskingPage(sent));
    smsServe(f.local, "POST", "sms_sent.ouid", smsTitledPage("Thanks"));
    auto& tab = f.activateAndShow();
    ASSERT_EQ(tab.state(), OvPullTabViewController::News);
    auto follow = [&](Value link) {
        platform::NotificationCenter::defaultCenter().post(
            OvNavControllerBase::kTableLinkNotification, tab.primaryViewController(), link);
    };
    Value toStory = Value::dictionary();
    toStory.set("url", story);
    follow(toStory);
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return smsTitleOf(tab.currentDisplayedUiDescription()) == "Story" &&
               !tab.incomingViewController();
    }));
    ASSERT_EQ(tab.state(), OvPullTabViewController::FullVisibility);

    Value form = Value::dictionary();
    form.set("url", f.local.url("lite/invite/sms"));
    form.set("formsubmit", "");
    follow(form);
    ASSERT_TRUE(tab.incomingViewController()) << "the form's answer slides in";
    ASSERT_TRUE(smsWaitForPosts(f.host, f.local, "/lite/sms_sent.ouid", 1, 0));
    expectSmsResultPost(smsPostsTo(f.local, "/lite/sms_sent.ouid").back());
    EXPECT_TRUE(smsPostsTo(f.local, "/lite/story.ouid").empty()) << "not the page beneath";
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return smsTitleOf(tab.currentDisplayedUiDescription()) == "Thanks" &&
               !tab.incomingViewController();
    }));
    EXPECT_EQ(tab.currentDisplayedUiDescription()->url(), sent);
    EXPECT_EQ(tab.urlHistoryCount(), 3u) << "news, story, then the answer in the form's place";
    EXPECT_EQ(tab.state(), OvPullTabViewController::FullVisibility);
    EXPECT_FALSE(tab.smsHelper());
}

// As in the pull tab, the answer is still sliding in when the result comes.
TEST(TextMessageResult, ThePhonePostsItFromTheAnswerSlidingIn) {
    containertest::ContainerFixture f;
    std::string send = f.local.url("lite/invite/contacts/send");
    std::string sent = f.local.url("lite/sms_sent.ouid");
    f.servePage("splash.ouid", smsFormPage(send, "submitcontacts"));
    smsServe(f.local, "POST", "invite/contacts/send", smsAskingPage(sent));
    smsServe(f.local, "POST", "sms_sent.ouid", smsTitledPage("Thanks"));
    containertest::ContainerFixture::activation().activateMainUIOnTabId("profiletab", std::nullopt,
                                                                        false);
    auto* phone = dynamic_cast<OvGlobalNavController*>(
        containertest::ContainerFixture::activation().rootViewController());
    ASSERT_TRUE(phone);
    ASSERT_TRUE(f.settle([&] { return containertest::hasData(phone->primaryPage()); }));
    // Whether the form's answer slides in is seen as the row's link is followed (the
    // container hears the link first): the answer, and the result that replaces it, may come
    // in the same step of the clock as the link, however short.
    std::optional<bool> answerSliding;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&answerSliding, OvNavControllerBase::kTableLinkNotification,
                       [&](const platform::Notification&) {
                           answerSliding = phone->incomingPage() != nullptr;
                           center.removeObserver(&answerSliding);
                       });
    f.tapRow(*phone->primaryPage(), 0, 0);
    // The row's link goes out a moment after the tap; the clock then stands still until the
    // result comes, so the slide is still under way.
    ASSERT_TRUE(f.settle([&] { return answerSliding.has_value(); }));
    ASSERT_TRUE(*answerSliding) << "the form's answer slides in";
    ASSERT_TRUE(smsWaitForPosts(f.host, f.local, "/lite/sms_sent.ouid", 1, 0));
    expectSmsResultPost(smsPostsTo(f.local, "/lite/sms_sent.ouid").back());
    EXPECT_TRUE(smsPostsTo(f.local, "/lite/splash.ouid").empty()) << "not the page beneath";
    ASSERT_TRUE(f.settle([&] {
        return !phone->incomingPage() &&
               smsTitleOf(phone->currentDisplayedUiDescription()) == "Thanks";
    }));
    EXPECT_EQ(phone->currentDisplayedUiDescription()->url(), sent);
    EXPECT_EQ(phone->urlHistoryCount(), 2u) << "the splash, then the answer in the form's place";
}

TEST(TextMessageResult, TheTabletPostsItFromTheTopPopoversPage) {
    containertest::ContainerFixture f(platform::Screen::tablet());
    std::string invite = f.local.url("lite/invite/sms");
    std::string sent = f.local.url("lite/sms_sent.ouid");
    f.servePage("splash.ouid", smsFormPage(invite));
    smsServe(f.local, "POST", "invite/sms", smsAskingPage(sent));
    smsServe(f.local, "POST", "sms_sent.ouid", smsTitledPage("Thanks"));
    containertest::ContainerFixture::activation().activateMainUIOnTabId("profiletab", std::nullopt,
                                                                        false);
    auto* pad = dynamic_cast<OvPadTabController*>(
        containertest::ContainerFixture::activation().rootViewController());
    ASSERT_TRUE(pad);
    ASSERT_TRUE(f.settle(
        [&] { return containertest::hasData(pad->currentDisplayedGenericTableViewController()); }));
    f.host.advance(0.5);
    f.tapRow(*pad->currentDisplayedGenericTableViewController(), 0, 0);

    ASSERT_TRUE(smsWaitForPosts(f.host, f.local, "/lite/sms_sent.ouid", 1));
    expectSmsResultPost(smsPostsTo(f.local, "/lite/sms_sent.ouid").back());
    ASSERT_TRUE(
        f.settle([&] { return smsTitleOf(pad->currentDisplayedUiDescription()) == "Thanks"; }));
    EXPECT_EQ(pad->popoverStack().size(), 1u) << "in the same popover";
    EXPECT_EQ(pad->urlHistoryCount(), 1u);
    EXPECT_EQ(pad->currentDisplayedUiDescription()->url(), sent);
}

TEST(TextMessageResult, ANumbersOnlyFormAsksForPicturesAndNumbersAnyOtherForEMailToo) {
    struct Case {
        const char* createSms;
        int mask;
    };
    const Case cases[] = {
        {R"({"formId": "submitcontactsnumbers"})", 13},
        {R"({"formId": "invite_submitcontactsnumbers_2"})", 13},
        {R"({"formId": "submitcontacts"})", 15},
        {R"({"formId": "SUBMITCONTACTSNUMBERS"})", 15},
        {R"({"recipients": ["5551234"]})", 15},
        {R"({})", 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OvNavControllerBase::smsContactsMask(*platform::Json::parse(c.createSms)), c.mask)
            << c.createSms;
}

namespace {

// Checks run on a container showing a page whose "createsms" names where results go.
using SmsContainerCheck =
    std::function<void(testsupport::TestHost&, testsupport::LocalService&, OvNavControllerBase&)>;

// Serves the page `name` asking for results at sms_sent.ouid, and that address's answer.
std::string smsServeAskingPage(testsupport::LocalService& local, const std::string& name) {
    smsServe(local, "GET", name, smsAskingPage(local.url("lite/sms_sent.ouid")));
    smsServe(local, "POST", "sms_sent.ouid", smsTitledPage("Thanks"));
    return local.url("lite/" + name);
}

// A page's link "ostrana://create-sms/<number>" with its text, as the page on top sends it.
void smsFollowCreateLink(OvNavControllerBase& container, const std::string& text,
                         const std::string& number) {
    Value link = Value::dictionary();
    link.set("url", "ostrana://create-sms/" + number);
    link.set("sms-text", text);
    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       container.pageControllerOnTop(), link);
}

// The game's pull tab, its panel open on the asking page.
void smsInPullTab(const SmsContainerCheck& check) {
    pulltabtest::TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(1));
    std::string invite = smsServeAskingPage(f.local, "invite.ouid");
    auto& tab = f.activateAndShow();
    Value link = Value::dictionary();
    link.set("url", invite);
    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       tab.primaryViewController(), link);
    ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
        f.host.advance(0.05);
        return smsTitleOf(tab.currentDisplayedUiDescription()) == "Invite" &&
               !tab.incomingViewController();
    }));
    check(f.host, f.local, tab);
}

// The embedded container, opened on the asking page.
void smsInEmbedded(const SmsContainerCheck& check) {
    containertest::ContainerFixture f;
    smsServeAskingPage(f.local, "invite.ouid");
    auto hostView = platform::View::make(platform::Rect::make(0, 0, 480, 320));
    f.host.window().addSubview(hostView);
    auto& activation = containertest::ContainerFixture::activation();
    activation.activateOstranaEmbeddedUIOnPage("invite.ouid", hostView.get(),
                                               platform::Rect::make(0, 0, 480, 320));
    auto* embedded = activation.embeddedViewController();
    ASSERT_TRUE(embedded);
    ASSERT_TRUE(f.settle([&] { return containertest::hasData(embedded->primaryPage()); }));
    check(f.host, f.local, *embedded);
    activation.deactivateOstranaEmbeddedUI();
}

// The full-screen container of the layout (phone or tablet), on its splash page.
void smsInMainInterface(bool tablet, const SmsContainerCheck& check) {
    containertest::ContainerFixture f(tablet ? platform::Screen::tablet()
                                             : platform::Screen::phone());
    smsServeAskingPage(f.local, "splash.ouid");
    auto& activation = containertest::ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto* root = activation.rootViewController();
    ASSERT_TRUE(tablet ? dynamic_cast<OvPadTabController*>(root) != nullptr
                       : dynamic_cast<OvGlobalNavController*>(root) != nullptr);
    ASSERT_TRUE(f.settle([&] { return containertest::hasData(root->pageControllerOnTop()); }));
    check(f.host, f.local, *root);
}

} // namespace

// While a composer host runs, a second request is ignored: the host keeps the first text and
// recipients, and the one result posted is the first composer's.
TEST(TextMessageResult, ASecondRequestWhileTheComposerRunsIsIgnoredInEveryContainer) {
    struct Case {
        const char* name;
        std::function<void(const SmsContainerCheck&)> show;
    };
    const Case cases[] = {
        {"the pull tab's panel", smsInPullTab},
        {"the embedded container", smsInEmbedded},
        {"the phone container", [](const SmsContainerCheck& c) { smsInMainInterface(false, c); }},
        {"the tablet container", [](const SmsContainerCheck& c) { smsInMainInterface(true, c); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show([](testsupport::TestHost& host, testsupport::LocalService& local,
                  OvNavControllerBase& container) {
            smsFollowCreateLink(container, "first", "111");
            ASSERT_TRUE(container.smsHelper());
            // In the same turn of the run loop, so the first composer has not yet answered.
            smsFollowCreateLink(container, "second", "222");
            ASSERT_TRUE(container.smsHelper());
            EXPECT_EQ(container.smsHelper()->body(), "first");
            EXPECT_EQ(container.smsHelper()->recipients(), std::vector<std::string>{"111"});

            ASSERT_TRUE(smsWaitForPosts(host, local, "/lite/sms_sent.ouid", 1));
            ASSERT_TRUE(testsupport::LocalService::waitUntil([&] {
                host.advance(0.05);
                return !container.smsHelper() &&
                       smsTitleOf(container.currentDisplayedUiDescription()) == "Thanks";
            }));
            auto posts = smsPostsTo(local, "/lite/sms_sent.ouid");
            ASSERT_EQ(posts.size(), 1u) << "one result, the first composer's";
            expectSmsResultPost(posts.front(), {"111"});
            std::size_t results = 0; // anywhere: no result for the second request
            for (const auto& request : local.service().requests()) {
                auto body = platform::Json::parse(request.body);
                if (body && body->isDictionary() && body->contains("smsSent"))
                    ++results;
            }
            EXPECT_EQ(results, 1u);
        });
    }
}

// The skinned view: form values, taps on buttons, tabs and switches, badges, activation
// lists, and remote images through the fetch manager's interface.
#include "ThemeTestSupport.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvRemoteImageSource.h"
#include "ostrana/ui/OvSkinnedTableViewCell.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTextField.h"
#include "ostrana/ui/OvTheming.h"
#include "ostrana/ui/OvWrappingLabel.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::Value;
using themetest::ZipEntry;

namespace {

// Builds the element a test hands to a view. The literal must be valid JSON, because the parse
// result is dereferenced at once.
std::shared_ptr<Value> element(const char* json) {
    return std::make_shared<Value>(*platform::Json::parse(json));
}

// What the view drew last: the images by theme path and the texts, in drawing order.
std::vector<std::string> drawnImages(OvSkinnedView& view) {
    std::vector<std::string> names;
    // Pieces that are not image views are skipped. An image view without an image still adds an
    // empty string, so it shows up in a comparison instead of vanishing.
    for (const auto& piece : view.canvas().subviews())
        if (auto* image = dynamic_cast<platform::ImageView*>(piece.get()))
            names.push_back(image->image() ? image->image()->name() : "");
    return names;
}

std::vector<std::string> drawnTexts(OvSkinnedView& view) {
    std::vector<std::string> texts;
    for (const auto& piece : view.canvas().subviews()) {
        if (auto* label = dynamic_cast<platform::Label*>(piece.get()))
            texts.push_back(label->text);
        // A wrapping label gives one entry for each line it laid out, while a plain label gives
        // its text whole, so a long text can appear here as several strings.
        if (auto* block = dynamic_cast<OvWrappingLabel*>(piece.get()))
            for (const auto& line : block->lines())
                texts.push_back(line);
    }
    return texts;
}

// One delegate call. The defaulted equality lets a test compare the whole list of presses, and the
// optional href keeps a button without a link distinct from one with an empty link.
struct Press {
    std::string id;
    std::string type;
    std::optional<std::string> href;
    bool operator==(const Press&) const = default;
};

// Keeps the presses in the order they arrive and counts the row notices, so a test can check both
// what was called and how often.
class RecordingDelegate : public OvSkinnedViewDelegate {
public:
    void skinnedViewButtonPressedWithId(OvSkinnedView&, const std::string& id,
                                        const std::string& type,
                                        const std::optional<std::string>& href) override {
        presses.push_back({id, type, href});
    }
    void dataForRowReady(OvSkinnedView&) override { ++rowsReady; }
    std::vector<Press> presses;
    int rowsReady = 0;
};

// The fetch manager's side of remote images, as far as a skinned view sees it: held
// images by address, the requests it was given, and completion notices it posts.
class ImageShelf : public OvRemoteImageSource {
public:
    struct Request {
        std::string url;
        bool permanent = false;
        int priority = 0;
        int subPriority = 0;
        bool operator==(const Request&) const = default;
    };
    // Returns null for an address not on the shelf.
    std::shared_ptr<const platform::Image> heldImageForURL(const std::string& url) override {
        auto found = held.find(url);
        return found == held.end() ? nullptr : found->second;
    }
    // Only writes the request down. No image arrives until the test calls complete(), which lets
    // it look at the view while the fetch is still pending.
    void queueImageFetch(const std::string& url, bool permanent, int priority,
                         int subPriority) override {
        requests.push_back({url, permanent, priority, subPriority});
    }
    // Must be the same object that complete() posts with, so that an observer registered for this
    // sender hears the notice.
    const void* notificationObject() const override { return this; }
    void complete(const std::string& url, std::shared_ptr<const platform::Image> image) {
        // The image goes on the shelf before the notice is posted, so a view that reacts by asking
        // heldImageForURL() finds it there. The notice's name is the address itself.
        held[url] = std::move(image);
        platform::NotificationCenter::defaultCenter().post(url, this);
    }
    // Filled by complete(), or directly by a test that wants an image to be there before the view
    // first draws.
    std::map<std::string, std::shared_ptr<const platform::Image>> held;
    std::vector<Request> requests;
};

// Writes a small theme package with four skins and makes it current before a test body runs. The
// tests look skins up by file name without the extension, such as "bar" for bar.otd.
class SkinnedViewTest : public themetest::ThemeTest {
protected:
    SkinnedViewTest() {
        // The plain images share these bytes, so tests tell them apart by their path in the theme
        // and not by their pixels.
        const std::string png = themetest::pngBytes(8, 8, 0x336699ff);
        writePackage(
            "probe",
            {{"master.otd", R"({"ink": "4a2a12"})"},
             {"images/on.png", png},
             {"images/tab.png", png},
             {"images/tab_down.png", png},
             {"images/button.png", png},
             {"images/placeholder.png", png},
             {"images/local.png", png},
             {"images/global_components/badge.png", themetest::pngBytes(30, 20, 0xff0000ff)},
             {"switchrow.otd", R"({"items": [
                 {"id": "background", "type": "image", "x": 0, "y": 0, "w": 400, "h": 200},
                 {"id": "switch", "type": "switch", "x": 100, "y": 80, "w": 40, "h": 24,
                  "depressedimage": "images/on.png"}]})"},
             {"bar.otd", R"({"items": [
                 {"id": "t1", "type": "tab", "x": 0, "y": 0, "w": 100, "h": 40,
                  "image": "images/tab.png", "depressedimage": "images/tab_down.png",
                  "href": "first.ouid"},
                 {"id": "t2", "type": "tab", "x": 100, "y": 0, "w": 100, "h": 40,
                  "image": "images/tab.png", "depressedimage": "images/tab_down.png"},
                 {"id": "b1", "type": "button", "x": 200, "y": 0, "w": 50, "h": 40,
                  "image": "images/button.png"},
                 {"type": "button", "x": 250, "y": 0, "w": 50, "h": 40}]})"},
             {"form.otd", R"({"items": [
                 {"id": "background", "type": "image", "x": 0, "y": 0, "w": 300, "h": 44},
                 {"id": "textinput", "type": "image", "x": 10, "y": 8, "w": 200, "h": 28,
                  "size": 14, "color": "ink"}]})"},
             {"picture.otd", R"({"items": [
                 {"id": "background", "type": "image", "x": 0, "y": 0, "w": 300, "h": 100},
                 {"id": "title", "type": "onelinetext", "x": 0, "y": 0, "w": 300, "h": 20},
                 {"id": "icon", "type": "image", "x": 10, "y": 10, "w": 40, "h": 40,
                  "themesrc": "images/placeholder.png"},
                 {"id": "photo", "type": "image", "x": 60, "y": 10, "w": 40, "h": 40,
                  "themesrc": "images/placeholder.png"}]})"}},
            "probe");
        // The theme has to be current before make() runs, because make() asks the theming
        // singleton for the skin by name.
        OvTheming::sharedInstance().setCurrentTheme(std::string("probe"));
        window = &host.makeWindow();
    }

    // Puts the view at the window's origin and draws it at once, so the canvas can be read as soon
    // as this returns. The frame is 400 by 200 whichever skin is used. The form is shared with the
    // caller, who sees the view's writes through its own pointer. Views stay in the window until
    // removed, so later ones lie over earlier ones.
    std::shared_ptr<OvSkinnedView> make(const char* skin, std::shared_ptr<Value> e,
                                        std::shared_ptr<Value> form = nullptr) {
        auto view = OvSkinnedView::initWithUIElement(
            std::move(e), OvTheming::sharedInstance().getSkinDescription(skin),
            Rect::make(0, 0, 400, 200), std::move(form), false);
        window->addSubview(view);
        view->displayIfNeeded();
        return view;
    }

    // Takes window coordinates. They equal the skin's item coordinates here, because the views sit
    // at the origin.
    void tap(platform::Point point) { host.tap(point); }

    platform::Window* window = nullptr;
};

TEST_F(SkinnedViewTest, FormFieldsGetTheirDefaults) {
    // One form model is shared by all five views, so the final comparison shows what each of them
    // added or left alone.
    auto form = std::make_shared<Value>(Value::dictionary());
    make("form", element(R"({"type": "form_textinput", "formid": "name"})"), form);
    make("switchrow", element(R"({"type": "form_switch", "formid": "sw"})"), form);
    // A given default wins over the switch's usual 0.
    make("switchrow", element(R"({"type": "form_switch", "formid": "given", "formdefault": 1})"),
         form);
    // Neither of the last two may add a key: this one has a formid but no form type, the next has
    // a form type but an empty formid.
    make("form", element(R"({"type": "plain", "formid": "other"})"), form);
    make("form", element(R"({"type": "form_textinput", "formid": ""})"), form);
    // Comparing the whole dictionary also proves that no stray key was added.
    EXPECT_EQ(*form, *platform::Json::parse(R"({"name": "", "sw": 0, "given": 1})"));
}

TEST_F(SkinnedViewTest, TypingUpdatesTheFormModelOnEveryKeystroke) {
    auto form = std::make_shared<Value>(Value::dictionary());
    auto view = make("form", element(R"({"type": "form_textinput", "formid": "email",
                                  "flags": "emailkeyboard"})"),
                     form);
    OvTextField* field = view->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "");
    // The field takes the place of the skin's "textinput" item, at that item's rectangle.
    EXPECT_EQ(field->frame(), Rect::make(10, 8, 200, 28));
    EXPECT_EQ(field->keyboardType, platform::KeyboardType::EmailAddress);
    EXPECT_FALSE(field->secureTextEntry);

    std::vector<std::string> notices;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers write to a local vector by reference, so they have to be removed before the
    // test ends.
    center.addObserver(this, "Ov_KeyboardWillAppear",
                       [&](const platform::Notification& n) { notices.push_back(n.name); });
    center.addObserver(this, "Ov_KeyboardWillDisappear",
                       [&](const platform::Notification& n) { notices.push_back(n.name); });
    // Starting to edit posts the first notice. Pressing return below ends editing and posts the
    // second.
    field->becomeFirstResponder();
    field->insertText("a");
    EXPECT_EQ((*form)["email"], Value("a"));
    // Text goes in at the end: "a" plus "b@c" gives "ab@c", and deleting one character backward
    // leaves "ab@". The model is read after each step, with no wait in between.
    field->insertText("b@c");
    EXPECT_EQ((*form)["email"], Value("ab@c"));
    field->deleteBackward();
    EXPECT_EQ((*form)["email"], Value("ab@"));
    field->pressReturn();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(notices,
              (std::vector<std::string>{"Ov_KeyboardWillAppear", "Ov_KeyboardWillDisappear"}));
    center.removeObserver(this);
}

TEST_F(SkinnedViewTest, APasswordIsNeverShownAgain) {
    // The model starts with a value, as if the user had typed one earlier.
    auto form = std::make_shared<Value>(*platform::Json::parse(R"({"pw": "hunter2"})"));
    auto view = make("form", element(R"({"type": "form_passwordinput", "formid": "pw"})"), form);
    ASSERT_NE(view->textField(), nullptr);
    EXPECT_EQ(view->textField()->text(), "");
    EXPECT_TRUE(view->textField()->secureTextEntry);
    // The stored value is emptied along with the field, so the model matches what is shown.
    EXPECT_EQ((*form)["pw"], Value(""));
}

TEST_F(SkinnedViewTest, ASwitchTogglesWithinTwelvePointsOfItsItem) {
    auto form = std::make_shared<Value>(Value::dictionary());
    auto view = make("switchrow",
                     element(R"({"type": "form_switch", "formid": "sw", "formdefault": 1})"), form);
    // The on state is kept as the switch item's id in depressedButton(). The skin gives the switch
    // only a depressed image, and the background names no image, so "images/on.png" is the one
    // image drawn.
    EXPECT_EQ(view->depressedButton(), "switch");
    EXPECT_EQ(drawnImages(*view), std::vector<std::string>{"images/on.png"});

    // The switch item is (100, 80, 40, 24).
    tap({100 - 12, 80 - 12});
    // The tap at (88, 68) lies exactly 12 points out on both axes, and that edge still counts as a
    // hit, so the switch goes from on to off.
    EXPECT_EQ(view->depressedButton(), std::nullopt);
    EXPECT_EQ((*form)["sw"], Value(0));
    // The item ends at (140, 104), which puts the outer limit at (152, 116). This point, (151.9,
    // 115.9), is just inside it.
    tap({140 + 11.9, 104 + 11.9});
    EXPECT_EQ(view->depressedButton(), "switch");
    EXPECT_EQ((*form)["sw"], Value(1));
    // Lets the clock run so the view redraws before its canvas is read.
    host.advance(0.01);
    EXPECT_EQ(drawnImages(*view), std::vector<std::string>{"images/on.png"});
    // Each of these two points is out of range on one axis only: (87, 92) is 13 points to the left
    // but level with the item, and (120, 117) is 13 points below but within its width.
    tap({100 - 13, 92});
    tap({120, 104 + 13});
    EXPECT_EQ((*form)["sw"], Value(1));
}

TEST_F(SkinnedViewTest, TabsAndButtonsPostLinksOrCallTheDelegate) {
    std::vector<Value> links;
    // The handler fills a local vector, so the observer is removed at the end of the test.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "tablelink", [&](const platform::Notification& n) { links.push_back(n.userInfo); });
    RecordingDelegate delegate;
    // A string under an item's id is that item's link. For t1 it takes precedence over the
    // "first.ouid" in the skin.
    auto linked = make("bar", element(R"({"t1": "news.ouid", "b1": "more.ouid"})"));
    linked->setDelegate(&delegate);
    // x = 50 falls in t1, which spans 0 to 100, and x = 225 below falls in b1, which spans 200 to
    // 250.
    tap({50, 20});
    tap({225, 20});
    EXPECT_TRUE(delegate.presses.empty());
    ASSERT_EQ(links.size(), 2u);
    // A tab's link carries "nostackpush" and a button's does not. The rectangle is that of the
    // whole view, not of the item tapped.
    EXPECT_EQ(links[0], *platform::Json::parse(R"({"url": "news.ouid", "nostackpush": 1,
                                                   "rect": "{{0, 0}, {400, 200}}"})"));
    EXPECT_EQ(links[1], *platform::Json::parse(R"({"url": "more.ouid",
                                                   "rect": "{{0, 0}, {400, 200}}"})"));
    // Following a link leaves no tab marked as pressed.
    EXPECT_EQ(linked->depressedButton(), std::nullopt);
    // The next view is tapped at the same points, so this one leaves the window first.
    linked->removeFromSuperview();

    // A number is not a link, so the tap on t1 goes to the delegate, with the href from the skin.
    // b1 has neither a value nor an href and is reported with no link.
    auto plain = make("bar", element(R"({"t1": 3})"));
    plain->setDelegate(&delegate);
    tap({50, 20});
    tap({225, 20});
    tap({275, 20}); // no id: swallowed
    EXPECT_EQ(delegate.presses,
              (std::vector<Press>{{"t1", "tab", "first.ouid"}, {"b1", "button", std::nullopt}}));
    // The tab stays pressed although b1 was tapped after it.
    EXPECT_EQ(plain->depressedButton(), "t1");
    EXPECT_EQ(links.size(), 2u);
    host.advance(0.01);
    // t1 is the skin's first item, so its image is drawn first.
    EXPECT_EQ(drawnImages(*plain).front(), "images/tab_down.png");
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(SkinnedViewTest, BadgesAddUpOnTheIconUnlessTheSettingSaysNo) {
    auto& application = platform::Application::shared();
    // Starts at a number the badges cannot add up to, so an untouched icon can be told from one
    // that was written.
    application.applicationIconBadgeNumber = 9;
    auto view = make("bar", element(R"({"t1": "3", "t2": 2})"));
    EXPECT_EQ(application.applicationIconBadgeNumber, 9); // badges are off
    EXPECT_EQ(drawnTexts(*view), std::vector<std::string>{});

    // The flag is changed after the first drawing, so the view has to be marked and drawn again
    // before the badges can show.
    view->set_badgesEnabled(true);
    view->setNeedsDisplay();
    view->displayIfNeeded();
    // The string "3" and the number 2 both count, giving 5. The sum replaces the old 9 and is not
    // added to it.
    EXPECT_EQ(application.applicationIconBadgeNumber, 5);
    EXPECT_EQ(drawnTexts(*view), (std::vector<std::string>{"3", "2"}));

    application.applicationIconBadgeNumber = 9;
    OvPrivateSession::sharedInstance().activateOstranaSetting(7, std::string("YES"));
    view->setNeedsDisplay();
    view->displayIfNeeded();
    // With the setting on, the icon keeps its 9 while the badges themselves are still drawn.
    EXPECT_EQ(application.applicationIconBadgeNumber, 9);
    EXPECT_EQ(drawnTexts(*view), (std::vector<std::string>{"3", "2"}));
}

TEST_F(SkinnedViewTest, ActivationListsApplyOnlyWellFormedPartsForSetTokens) {
    // Makes "on" and "gone" the set tokens. "off" is left out, so parts that depend on it must
    // have no effect. This has to come before the view is made.
    OvDataStore::sharedInstance().setImageActivationList(Value::Array{"on", "gone"});
    auto view = make("picture", element(R"({
        "icon": "theme://images/placeholder.png",
        "activate": "on->icon@theme://images/local.png|bad part|off->photo@theme://images/local.png",
        "deactivate": "gone->title|off->photo|gone->disc",
        "href": "somewhere.ouid", "yesnoconfirm": "Sure?", "title": "Hidden"})"));
    // Of the three parts only the first applies: "bad part" has no arrow, and the third hangs on
    // "off".
    EXPECT_EQ(view->uiActivations(),
              (std::map<std::string, std::string>{{"icon", "theme://images/local.png"}}));
    // "disc" is recorded although the skin has no item of that id. "off->photo" is dropped for its
    // token.
    EXPECT_EQ(view->uiDeactivations(), (std::set<std::string>{"title", "disc"}));
    EXPECT_FALSE(view->uiElement()->contains("href"));
    EXPECT_FALSE(view->uiElement()->contains("yesnoconfirm"));
    // The title has a text, but its item was deactivated.
    EXPECT_EQ(drawnTexts(*view), std::vector<std::string>{});
    // The photo has no value: its placeholder.
    EXPECT_EQ(drawnImages(*view),
              (std::vector<std::string>{"images/local.png", "images/placeholder.png"}));
}

TEST_F(SkinnedViewTest, ReplacementTextsComeFromTheDataStore) {
    // Stored under the name that the element's "replace" entry refers to, before the view is made.
    OvDataStore::sharedInstance().setText("Hello again", "greeting");
    auto view =
        make("picture", element(R"({"title": "Hello", "replace": "greeting->title|nothing"})"));
    // The stored text takes the place of the element's own "Hello". The second part, "nothing",
    // has no arrow and changes nothing.
    EXPECT_EQ(drawnTexts(*view), (std::vector<std::string>{"Hello again"}));
}

TEST_F(SkinnedViewTest, RemoteImagesShowThePlaceholderUntilFetched) {
    ImageShelf shelf;
    OvRemoteImageSource::install(&shelf);
    RecordingDelegate delegate;
    // Built by hand rather than with make(), because this view needs another frame, a true last
    // argument, and its delegate set before the first drawing.
    auto view = OvSkinnedView::initWithUIElement(
        element(R"({"type": "banner", "icon": "https://images.example/a.png", "photo": "blank",
                    "impression": [1, "key-1", 2, 3, 4]})"),
        OvTheming::sharedInstance().getSkinDescription("picture"), Rect::make(0, 0, 300, 100),
        nullptr, true);
    view->setDelegate(&delegate);
    window->addSubview(view);
    view->displayIfNeeded();
    // Only the icon is asked for. "blank" leads to no request.
    EXPECT_EQ(shelf.requests,
              (std::vector<ImageShelf::Request>{{"https://images.example/a.png", true, 400, 2}}));
    // The placeholder for the one being fetched; nothing at all for "blank".
    EXPECT_EQ(drawnImages(*view), (std::vector<std::string>{"images/placeholder.png"}));

    shelf.complete("https://images.example/a.png",
                   OvTheming::sharedInstance().getImageFromPath("images/local.png"));
    // The completion notice leads to a redraw, which the clock has to reach before the canvas is
    // read.
    host.advance(0.01);
    EXPECT_EQ(drawnImages(*view), (std::vector<std::string>{"images/local.png"}));
    EXPECT_EQ(delegate.rowsReady, 1);
    // The key is the second entry of the "impression" list. It is the first one the data store
    // holds, hence index 0.
    EXPECT_EQ(OvDataStore::sharedInstance().impressionDataIndex(Value("key-1")), 0);
    // Drawing again used the held image and did not ask for it a second time.
    EXPECT_EQ(shelf.requests.size(), 1u);
}

TEST_F(SkinnedViewTest, ALiteBannerWithAHeightFillsTheView) {
    ImageShelf shelf;
    OvRemoteImageSource::install(&shelf);
    // Shelved before the views exist, so both can draw it the first time without a fetch.
    shelf.held["https://images.example/b.png"] =
        OvTheming::sharedInstance().getImageFromPath("images/local.png");
    auto with = make("picture", element(R"({"type": "lite_banner", "height": 200,
                                             "icon": "https://images.example/b.png"})"));
    auto without = make("picture", element(R"({"type": "lite_banner",
                                                "icon": "https://images.example/b.png"})"));
    // Finds the remote image's frame by the name of the image, since the photo's placeholder may
    // be drawn too. An empty rectangle means it was not drawn, and that matches neither expected
    // frame.
    auto frameOf = [](OvSkinnedView& view) {
        for (const auto& piece : view.canvas().subviews())
            if (auto* image = dynamic_cast<platform::ImageView*>(piece.get());
                image && image->image()->name() == "images/local.png")
                return image->frame();
        return Rect{};
    };
    // With a height in the element the icon covers the view's full 400 by 200. Without one it
    // keeps the skin's rectangle, (10, 10, 40, 40).
    EXPECT_EQ(frameOf(*with), Rect::make(0, 0, 400, 200));
    EXPECT_EQ(frameOf(*without), Rect::make(10, 10, 40, 40));
    EXPECT_TRUE(shelf.requests.empty());
}

TEST_F(SkinnedViewTest, WithoutAFetchManagerRemoteImagesShowTheirPlaceholder) {
    // No image source is installed in this test. The two addresses use different schemes, and both
    // items fall back to the skin's "themesrc" image.
    auto view = make("picture", element(R"({"icon": "https://images.example/a.png",
                                            "photo": "ostrana-uiwebview://video.example/x"})"));
    EXPECT_EQ(drawnImages(*view),
              (std::vector<std::string>{"images/placeholder.png", "images/placeholder.png"}));
}

TEST_F(SkinnedViewTest, AViewWithoutASkinDrawsNothingAndPassesTouchesOn) {
    // A null skin is allowed: the canvas still exists but stays empty, and the view's fitting size
    // is zero.
    auto view = OvSkinnedView::initWithUIElement(element(R"({"t1": "x"})"), nullptr,
                                                 Rect::make(0, 0, 400, 200), nullptr, false);
    window->addSubview(view);
    view->displayIfNeeded();
    EXPECT_TRUE(view->canvas().subviews().empty());
    EXPECT_EQ(view->sizeThatFits(), (platform::Size{0, 0}));
    tap({50, 20});
}

TEST_F(SkinnedViewTest, ACellHostsOneSkinnedViewAndHighlightsLinkedRowsOnPhones) {
    // Set before the cell is made, since the same kind of row is treated differently on a phone
    // and on a tablet.
    platform::Screen::setMain(platform::Screen::phone());
    RecordingDelegate delegate;
    auto cell = OvSkinnedTableViewCell::initWithUIElement(
        element(R"({"type": "picture", "href": "x.ouid", "title": "Row"})"),
        OvTheming::sharedInstance().getSkinDescription("picture"), "picture", nullptr, false,
        &delegate, Rect::make(0, 0, 300, 100));
    OvSkinnedView* view = cell->skinnedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tag, 3001);
    // The cell hands the delegate it was given on to the view inside it.
    EXPECT_EQ(view->delegate(), &delegate);
    EXPECT_TRUE(view->shouldHighlightOnTouch());
    cell->setIndexPath(OvTableIndexPath{1, 4});
    EXPECT_EQ(cell->indexPath(), (OvTableIndexPath{1, 4}));
    cell->setSelected(true, false);
    EXPECT_TRUE(view->highlighted());
    // The highlight is a translucent view on top of the canvas, so it is the last subview.
    // Deselecting takes it away again.
    EXPECT_EQ(view->subviews().back()->alpha(), 0.4);
    cell->setSelected(false, false);
    EXPECT_EQ(view->subviews().size(), 1u); // the canvas alone
    // The height of the frame the cell was made with.
    EXPECT_EQ(cell->determineHeightForRow(), 100);

    platform::Screen::setMain(platform::Screen::tablet());
    auto tabletCell = OvSkinnedTableViewCell::initWithUIElement(
        element(R"({"href": "x.ouid"})"), nullptr, "picture", nullptr, false, nullptr);
    // This row has a link as well, but on a tablet it is not highlighted when touched.
    EXPECT_FALSE(tabletCell->skinnedView()->shouldHighlightOnTouch());
}

} // namespace

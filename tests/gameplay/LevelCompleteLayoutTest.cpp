// The level-complete view as the player sees it, in every layout: its buttons on its card
// or its bars, apart from each other and from the shop below, their titles fitting, and the
// results written on the card.

#include "ResultsStage.h"
#include "support/ShownViews.h"

#include "gameplay/LevelHints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchScript.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace {

using platform::Rect;

struct CompleteCase {
    const char* name;
    platform::Screen screen;
    /// Level 1 won, or reward level 97 left alone until its countdown ends ("Failed!").
    int level;
};

// The card behind the results: the board picture at the top of the panel.
const platform::ImageView* cardOf(const LevelCompleteView& view) {
    for (const auto& child : view.panel()->subviews())
        if (auto* image = dynamic_cast<const platform::ImageView*>(child.get()))
            if (image->image() && (image->image()->name().rfind("CompletePopup", 0) == 0 ||
                                   image->image()->name().rfind("Popup", 0) == 0))
                return image;
    return nullptr;
}

class CompleteLayout : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CompleteLayout, ButtonsLieOnTheCardOrItsBarsApartFromEachOtherAndFromTheShop) {
    const auto& c = GetParam();
    WinStage level(c.level, c.screen);
    if (c.level == 1) {
        ASSERT_TRUE(level.screen->achievementBar()) << "level 1 opens with its achievement bar";
        level.land();
    } else {
        for (int i = 0; i < 60 * 25 && !level.screen->progress().levelCompleteReached; ++i)
            level.ticks(1);
        ASSERT_TRUE(level.screen->progress().levelCompleteReached);
    }
    level.host.advance(2.5); // in place, the stars filled
    const LevelCompleteView& view = level.screen->resultsView();
    // Both levels start with a hint, never touched here: it goes with the play, and so does
    // the achievement bar, won here before it slides out by itself.
    EXPECT_EQ(level.screen->levelHints().instLabel(), nullptr);
    EXPECT_EQ(level.screen->levelHints().arrow(), nullptr);
    EXPECT_EQ(level.screen->achievementBar(), nullptr);
    bool pad = level.screen->deviceLayout() == DeviceLayout::Tablet;
    Rect window = level.host.window().bounds();

    const platform::ImageView* card = cardOf(view);
    ASSERT_TRUE(card);
    auto cardRect = onscreen::shownRect(*card);
    ASSERT_TRUE(cardRect);
    EXPECT_NEAR(cardRect->midX(), window.midX(), 1.0) << "the card is centred on the screen";
    // The card's wooden frame takes about a sixteenth of its shorter side.
    double frame = std::min(cardRect->width(), cardRect->height()) * 0.06;
    Rect inner = cardRect->insetBy(frame, frame);

    // The results' buttons: on the card on the tablet, on the three bars on phones.
    std::vector<const platform::Button*> buttons;
    std::vector<const platform::View*> holders;
    if (pad)
        holders.push_back(view.panel());
    else
        for (int i = 0; i < 3; ++i)
            holders.push_back(view.buttonBar(i));
    // The shop's list, whether or not any of it shows yet.
    std::function<const platform::ScrollView*(const platform::View&)> listIn =
        [&](const platform::View& v) -> const platform::ScrollView* {
        if (auto* list = dynamic_cast<const platform::ScrollView*>(&v))
            return list;
        for (const auto& child : v.subviews())
            if (auto* list = listIn(*child))
                return list;
        return nullptr;
    };
    const platform::ScrollView* shop = listIn(*view.panel());
    ASSERT_TRUE(shop) << "the shop's list lies in the panel";
    for (const platform::View* holder : holders)
        onscreen::forEachShown(*holder, [&](const platform::View& v) {
            if (auto* button = dynamic_cast<const platform::Button*>(&v);
                button && !onscreen::isUnder(v, *shop))
                buttons.push_back(button);
        });
    ASSERT_EQ(buttons.size(), pad ? 6u : 5u);

    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const platform::Button& button = *buttons[i];
        auto rect = *onscreen::shownRect(button);
        EXPECT_TRUE(onscreen::titleFits(button)) << onscreen::describe(button);
        EXPECT_EQ(rect, button.convertRectTo(button.bounds(), nullptr))
            << onscreen::describe(button) << " is cut";
        EXPECT_TRUE(window.contains(rect)) << onscreen::describe(button);
        if (pad)
            EXPECT_TRUE(inner.contains(rect)) << onscreen::describe(button) << " leaves the card";
        else
            EXPECT_TRUE(onscreen::shownRect(*button.superview())->contains(rect))
                << onscreen::describe(button) << " leaves its bar";
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(rect.intersects(*onscreen::shownRect(*buttons[j])))
                << onscreen::describe(button) << " and " << onscreen::describe(*buttons[j]);
    }

    // Nothing of the shop that shows lies under a button: no row, no heading.
    onscreen::forEachShown(*view.panel(), [&](const platform::View& v) {
        auto* label = dynamic_cast<const platform::Label*>(&v);
        bool item = dynamic_cast<const platform::Button*>(&v) || (label && !label->text.empty());
        if (!item || std::find(buttons.begin(), buttons.end(), &v) != buttons.end() ||
            (v.superview() && dynamic_cast<const platform::Button*>(v.superview())))
            return;
        auto rect = onscreen::shownRect(v);
        if (!rect || rect->minY() < cardRect->maxY() - 1)
            return; // the card's own texts
        for (const platform::Button* button : buttons)
            EXPECT_FALSE(rect->intersects(*onscreen::shownRect(*button)))
                << onscreen::describe(v) << " lies under " << onscreen::describe(*button);
    });

    // The results are written on the card.
    std::vector<const platform::Label*> texts = {view.levelLabel()};
    if (c.level == 1)
        texts.push_back(view.shellsLabel());
    else
        texts.insert(texts.end(), {view.collectedLabel(), view.paidLabel()});
    for (const platform::Label* label : texts) {
        ASSERT_TRUE(label && onscreen::shownRect(*label));
        EXPECT_TRUE(cardRect->contains(onscreen::textRect(*label))) << onscreen::describe(*label);
    }
    auto praise = onscreen::shownRect(*view.praiseImage());
    ASSERT_TRUE(praise);
    EXPECT_TRUE(cardRect->contains(*praise)) << view.results().praise;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CompleteLayout,
    ::testing::Values(CompleteCase{"tablet", platform::Screen::tablet(), 1},
                      CompleteCase{"phone", platform::Screen::phone(), 1},
                      CompleteCase{"tallphone", platform::Screen::tallPhone(), 1},
                      CompleteCase{"tablet_reward", platform::Screen::tablet(), 97},
                      CompleteCase{"phone_reward", platform::Screen::phone(), 97},
                      CompleteCase{"tallphone_reward", platform::Screen::tallPhone(), 97}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether a picture or a painted board inside `view` (itself included), as far as `clip`
// shows it, lies over any part of `area` (window points).
bool aPictureOver(const platform::View& view, const Rect& clip, const Rect& area) {
    if (view.isHidden() || view.alpha() <= 0.01)
        return false;
    if (dynamic_cast<const platform::ImageView*>(&view) || view.backgroundColor().alpha >= 0.5) {
        Rect r = view.convertRectTo(view.bounds(), nullptr);
        Rect shown = Rect::make(std::max(r.minX(), clip.minX()), std::max(r.minY(), clip.minY()),
                                std::min(r.maxX(), clip.maxX()) - std::max(r.minX(), clip.minX()),
                                std::min(r.maxY(), clip.maxY()) - std::max(r.minY(), clip.minY()));
        if (shown.width() > 0 && shown.height() > 0 && shown.intersects(area))
            return true;
    }
    for (const auto& child : view.subviews())
        if (aPictureOver(*child, clip, area))
            return true;
    return false;
}

class CompleteScrolled : public ::testing::TestWithParam<CompleteCase> {};

// The phones' results scroll up to the shop over the level's own "Level 1" at the top left:
// at every offset the label reads whole, or is gone while the panel's pictures lie over it.
TEST_P(CompleteScrolled, TheLevelLabelShowsWholeOrNotAtAll) {
    WinStage level(1, GetParam().screen);
    level.land();
    level.host.advance(2.5);
    platform::ScrollView* scroll = level.screen->resultsView().panelScroll();
    ASSERT_NE(scroll, nullptr);
    std::vector<const platform::View*> labels;
    for (const char* outlet : {"levelLbl", "levelSlbl"}) {
        const platform::View* label =
            platform::TouchScript::findOutlet(level.host.window(), outlet);
        ASSERT_NE(label, nullptr) << outlet;
        labels.push_back(label);
    }
    ASSERT_FALSE(labels[0]->isHidden()) << "the label shows beside the results at first";
    double bottom = std::max(0.0, scroll->contentSize().height - scroll->bounds().height());
    int hiddenAt = 0;
    for (double y = 0; y <= bottom; y += 8) {
        scroll->setContentOffset({0, y}, false);
        Rect clip = scroll->convertRectTo(scroll->bounds(), nullptr);
        for (const platform::View* label : labels) {
            if (label->isHidden()) {
                ++hiddenAt;
                continue;
            }
            Rect area = label->convertRectTo(label->bounds(), nullptr);
            EXPECT_FALSE(aPictureOver(*scroll, clip, area))
                << "the results' panel cuts " << onscreen::describe(*label) << " at offset " << y;
        }
    }
    // On the phone the shop's board reaches the label; on the tall phone the centred panel
    // passes beside it.
    if (std::string_view(GetParam().name) == "phone")
        EXPECT_GT(hiddenAt, 0) << "the shop's board never reached the label";
    scroll->setContentOffset({0, 0}, false);
    EXPECT_FALSE(labels[0]->isHidden()) << "back at the top, the label shows again";
}

INSTANTIATE_TEST_SUITE_P(Phones, CompleteScrolled,
                         ::testing::Values(CompleteCase{"phone", platform::Screen::phone(), 1},
                                           CompleteCase{"tallphone", platform::Screen::tallPhone(),
                                                        1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The level-complete view as the player sees it, in every layout: its buttons on its card
// or its bars, apart from each other and from the shop below, their titles fitting, and the
// results written on the card.

#include "ResultsStage.h"
#include "support/DrawnAlone.h"
#include "support/ShownViews.h"

#include "gameplay/LevelHints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchScript.h"
#include "shop/EmbeddedStore.h"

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

// Brings the results up: level 1 landed, or reward level 97 left alone until its countdown
// ends; then their count-up, until they stand in place with the stars filled. False when
// the results never came.
bool showResults(WinStage& level, int number) {
    if (number == 1) {
        level.land();
    } else {
        for (int i = 0; i < 60 * 25 && !level.screen->progress().levelCompleteReached; ++i)
            level.ticks(1);
        if (!level.screen->progress().levelCompleteReached)
            return false;
    }
    level.host.advance(2.5);
    return true;
}

class CompleteLayout : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CompleteLayout, ButtonsLieOnTheCardOrItsBarsApartFromEachOtherAndFromTheShop) {
    const auto& c = GetParam();
    WinStage level(c.level, c.screen);
    if (c.level == 1) {
        ASSERT_TRUE(level.screen->achievementBar()) << "level 1 opens with its achievement bar";
    }
    ASSERT_TRUE(showResults(level, c.level));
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

// On the phones the results scroll through 1100 points after a normal level and 1400 after a
// reward level. Scrolled to the end of a normal level's, the shop's last row, the movie,
// stands whole between the window's top and the bar of Home and Levels.
class PhoneResultsLength : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(PhoneResultsLength, TheResultsScrollToTheShopsLastRowWholeAboveTheBar) {
    const auto& c = GetParam();
    WinStage level(c.level, c.screen);
    ASSERT_TRUE(showResults(level, c.level));
    platform::ScrollView* scroll = level.screen->resultsView().panelScroll();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->contentSize(), (platform::Size{260, c.level == 1 ? 1100.0 : 1400.0}));
    if (c.level != 1)
        return;
    scroll->setContentOffset({0, scroll->contentSize().height - scroll->bounds().height()}, false);
    const auto& movie = level.screen->embeddedStore().storeRows().row(StoreItem::Movie);
    ASSERT_TRUE(movie.button && movie.description);
    Rect row = movie.button->convertRectTo(movie.button->bounds(), nullptr);
    const platform::View* parts[] = {movie.description.get(), movie.state.get(), movie.count.get(),
                                     movie.price.get()};
    for (const platform::View* part : parts)
        if (part && !part->isHidden())
            row = row.unionWith(part->convertRectTo(part->bounds(), nullptr));
    const platform::View* bar = level.screen->resultsView().buttonBar(0);
    ASSERT_TRUE(bar);
    double barTop = bar->convertRectTo(bar->bounds(), nullptr).minY();
    EXPECT_GE(row.minY(), scroll->convertRectTo(scroll->bounds(), nullptr).minY());
    EXPECT_GE(row.minY(), 0);
    EXPECT_LE(row.maxY(), barTop) << "the movie's row runs under the bar";
}

INSTANTIATE_TEST_SUITE_P(
    Phones, PhoneResultsLength,
    ::testing::Values(CompleteCase{"phone", platform::Screen::phone(), 1},
                      CompleteCase{"tallphone", platform::Screen::tallPhone(), 1},
                      CompleteCase{"phone_reward", platform::Screen::phone(), 97},
                      CompleteCase{"tallphone_reward", platform::Screen::tallPhone(), 97}),
    [](const auto& info) { return std::string(info.param.name); });

// What the results draw over the level: the view with its card and shop, and the phones'
// bars where they stand on the screen. Not the tablet's dimming backdrop: the level shows
// through it, so a thing half under the card and half under the dimming reads as cut.
onscreen::Drawn resultsDrawn(WinStage& level, onscreen::AloneDrawer& drawer) {
    const LevelCompleteView& view = level.screen->resultsView();
    onscreen::Drawn drawn = drawer.draw(*view.view());
    for (int i = 0; i < 3; ++i)
        if (const platform::View* bar = view.buttonBar(i);
            bar && bar->superview() && !onscreen::isUnder(*bar, *view.view()))
            drawn.add(drawer.draw(*bar));
    return drawn;
}

class CompleteOverTheLevel : public ::testing::TestWithParam<CompleteCase> {};

// The level's own things along its top edge (its "Level 1", retry and pause, the star slots,
// a reward level's countdown) with the results over them: on the phones the results' shop
// scrolls up over them, on the tablet the card comes to rest across retry and pause and its
// panel slides up over the dimmed level. Wherever the results stand, each of them reads
// whole, or lies wholly under the results, or is gone; never cut by the panel's edge. The
// tablet's retry and pause are the exception: the results dim the level as a pop-up does, and
// they stay under the card, dimmed, as controls under a pop-up do.
TEST_P(CompleteOverTheLevel, TheLevelsOwnThingsShowWholeOrNotAtAll) {
    const auto& c = GetParam();
    WinStage level(c.level, c.screen);
    ASSERT_TRUE(showResults(level, c.level));
    platform::Window& window = level.host.window();
    bool tablet = level.screen->deviceLayout() == DeviceLayout::Tablet;
    auto underTheCard = [&](const platform::View& thing) {
        return tablet &&
               (&thing == level.screen->retryButton() || &thing == level.screen->pauseButton());
    };
    // Everything of the screen's buttons and labels view: what shows now, and what is gone
    // while the results show (the power-ups).
    std::vector<const platform::View*> things;
    std::vector<bool> shownAtFirst;
    double bottom = 0;
    for (const auto& child : level.screen->hudView()->subviews()) {
        things.push_back(child.get());
        shownAtFirst.push_back(onscreen::shownRect(*child).has_value());
        if (shownAtFirst.back())
            bottom = std::max(bottom, child->convertRectTo(child->bounds(), nullptr).maxY());
    }
    const platform::View* label = platform::TouchScript::findOutlet(window, "levelLbl");
    ASSERT_TRUE(label && onscreen::shownRect(*label)) << "the label shows beside the results";
    std::size_t slots = 0;
    for (const platform::View* thing : things)
        slots += dynamic_cast<const platform::ImageView*>(thing) ? 1 : 0;
    EXPECT_EQ(slots, c.level == 1 ? 6u : 0u) << "three star slots, each a grey star and a star";
    if (c.level != 1) {
        ASSERT_NE(level.screen->rewardTimeLabel(), nullptr) << "the countdown stays";
    }

    // Each thing that shows, at one place of the results: how much of it they cover. `reached`
    // counts the things they cover or that are gone under them (the results draw over where
    // they stand).
    int reached = 0;
    onscreen::AloneDrawer drawer(window, 2, bottom);
    auto judge = [&](const std::string& where) {
        onscreen::Drawn results = resultsDrawn(level, drawer);
        for (std::size_t i = 0; i < things.size(); ++i) {
            const platform::View& thing = *things[i];
            auto shown = onscreen::shownRect(thing);
            if (underTheCard(thing)) {
                EXPECT_TRUE(shown)
                    << onscreen::describe(thing) << " stays under the results " << where;
            }
            if (!shown) {
                bool goneUnder = false;
                results.forEachPixelIn(thing.convertRectTo(thing.bounds(), nullptr),
                                       [&](int x, int y) { goneUnder |= results.covers(x, y); });
                reached += goneUnder ? 1 : 0;
                continue;
            }
            onscreen::Drawn own = drawer.draw(thing);
            int inked = 0, under = 0;
            own.forEachPixelIn(*shown, [&](int x, int y) {
                if (own.inks(x, y)) {
                    ++inked;
                    under += results.covers(x, y) ? 1 : 0;
                }
            });
            EXPECT_GT(inked, 0) << onscreen::describe(thing) << " shows but draws nothing";
            EXPECT_TRUE(under == 0 || under == inked || underTheCard(thing))
                << onscreen::describe(thing) << " is cut by the results' edge " << where << ": "
                << under << " of its " << inked << " pixels lie under them";
            reached += under > 0 ? 1 : 0;
        }
    };

    if (level.screen->deviceLayout() != DeviceLayout::Tablet) {
        platform::ScrollView* scroll = level.screen->resultsView().panelScroll();
        ASSERT_NE(scroll, nullptr);
        double end = std::max(0.0, scroll->contentSize().height - scroll->bounds().height());
        for (double y = 0; y <= end; y += 8) {
            scroll->setContentOffset({0, y}, false);
            judge("at offset " + std::to_string(static_cast<int>(y)));
        }
        scroll->setContentOffset({0, 0}, false);
    } else {
        platform::Button* slide = level.screen->embeddedStore().upDownButton();
        ASSERT_TRUE(slide && !slide->isHidden());
        judge("with the panel down");
        for (const char* where : {"with the panel slid up", "with the panel down again"}) {
            level.host.tap(testsupport::TestHost::centerInWindow(*slide));
            level.host.advance(1.0);
            judge(where);
        }
    }
    EXPECT_GT(reached, 0) << "the results never reached the level's top edge";
    for (std::size_t i = 0; i < things.size(); ++i)
        EXPECT_EQ(onscreen::shownRect(*things[i]).has_value(), shownAtFirst[i])
            << onscreen::describe(*things[i]) << ": back where they started, the results leave it "
            << (shownAtFirst[i] ? "shown" : "gone") << " as at first";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CompleteOverTheLevel,
    ::testing::Values(CompleteCase{"tablet", platform::Screen::tablet(), 1},
                      CompleteCase{"phone", platform::Screen::phone(), 1},
                      CompleteCase{"tallphone", platform::Screen::tallPhone(), 1},
                      CompleteCase{"tablet_reward", platform::Screen::tablet(), 97},
                      CompleteCase{"phone_reward", platform::Screen::phone(), 97},
                      CompleteCase{"tallphone_reward", platform::Screen::tallPhone(), 97}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

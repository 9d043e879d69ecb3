/*
 * Builds the page of level buttons for the current pack, decides which are locked and passes taps
 * on to the game. createLevelSelectView() reads the pack from the navigation state, lets one of
 * two builders fill the scroll view, then sets the star total and asks for the levels' labels
 * ahead. The query methods keep no list of their own: they search the scroll view's children, so
 * the order in which the builders add views matters. Saved stars are counted in halves, with −1
 * for a level never completed. levelHomeBtnTapped() takes the page down and belongs between two
 * builds.
 */
#include "menus/LevelSelect.h"

#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "gameplay/GamePlayViewController.h"
#include "menus/HalfStarLabel.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"

#include <cstdio>

using platform::Button;
using platform::Color;
using platform::Font;
using platform::Image;
using platform::ImageView;
using platform::Label;
using platform::Rect;

namespace {

// The index after the four normal packs, 0 to 3.
constexpr int kRewardPack = 4;
// In whole stars: 24 levels with three stars each.
constexpr int kAllStars = 72;

// `pattern` must take exactly one int, and text beyond 63 characters is cut off. The callers pass
// "%.2d", which pads to two digits: 7 gives "07".
std::string format(const char* pattern, int value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void playLevelSelectClick() {
    if (auto& audio = sharedServices().audioPlayer)
        audio->playAudioWithID(SoundId::Click);
}

struct PackLook {
    const char* button;
    const char* lock;
    Color number;
};

// Packs without a case of their own, pack 0 among them, get the first pack's look. `number` is the
// colour of the level number drawn over the button.
PackLook packLook(int pack, bool pad) {
    const Color brown = Color::fromRGB255(93, 20, 0);
    const Color blue = Color::fromRGB255(6, 67, 86);
    const Color green = Color::fromRGB255(51, 63, 3);
    switch (pack) {
    case 1:
        return pad ? PackLook{"2nd Level Button@2x.png", "2nd Level Button lock @2x.png", blue}
                   : PackLook{"2nd Level Button.png", "2nd Level Button lock .png", blue};
    case 2:
        return pad ? PackLook{"3rd Level Button @2x.png", "3rd Level Button lock @2x.png", green}
                   : PackLook{"3rd Level Button .png", "3rd Level Button lock .png", green};
    case 3:
        return pad ? PackLook{"2nd Level Button@2x.png", "2nd Level Button lock @2x.png", green}
                   : PackLook{"2nd Level Button.png", "2nd Level Button lock .png", blue};
    default:
        return pad ? PackLook{"1st Level Button@2x.png", "1st Level Button lock@2x.png", brown}
                   : PackLook{"1st Level Button.png", "1st Level Button lock.png", brown};
    }
}

// The backdrop of a pack's level select (the reward pack's is the first pack's); null for no
// pack.
const char* levelSelectBackground(int pack, DeviceLayout layout) {
    if (pack < 0 || pack > kRewardPack)
        return nullptr;
    // Keeps the index inside the four-entry tables below: 4 becomes 0, and 0 to 3 stay as they
    // are.
    int art = pack == kRewardPack ? 0 : pack;
    static const char* tablet[] = {"LevelScreenPack1~ipad.png", "LevelScreenPack2~ipad.png",
                                   "LevelScreenPack3~ipad.png", "LevelScreenPack4~ipad.png"};
    static const char* phone[] = {"LevelScreenPack1~iphone.png", "LevelScreenPack2~iphone.png",
                                  "LevelScreenPack3~iphone.png", "LevelScreenPack4~iphone.png"};
    static const char* tall[] = {"LevelSelectpack1Iphone5.png", "LevelSelectpack2Iphone5.png",
                                 "LevelSelectpack3Iphone5.png", "LevelSelectpack4Iphone5.png"};
    return layout == DeviceLayout::Tablet  ? tablet[art]
           : layout == DeviceLayout::Phone ? phone[art]
                                           : tall[art];
}

// stars() reads a slot back from the start of these names, "Level Star" or "StarHalf", so a
// renamed picture needs a change there too.
const char* starImage(LevelSelect::Slot slot, bool pad) {
    switch (slot) {
    case LevelSelect::Slot::Full:
        return pad ? "Level Star@2x.png" : "Level Star.png";
    case LevelSelect::Slot::Half:
        return pad ? "StarHalf@2x.png" : "StarHalf.png";
    case LevelSelect::Slot::Empty:
        break;
    }
    return pad ? "StarLose@2x.png" : "StarLose.png";
}

// Whole stars of packs 0 to 2, which open the reward rows.
int wholeStars(int pack) {
    // The division drops an odd half star, so 143 halves count as 71 and keep a row shut, while
    // 144 give the 72 it needs.
    return AppDelegate::shared().getStarForPack(pack) / 2;
}

// The pack whose 72 stars open reward button `tag`; −1 for the first row.
int packNeededFor(int tag) {
    // Each row after the first holds five tags and needs the next pack: tag 6 gives 5 / 5 - 1 = 0,
    // tag 10 gives 9 / 5 - 1 = 0 and tag 11 gives 10 / 5 - 1 = 1.
    return tag <= 5 ? -1 : (tag - 1) / 5 - 1;
}

const char* packName(int pack) {
    switch (pack) {
    case 0:
        return "\"On your Marks\"";
    case 1:
        return "\"Hide n Seek\"";
    default:
        return "\"Trouble in Air\"";
    }
}

} // namespace

LevelSelect::LevelSelect(Context c) : context(std::move(c)) {
}

int LevelSelect::getSavedStars(int levelIndex, int pack) {
    return AppDelegate::shared().getSavedStars(levelIndex, pack);
}

// The names must stay the same as those the two builders load, or the pictures asked for ahead are
// not the ones shown.
std::vector<std::string> LevelSelect::picturesOf(int pack, DeviceLayout layout) {
    bool pad = layout == DeviceLayout::Tablet;
    std::vector<std::string> pictures;
    if (const char* background = levelSelectBackground(pack, layout))
        pictures.emplace_back(background);
    // Reward buttons carry no stars, so the star pictures are left out.
    if (pack == kRewardPack) {
        for (const char* stem : {"Header", "Level 4", "Level 4 lock"})
            pictures.push_back(std::string(stem) + (pad ? "@2x.png" : ".png"));
        return pictures;
    }
    auto look = packLook(pack, pad);
    pictures.insert(pictures.end(), {look.button, look.lock});
    for (Slot slot : {Slot::Empty, Slot::Full, Slot::Half})
        pictures.emplace_back(starImage(slot, pad));
    return pictures;
}

// Only adds views to the scroll view. Buttons left from an earlier page would be found first by
// levelButton(), which is why levelHomeBtnTapped() has to empty it before the next call.
void LevelSelect::createLevelSelectView() {
    int pack = navigationState().currentPack;
    context.levelSelectView->setHidden(false);
    const char* background = levelSelectBackground(pack, context.layout);
    if (background && context.levelBG)
        context.levelBG->setImage(Image::named(background));
    // The builders only ever set entries to true, so a lock from the page before would otherwise
    // stay.
    locked.fill(false);
    if (pack == kRewardPack)
        buildRewardPack();
    else
        buildNormalPack(pack);
    bool reward = pack == kRewardPack;
    // Reward rows stand further apart. On a tablet the last one ends at 55 + 190 * 3 + 100 = 725,
    // within 800, and a normal pack's at 10 + 120 * 3 + 100 = 470, within 500.
    context.levelScroll->setContentSize(pad() ? platform::Size{1024, reward ? 800.0 : 500.0}
                                              : platform::Size{480, reward ? 450.0 : 220.0});
    showTotal(pack);
    // Every level of the pack starts over the same scenery with the same fish: their large
    // pictures are decoded while the player chooses, not in the level's first frame, and so
    // are the texts of the open levels' labels.
    GamePlayViewController::askAheadForLevelsOf(pack, context.layout);
    // Must follow the builders, since it reads `locked` and the buttons they made. The button test
    // also drops tags 21 to 24 in the reward pack, which has only 20.
    std::vector<int> open;
    for (int tag = 1; tag <= kLevelsPerPack; ++tag)
        if (!locked[static_cast<std::size_t>(tag - 1)] && levelButton(tag))
            open.push_back(tag);
    // ask() is given a bare pointer, so the member keeps the labels alive until the player leaves
    // the page or another one is built.
    levelLabelsAhead = GamePlayViewController::levelLabelsAhead(pack, open, context.layout);
    platform::DrawAhead::ask(levelLabelsAhead.get());
    if (context.levelsShown)
        context.levelsShown();
}

// Goes through the levels in order and carries `earlierLocked` along, because whether a level is
// open depends on the ones before it.
void LevelSelect::buildNormalPack(int pack) {
    auto look = packLook(pack, pad());
    int o = context.offset_iphone;
    bool earlierLocked = false;
    // Read once for the whole pack. The loop indexes it unchecked, so it must hold at least
    // kLevelsPerPack entries.
    const auto saved = AppDelegate::shared().getSavedStarsOfPack(pack);
    for (int i = 0; i < kLevelsPerPack; ++i) {
        // Six to a row: i = 13 gives column 1 and row 2, on a tablet at x = 115 + 140 = 255 and y
        // = 10 + 240 = 250.
        int c = i % 6, r = i / 6;
        auto frame = pad() ? Rect::make(115 + 140 * c, 10 + 120 * r, 100, 100)
                           : Rect::make(50 + o + 65 * c, 10 + 60 * r, 55, 55);
        auto button = Button::make(frame);
        button->tag = i + 1;
        button->exclusiveTouch = true;
        button->adjustsImageWhenDisabled = false;
        // The tag is copied into the handler, but `this` is a bare pointer, so the buttons must
        // not be tapped after this object is gone.
        button->addTarget(platform::ControlEvent::TouchUpInside,
                          [this, tag = i + 1](Button&) { levelBtnTapped(tag); });
        button->setImage(Image::named(look.button));
        context.levelScroll->addSubview(button);

        std::shared_ptr<Label> number;
        if (pad()) {
            number = Label::make(Rect::make(145 + 140 * c, 35 + 120 * r, 50, 50),
                                 format("%.2d", i + 1), Font::named("Cheri Liney", 34), look.number,
                                 platform::TextAlignment::Left);
        } else {
            number = Label::make(Rect::make(0, 0, 55, 55), format("%.2d", i + 1),
                                 Font::named("Cheri Liney", 17), look.number,
                                 platform::TextAlignment::Center);
            number->setCenter(button->center());
        }
        // Has to be added straight after its button, because numberLabel() takes the next child as
        // the button's number.
        context.levelScroll->addSubview(number);

        int value = saved[static_cast<std::size_t>(i)];
        // A completed level stays open even behind a gap. With 6, -1, 3, -1 saved, level 2 is the
        // first one not completed and open, level 3 is open through its stars, and level 4 is
        // locked.
        if (value == -1 && earlierLocked) {
            locked[static_cast<std::size_t>(i)] = true;
            button->setEnabled(false);
            number->setHidden(true);
            button->setImage(Image::named(look.lock));
            continue;
        }
        if (value == -1)
            earlierLocked = true; // the first level never completed is the playable one
        std::array<Slot, 3> slots{Slot::Empty, Slot::Empty, Slot::Empty};
        // The value counts halves: 5 gives two full slots and a half one. 0 and -1 leave all three
        // empty, and the bounds on `k` and `full` keep a value above 6 from writing past the third
        // slot.
        if (value > 0) {
            int full = value / 2;
            for (int k = 0; k < full && k < 3; ++k)
                slots[static_cast<std::size_t>(k)] = Slot::Full;
            if (value % 2 != 0 && full < 3)
                slots[static_cast<std::size_t>(full)] = Slot::Half;
        }
        for (int k = 0; k < 3; ++k) {
            // The three slots overlap, each a little to the right of the one before.
            auto starFrame =
                pad() ? Rect::make(38 + 12 * k, 65, 40, 40) : Rect::make(24 + 6 * k, 37, 20, 20);
            Slot slot = slots[static_cast<std::size_t>(k)];
            // A half star is drawn over an empty one.
            if (slot == Slot::Half)
                button->addSubview(
                    ImageView::make(starFrame, Image::named(starImage(Slot::Empty, pad()))));
            button->addSubview(ImageView::make(starFrame, Image::named(starImage(slot, pad()))));
        }
    }
}

// Lays out four headed rows of five buttons. Locks go by row, from the star totals of packs 0 to
// 2, not by the levels completed before.
void LevelSelect::buildRewardPack() {
    static const char* titles[] = {"Welcome", "On your marks", "Hide n Seek", "trouble in air"};
    int o = context.offset_iphone;
    const Color brown = Color::fromRGB255(93, 20, 0);
    for (int i = 0; i < 4; ++i) {
        auto frame =
            pad() ? Rect::make(110, 190 * i, 804, 40) : Rect::make(40 + o, 95 * i, 402, 20);
        auto header = ImageView::make(frame, Image::named(pad() ? "Header@2x.png" : "Header.png"));
        levelSelectHeader[static_cast<std::size_t>(i)] = header;
        context.levelScroll->addSubview(header);
        // Takes the header's frame and is added after it, so the centred title lies on top of the
        // picture.
        context.levelScroll->addSubview(Label::make(frame, titles[i],
                                                    Font::named("Cheri Liney", pad() ? 24 : 12),
                                                    brown, platform::TextAlignment::Center));
    }
    // Row r needs pack r - 1, the same rule as packNeededFor(), which decides at the tap. The two
    // must agree, or the lock shown and the answer to a tap would differ.
    bool rowOpen[4] = {true, wholeStars(0) >= kAllStars, wholeStars(1) >= kAllStars,
                       wholeStars(2) >= kAllStars};
    for (int n = 0; n < kRewardLevels; ++n) {
        // n = 13 is tag 14 in column 3 of row 2, so it opens with the stars of pack 1.
        int c = n % 5, r = n / 5;
        auto frame = pad() ? Rect::make(175 + 140 * c, 55 + 190 * r, 100, 100)
                           : Rect::make(72 + o + 70 * c, 27 + 95 * r, 55, 55);
        auto button = Button::make(frame);
        button->tag = n + 1;
        button->exclusiveTouch = true;
        button->adjustsImageWhenDisabled = false;
        button->setImage(Image::named(pad() ? "Level 4@2x.png" : "Level 4.png"));
        button->addTarget(platform::ControlEvent::TouchUpInside,
                          [this, tag = n + 1](Button&) { levelBtnTapped(tag); });
        context.levelScroll->addSubview(button);
        std::shared_ptr<Label> number;
        if (pad()) {
            number =
                Label::make(Rect::make(205 + 140 * c, 80 + 190 * r, 50, 50), format("%.2d", n + 1),
                            Font::named("Cheri Liney", 34), brown, platform::TextAlignment::Left);
        } else {
            number =
                Label::make(Rect::make(0, 0, 55, 55), format("%.2d", n + 1),
                            Font::named("Cheri Liney", 17), brown, platform::TextAlignment::Center);
            number->setCenter(button->center());
        }
        // Next to its button here as well, for numberLabel().
        context.levelScroll->addSubview(number);
        // A locked row keeps its buttons enabled; the tap refuses them with the pop-up.
        if (!rowOpen[r]) {
            locked[static_cast<std::size_t>(n)] = true;
            number->setHidden(true);
            button->setImage(Image::named(pad() ? "Level 4 lock@2x.png" : "Level 4 lock.png"));
        }
    }
}

void LevelSelect::showTotal(int pack) {
    bool reward = pack == kRewardPack;
    // The casts give the three pointers one common type for the list. A normal pack shows the
    // views again after the reward pack has hidden them.
    for (platform::View* view : {static_cast<platform::View*>(context.totalLevelSL),
                                 static_cast<platform::View*>(context.totalLevelSLScript),
                                 static_cast<platform::View*>(context.starLevelImage)})
        if (view)
            view->setHidden(reward);
    if (reward)
        return;
    // Counted in half stars, and 0 when no counter was supplied.
    int h = context.roomStarsCount ? context.roomStarsCount(pack) : 0;
    auto style = [&](Label* label, double tabletSize, double phoneSize) {
        if (!label)
            return;
        label->textColor = Color::white();
        label->setBackgroundColor(Color::clear());
        label->font = Font::named("The Great Escape", pad() ? tabletSize : phoneSize);
        label->shadowColor = Color::black();
        label->shadowOffset = pad() ? platform::Size{2, 2} : platform::Size{1, 1};
    };
    style(context.totalLevelSL, 42, 24);
    style(context.totalLevelSLScript, 24, kPhoneHalfStarSize);
    char text[64];
    // An odd count leaves a gap of two spaces for the half star's own label: 44 gives "22/72" and
    // 45 gives "22  /72".
    if (h % 2 == 0)
        std::snprintf(text, sizeof text, "%.2d/%d", h / 2, 72);
    else
        std::snprintf(text, sizeof text, "%.2d  /%d", h / 2, 72);
    if (context.totalLevelSL)
        context.totalLevelSL->text = text;
    if (context.totalLevelSLScript) {
        context.totalLevelSLScript->setHidden(h % 2 == 0);
        // Passes the digits that stand before the gap, "22" for 45 halves, so that the half star
        // can be placed after them.
        if (h % 2 != 0 && context.totalLevelSL)
            placeHalfStar(*context.totalLevelSL, *context.totalLevelSLScript,
                          format("%.2d", h / 2));
    }
}

// Judges by the pack current at the tap. `startLevel` and `displayPopUp` are called unchecked and
// must be set in the context, unlike `roomStarsCount` and `levelsShown`.
bool LevelSelect::levelBtnTapped(int tag) {
    auto& nav = navigationState();
    if (nav.currentPack == kRewardPack) {
        int needed = packNeededFor(tag);
        // Counts the stars anew instead of reading `locked`. Tag 12 needs pack 1, so with 71 whole
        // stars there the pop-up names "Hide n Seek" and no level starts.
        if (needed >= 0 && wholeStars(needed) < kAllStars) {
            context.displayPopUp("Get all stars in", packName(needed), "to unlock", 1);
            playLevelSelectClick();
            return false;
        }
    } else if (tag >= 1 && tag <= kLevelsPerPack && locked[static_cast<std::size_t>(tag - 1)]) {
        return false; // a locked button is disabled; a direct call is refused the same way
    }
    context.startLevel(tag);
    return true;
}

void LevelSelect::levelHomeBtnTapped() {
    navigationState().gameState = GameState::PackRoom;
    // Deliberately a copy of the list: removing a view changes the scroll view's own children,
    // which would upset a loop running over them.
    auto children = context.levelScroll->subviews();
    for (auto& view : children)
        view->removeFromSuperview();
    // Drops the references held here too, since removing the headers from the scroll view does not
    // release these.
    levelSelectHeader.fill(nullptr);
    levelLabelsAhead.reset();
    context.levelSelectView->setHidden(true);
    playLevelSelectClick();
}

// The cast passes over headers and number labels. The pointer is not an owning one and is good
// only while the page stands.
platform::Button* LevelSelect::levelButton(int tag) const {
    if (!context.levelScroll)
        return nullptr;
    for (const auto& view : context.levelScroll->subviews())
        if (auto* button = dynamic_cast<Button*>(view.get()); button && button->tag == tag)
            return button;
    return nullptr;
}

// `locked` keeps its values after the page is taken down, so the button test is what makes this
// false once the page is empty.
bool LevelSelect::isLocked(int tag) const {
    return tag >= 1 && tag <= kLevelsPerPack && levelButton(tag) &&
           locked[static_cast<std::size_t>(tag - 1)];
}

platform::Label* LevelSelect::numberLabel(int tag) const {
    auto* button = levelButton(tag);
    if (!button)
        return nullptr;
    const auto& children = context.levelScroll->subviews();
    // Stops one short of the end so that i + 1 is a valid index, also for an empty list. A locked
    // level's label is still returned, though hidden.
    for (std::size_t i = 0; i + 1 < children.size(); ++i)
        if (children[i].get() == button)
            return dynamic_cast<Label*>(children[i + 1].get());
    return nullptr;
}

std::array<LevelSelect::Slot, 3> LevelSelect::stars(int tag) const {
    std::array<Slot, 3> slots{Slot::Empty, Slot::Empty, Slot::Empty};
    auto* button = levelButton(tag);
    if (!button)
        return slots;
    // The star views are the button's image views in slot order; a half star lies over an
    // empty one in the same frame, so the last view of a frame is what shows.
    std::size_t k = 0;
    // Negative means no star has been seen yet.
    double lastX = -1;
    for (const auto& view : button->subviews()) {
        auto* star = dynamic_cast<ImageView*>(view.get());
        if (!star || !star->image())
            continue;
        // Goes back one slot when a view lies on the one before. For 3 halves the views stand at x
        // = 38, 50, 50 and 62 on a tablet: the third overwrites slot 1 with Half, and the result
        // is Full, Half, Empty. Exact comparison works because both views were made from the same
        // frame.
        if (lastX >= 0 && star->frame().origin.x == lastX && k > 0)
            --k;
        const std::string& name = star->image()->name();
        // rfind with position 0 tests only the start of the name, so tablet and phone pictures
        // match alike. Names with neither start count as Empty.
        Slot slot = name.rfind("Level Star", 0) == 0 ? Slot::Full
                    : name.rfind("StarHalf", 0) == 0 ? Slot::Half
                                                     : Slot::Empty;
        if (k < 3)
            slots[k] = slot;
        lastX = star->frame().origin.x;
        ++k;
    }
    return slots;
}

/*
 * Runs the level-complete view from the win to its teardown. The entry point clears what the last
 * run made, counts the half stars, builds the layout and has the result saved, all before the
 * view's entry is animated; the end of that entry sets off the stars and, on tablets, the
 * count-up. The count-up is a small state machine: one repeating timer carries a phase number, and
 * each phase counts or pauses and then replaces the timer. The play record holds the input and the
 * result record what later steps read. Reward levels go without stars and count-up.
 */
#include "gameplay/LevelCompleteView.h"

#include "app/AchievementManager.h"
#include "app/AudioPlayerController.h"
#include "app/SoundId.h"
#include "gameplay/ResultsSaving.h"
#include "physics/Animation.h"
#include "physics/AnimationSheet.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoopMode.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimation.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <span>

namespace {

// Packs are numbered from 0 (the level label adds 1), so this is the fifth. It has its own labels,
// praise and way of saving.
constexpr int kCompleteRewardPack = 4;
// The count-up's step per 0.01 s tick.
constexpr int kCountUpStep = 240;
constexpr double kCountUpTick = 0.01;
// How long the pictures asked for ahead of the view are kept once decoded: well past the
// fish's jump, which they are asked for at the start of; those not chosen then go.
constexpr double kPicturesAheadSeconds = 5.0;

// The results view's label font, black on clear.
platform::Font labelFont(bool tablet) {
    return platform::Font::named("The Great Escape", tablet ? 25 : 17);
}

platform::Rect centred(double w, double h, double cx, double cy) {
    // A frame is given by its origin, so half the size comes off the centre: 30 by 30 around (257,
    // 120) starts at (242, 105).
    return platform::Rect::make(cx - w / 2, cy - h / 2, w, h);
}

// The stem is both the picture's file name without its ending and the key by which choosePraise
// finds the sizes, so no stem may stand twice in one table.
struct Praise {
    const char* stem;
    platform::Size tablet;
    platform::Size phone;
};

// Sizes of the praise pictures; the reward pack shows the first three larger.
constexpr Praise kNormalPraise[] = {
    {"Amazing", {193.8, 32.4}, {129.2, 21.6}},        {"Excellent", {233.4, 31.8}, {155.6, 21.2}},
    {"Awesome", {210.6, 32.4}, {140.4, 21.6}},        {"Good Work", {237.6, 34.2}, {158.4, 22.8}},
    {"Well Done", {231.6, 31.8}, {154.4, 21.2}},      {"Buckup", {241.6, 44}, {120.8, 22}},
    {"Level Completed", {364.2, 31.8}, {242.8, 21.2}}};
// The order counts: praiseFor draws from the first three and takes the fourth when the level was
// not fully earned.
constexpr Praise kRewardPraise[] = {{"Amazing", {258.4, 43.2}, {161.5, 27}},
                                    {"Excellent", {311.2, 42.4}, {194.5, 26.5}},
                                    {"Awesome", {280.8, 43.2}, {175.5, 27}},
                                    {"Failed", {308.7, 42.7}, {176.4, 24.4}}};

void playCompleteSound(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(sound);
}

// A label that is not centred keeps the alignment and background it came with; an unbound label is
// skipped.
void setUpLabel(platform::Label* label, bool tablet, const platform::Rect& frame, bool centre) {
    if (!label)
        return;
    label->setFrame(frame);
    label->font = labelFont(tablet);
    label->textColor = platform::Color{0, 0, 0, 1};
    if (centre) {
        label->textAlignment = platform::TextAlignment::Center;
        label->setBackgroundColor(platform::Color::clear());
    }
}

void show(platform::View* view, bool shown) {
    if (view)
        view->setHidden(!shown);
}

// The pattern must take exactly one int. Text beyond 63 characters is cut off.
std::string format(const char* pattern, int a) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

} // namespace

int LevelCompleteView::timeScoreFor(int countTime) {
    // Each second costs 100 points and nothing is left from 80 s on: 25 s give 5500, and 90 s give
    // 0 rather than -1000.
    return std::max(0, 8000 - 100 * countTime);
}

int LevelCompleteView::totalScoreFor(int timeScore, int bonusPoints, int waterSpillScore) {
    // Summed in 64 bits, as the time score and the bonus together could pass the int range before
    // the clamp. 5500 + 1000 - 300 gives 6200; a spill larger than the other two together gives 0.
    std::int64_t total = std::int64_t{timeScore} + bonusPoints - waterSpillScore;
    return static_cast<int>(
        std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max()));
}

int LevelCompleteView::shellsFor(int shellsPerStar, int halfStars) {
    // Multiplied before it is halved, so that an odd half star still counts: 5 shells per star and
    // 3 half stars give 15 / 2 = 7, where halving first would give 5.
    return shellsPerStar * halfStars / 2;
}

// Picks by position in the praise tables, so reordering them changes the wording. Six half stars
// draw from the first three entries; four or five give "Well Done" on an even draw and "Good Work"
// on an odd one; fewer give "Level Completed" or "Buckup" in the same way. In the reward pack
// allSix decides and the half stars are ignored.
const char* LevelCompleteView::praiseFor(bool reward, int halfStars, bool allSix,
                                         std::uint32_t draw) {
    if (reward)
        return allSix ? kRewardPraise[draw % 3].stem : kRewardPraise[3].stem;
    if (halfStars == 6)
        return kNormalPraise[draw % 3].stem;
    if (halfStars >= 4)
        return kNormalPraise[draw % 2 == 0 ? 4 : 3].stem;
    return kNormalPraise[draw % 2 == 0 ? 6 : 5].stem;
}

LevelCompleteView::LevelCompleteView(Context context) : context(std::move(context)) {
}

LevelCompleteView::~LevelCompleteView() {
    *alive = false;
    // The count-up's handler holds this object's address, so its timer must not outlive the
    // object. The star timers hold only their layers, but have nothing left to do either.
    endTimer();
    endStarTimers();
}

// The level-complete view and the background image must be bound before the view is used, as they
// are reached without a null check; the labels may stay unbound.
void LevelCompleteView::declareOutlets(platform::OutletTable& table) {
    table.bind("levelCompletedView", levelCompletedView);
    table.bind("lcbgImage", lcbgImage);
    table.bind("lcScrollView", lcScrollView);
    table.bind("lcBtnView", lcBtnView);
    table.bind("lcBtnView1", lcBtnView1);
    table.bind("lcBtnView2", lcBtnView2);
    table.bind("lclevelCompImage", lclevelCompImage);
    table.bind("lclevelLbl", lclevelLbl);
    table.bind("lcCellLbl", lcCellLbl);
    table.bind("lcCellImage", lcCellImage);
    table.bind("collectedShellsLbl", collectedShellsLbl);
    table.bind("collectedShellsLblType", collectedShellsLblType);
    table.bind("collectedShellsImg", collectedShellsImg);
    table.bind("contributingShellsLbl", contributingShellsLbl);
    table.bind("contributingShellsLblType", contributingShellsLblType);
    table.bind("contributingShellsImg", contributingShellsImg);
    table.bind("lcscoreLbl", lcscoreLbl);
    table.bind("lcscoreTypeLbl", lcscoreTypeLbl);
}

void LevelCompleteView::addTo(platform::View& screen) {
    screen.addSubview(levelCompletedView);
    // Stays on the screen hidden between levels; levelComplete only unhides and animates it.
    levelCompletedView->setHidden(true);
    // The level under it (and the tablet's dim) holds still while it shows: drawn once into
    // one picture, not again every frame.
    levelCompletedView->layer()->setKeepsWhatLiesBelow(true);
}

bool LevelCompleteView::tablet() const {
    return context.layout() == DeviceLayout::Tablet;
}

bool LevelCompleteView::rewardLevel() const {
    return navigationState().currentPack == kCompleteRewardPack;
}

void LevelCompleteView::prepareAhead() {
    bool pad = tablet();
    // The labels' fonts, colours and places as the layout will set them (it sets them again),
    // so that the texts made ahead are those the view shows.
    if (rewardLevel())
        setUpRewardLabels();
    else
        setUpNormalLabels();
    std::vector<std::string> names;
    if (!rewardLevel())
        names.push_back(pad ? "StarLose@2x.png" : "StarLose.png");
    // The praise is drawn only when the view is built, so every picture of the pack's table is
    // asked for. The names must be put together just as choosePraise does it, or the wrong files
    // are fetched.
    std::span<const Praise> table = rewardLevel() ? std::span<const Praise>(kRewardPraise)
                                                  : std::span<const Praise>(kNormalPraise);
    for (const auto& praise : table)
        names.push_back(std::string(praise.stem) + (pad ? "@2x.png" : ".png"));
    platform::Image::prefetchNamed(names, kPicturesAheadSeconds);
}

void LevelCompleteView::levelComplete(const Play& played) {
    play = played;
    // The last run's timers go first, as they work on the views and results cleared next. Without
    // this clearing, a second win would lay new stars over the old ones and count on from the old
    // score.
    endTimer();
    endStarTimers();
    removeMadeViews();
    result = Results{};
    platform::View& screen = *context.screen;
    if (tablet()) {
        // Taking the backdrop off and adding it again puts it above everything else on the screen;
        // the view is then brought in front of it.
        if (auto backdrop = sharedServices().popupBackdrop) {
            backdrop->removeFromSuperview();
            screen.addSubview(backdrop);
        }
        screen.bringSubviewToFront(levelCompletedView.get());
    }
    // Set before the view can be used, because the navigation's handlers do nothing in any other
    // state.
    navigationState().gameState = GameState::LevelWon;
    // Counted in half stars, one lost per spill: 1 spill leaves 5, which is two and a half stars,
    // and 6 or more leave 0.
    result.starCount = std::clamp(6 - play.spillCounter, 0, 6);
    createLevelCompleteView();

    levelCompletedView->setHidden(false);
    if (context.loadStoreView)
        context.loadStoreView();

    // The animation may end after this object is gone. The weak pointer has expired by then, and
    // the handler returns without touching the object.
    std::weak_ptr<bool> watching = alive;
    // An entry cut short (the teardown takes the view's animations away) goes no further.
    auto done = [this, watching](bool finished) {
        if (!watching.expired() && finished)
            showPromp();
    };
    auto view = levelCompletedView;
    if (tablet()) {
        // Starts 768 points below its resting place and slides up.
        view->setCenter({view->center().x, 1152});
        platform::ViewAnimation::animate(
            0.3,
            [view] {
                view->setCenter({view->center().x, 384});
            },
            done);
    } else {
        // Starts at double size. The animation multiplies the transform it finds, 2 * 0.5 = 1, so
        // the two factors must stay each other's inverse or the view comes to rest at the wrong
        // size.
        view->setTransform(platform::AffineTransform::makeScale(2, 2));
        platform::ViewAnimation::animate(
            0.3,
            [view] {
                view->setTransform(platform::AffineTransform::concat(
                    view->transform(), platform::AffineTransform::makeScale(0.5, 0.5)));
            },
            done);
    }
    if (rewardLevel())
        playCompleteSound(SoundId::Star);
}

void LevelCompleteView::createLevelCompleteView() {
    if (auto* manager = sharedServices().achievementManager.get())
        manager->checkTimeIntervalAcheivement();
    if (!tablet()) {
        platform::View& screen = *context.screen;
        // The tall phone is 88 points wider than the 480 the places are given for: the middle bar
        // moves by half of that, from 240 to 284, and the right one by all of it, from 449 to 537.
        int offset = context.layout() == DeviceLayout::TallPhone ? 44 : 0;
        if (lcScrollView)
            lcScrollView->setContentOffset({0, 0});
        show(lcbgImage.get(), true);
        show(lcScrollView.get(), true);
        const std::pair<std::shared_ptr<platform::View>*, platform::Point> bars[] = {
            {&lcBtnView, {240.0 + offset, 304}},
            {&lcBtnView1, {31, 160}},
            {&lcBtnView2, {449.0 + 2 * offset, 160}}};
        for (const auto& [bar, centre] : bars) {
            if (!*bar)
                continue;
            (*bar)->removeFromSuperview();
            // The bars lie on the screen, outside the scroll view, so they keep their place while
            // the card scrolls. The teardown therefore has to take them off separately.
            screen.addSubview(*bar);
            (*bar)->setCenter(centre);
            (*bar)->setHidden(false);
        }
        if (lcScrollView && lcbgImage) {
            lcScrollView->addSubview(lcbgImage);
            // The view itself ends at the bar (below), so at 1100 a normal level's shop list
            // scrolls up to show its last row whole above the bar.
            lcScrollView->setContentSize({260, rewardLevel() ? 1400.0 : 1100.0});
            if (lcBtnView) {
                lcScrollView->scrollRectToVisible(lcBtnView->frame(), true);
                // The view then ends where the bar of Home and Levels along the bottom edge
                // begins, so that the shop's rows scroll out of sight at the bar's edge
                // instead of passing under it.
                platform::Rect frame = lcScrollView->frame();
                // Only the height changes, and it follows from the bar's fixed place, so running
                // this again for the next level gives the same frame.
                lcScrollView->setFrame(platform::Rect::make(
                    frame.minX(), frame.minY(), frame.width(), lcBtnView->frame().minY()));
            }
        }
    }
    if (rewardLevel())
        layOutReward();
    else
        layOutNormal();
    show(lcscoreLbl.get(), false);
    show(lcscoreTypeLbl.get(), false);
    // Comes last, as it writes into the labels and the praise picture that the layout has just
    // placed. It also has the result saved.
    displayData();
}

// Both layouts go through this list, one hiding the views and the other showing them. A reward
// view left out of it would stay visible on a normal level's card.
std::array<platform::View*, 6> LevelCompleteView::rewardViews() const {
    return {collectedShellsLbl.get(),        collectedShellsLblType.get(),
            collectedShellsImg.get(),        contributingShellsLbl.get(),
            contributingShellsLblType.get(), contributingShellsImg.get()};
}

void LevelCompleteView::setUpScoreLabels() {
    bool pad = tablet();
    // The score labels keep the frames they already have; only their font and colours, and the
    // caption's alignment, are set.
    setUpLabel(lcscoreLbl.get(), pad, lcscoreLbl ? lcscoreLbl->frame() : platform::Rect{}, false);
    setUpLabel(lcscoreTypeLbl.get(), pad,
               lcscoreTypeLbl ? lcscoreTypeLbl->frame() : platform::Rect{}, true);
}

// Runs twice per level, once ahead of the view and once in the layout, so it must depend on
// nothing but the device and give the same result each time.
void LevelCompleteView::setUpNormalLabels() {
    bool pad = tablet();
    setUpScoreLabels();
    setUpLabel(lclevelLbl.get(), pad,
               pad ? centred(500, 280, 422, 170) : centred(500, 280, 235, 27), true);
    setUpLabel(lcCellLbl.get(), pad,
               pad ? platform::Rect::make(624, 147, 97, 59)
                   : platform::Rect::make(220, 137, 97, 59),
               true);
}

void LevelCompleteView::setUpRewardLabels() {
    bool pad = tablet();
    setUpScoreLabels();
    setUpLabel(lclevelLbl.get(), pad,
               pad ? centred(500, 280, 500, 115) : centred(500, 280, 235, 27), true);
    setUpLabel(collectedShellsLbl.get(), pad,
               pad ? platform::Rect::make(460, 30, 300, 280) : centred(150, 140, 307, 120), false);
    setUpLabel(collectedShellsLblType.get(), pad,
               pad ? platform::Rect::make(290, 30, 300, 280) : centred(150, 140, 177, 120), true);
    setUpLabel(contributingShellsLbl.get(), pad,
               pad ? platform::Rect::make(460, 83, 300, 280) : centred(300, 280, 307, 160), false);
    setUpLabel(contributingShellsLblType.get(), pad,
               pad ? platform::Rect::make(290, 83, 300, 280) : centred(300, 280, 177, 160), true);
}

void LevelCompleteView::layOutNormal() {
    bool pad = tablet();
    platform::Size star = pad ? platform::Size{77.4, 74.4} : platform::Size{51.6, 49.6};
    const double xs[3] = {pad ? 444.0 : 170.0, pad ? 534.0 : 235.0, pad ? 624.0 : 300.0};
    double y = pad ? 50 : 70;
    for (std::size_t i = 0; i < 3; ++i) {
        auto empty = platform::ImageView::make(
            platform::Rect::make(0, 0, star.width, star.height),
            platform::Image::named(pad ? "StarLose@2x.png" : "StarLose.png"));
        lcbgImage->addSubview(empty);
        lcstarLoseImage[i] = empty;
    }
    // Added after the empty stars and put on the same centres below, so that each covers its empty
    // one. They wait hidden until showScoreTimer fills them. The arrays keep only the newest
    // views, so removeMadeViews must have taken the last run's off the card beforehand.
    for (std::size_t i = 0; i < 3; ++i) {
        auto gain = platform::ImageView::make(platform::Rect::make(0, 0, star.width, star.height),
                                              platform::Image::named(""));
        gain->setHidden(true);
        lcbgImage->addSubview(gain);
        lcstarGainImage[i] = gain;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        lcstarLoseImage[i]->setCenter({xs[i], y});
        lcstarGainImage[i]->setCenter({xs[i], y});
    }
    setUpNormalLabels();
    if (lcCellImage)
        lcCellImage->setFrame(pad ? platform::Rect::make(571, 150, 36.5, 37)
                                  : platform::Rect::make(210, 145, 30, 30));
    show(lcCellLbl.get(), true);
    show(lcCellImage.get(), true);
    for (platform::View* view : rewardViews())
        show(view, false);
}

void LevelCompleteView::layOutReward() {
    bool pad = tablet();
    setUpRewardLabels();
    if (collectedShellsImg)
        collectedShellsImg->setFrame(pad ? platform::Rect::make(530, 150, 35, 35)
                                         : centred(30, 30, 257, 120));
    if (contributingShellsImg)
        contributingShellsImg->setFrame(pad ? platform::Rect::make(530, 203, 35, 35)
                                            : centred(30, 30, 257, 160));
    // The same views serve both kinds of level, so each layout also has to undo what the other one
    // showed.
    show(lcCellLbl.get(), false);
    show(lcCellImage.get(), false);
    for (platform::View* view : rewardViews())
        show(view, true);
}

void LevelCompleteView::displayData() {
    const auto& nav = navigationState();
    // Level numbers run on across the packs: level 30 in pack 1 is 30 - 24 = 6.
    int levelInPack = nav.currentLevel - 24 * nav.currentPack;
    if (rewardLevel()) {
        result.cellsCount = ResultsSaving::kShellsPerRewardShell * play.rewardStarsCollected;
        // The amount paid is what the saving returns, not the count collected, so the call has to
        // come before the labels are written.
        result.shellsPaid = context.saving->saveRewardLevel(
            {levelInPack, play.rewardStarsCollected, play.bonusPoints});
        if (lclevelLbl)
            lclevelLbl->text = format("Level   R - %d", levelInPack);
        if (collectedShellsLbl)
            collectedShellsLbl->text = format("X %d", result.cellsCount);
        if (contributingShellsLbl)
            contributingShellsLbl->text = format("X %d", result.shellsPaid);
        choosePraise(true, play.rewardStarsCollected == 6);
        return;
    }

    result.scoreCount = 0;
    result.timeScore = timeScoreFor(play.countTime);
    result.totalScore = totalScoreFor(result.timeScore, play.bonusPoints, play.waterSpillScore);
    const auto& values = sharedServices().levelShellValue;
    // Levels count from 1 and the table from 0. A level past the table's end pays 0 shells instead
    // of reading outside it.
    auto index = static_cast<std::size_t>(std::max(0, nav.currentLevel - 1));
    int perLevel = index < values.size() ? values[index] : 0;
    // With 10 shells per star, 5 half stars pay 10 * 5 / 2 = 25.
    result.cellsCount = shellsFor(perLevel, result.starCount);
    result.shellsPaid = result.cellsCount;
    if (lcCellLbl)
        lcCellLbl->text = format("X %d", result.cellsCount);
    if (lcscoreTypeLbl)
        lcscoreTypeLbl->text = "Time Score";
    if (lcscoreLbl)
        lcscoreLbl->text = format("%d", result.scoreCount);
    if (lclevelLbl) {
        char text[64];
        std::snprintf(text, sizeof text, "Level   %d - %d", nav.currentPack + 1, levelInPack);
        lclevelLbl->text = text;
    }
    choosePraise(false, true);
    // Saved while the view is still being built, so cutting the entry or the count-up short does
    // not skip it. The returned flag is kept until the count-up ends, where it decides on the
    // badge.
    result.highScoreFlag = context.saving->saveNormalLevel(
        {levelInPack, result.starCount, result.totalScore, result.cellsCount, play.bonusPoints});
}

// The earned flag matters only for a reward level; a normal one goes by the half stars, which must
// have been counted before.
void LevelCompleteView::choosePraise(bool reward, bool earned) {
    std::string stem = praiseFor(reward, result.starCount, earned, platform::Random::arc4random());
    const Praise* praise = nullptr;
    std::span<const Praise> table =
        reward ? std::span<const Praise>(kRewardPraise) : std::span<const Praise>(kNormalPraise);
    // Searched in the pack's own table, because "Amazing", "Excellent" and "Awesome" stand in both
    // with different sizes.
    for (const auto& entry : table)
        if (stem == entry.stem)
            praise = &entry;
    if (!praise)
        return;
    bool pad = tablet();
    result.praiseName = praise->stem;
    result.praise = result.praiseName + (pad ? "@2x.png" : ".png");
    if (!lclevelCompImage)
        return;
    lclevelCompImage->setImage(platform::Image::named(result.praise));
    platform::Size size = pad ? praise->tablet : praise->phone;
    platform::Point origin = lclevelCompImage->frame().origin;
    // The new size keeps the old origin and so shifts the centre; the centre has to be set after
    // it.
    lclevelCompImage->setFrame(platform::Rect::make(origin.x, origin.y, size.width, size.height));
    // Every praise is centred over the card; on phones "Failed!" keeps the same centre, as a
    // centre further right would put it past the card's edge.
    platform::Point centre = pad ? platform::Point{537, reward ? 40.0 : 120.0}
                                 : platform::Point{240, reward ? 70.0 : 120.0};
    lclevelCompImage->setCenter(centre);
}

// Called when the entry has ended. Phones get two fixed texts where tablets count up; a reward
// level has nothing more to play.
void LevelCompleteView::showPromp() {
    if (rewardLevel())
        return;
    if (!tablet()) {
        if (lcscoreLbl)
            lcscoreLbl->text = format("Bonus: %d", play.bonusPoints);
        if (lcscoreTypeLbl)
            lcscoreTypeLbl->text = format("Time  %d Sec.", play.countTime);
    }
    showScoreTimer();
}

void LevelCompleteView::showScoreTimer() {
    bool pad = tablet();
    // The count-up starts only here, on tablets, and the high-score badge hangs on its end.
    if (pad)
        nextPhase(kCountUpTick, 1);
    auto* service = sharedServices().animationPlayer.get();
    platform::Size cell = pad ? platform::Size{129, 125} : platform::Size{64.4, 62.333};
    platform::Point at = pad ? platform::Point{38.7, 37.5} : platform::Point{25.8, 24.8};
    platform::Rect bounds =
        pad ? platform::Rect::make(0, 0, 77.4, 74.4) : platform::Rect::make(0, 0, 51.6, 49.6);
    // One start time for all the stars: star i begins 0.5 * i s after it, so they fill one after
    // another.
    double now = platform::Clock::current().mediaTime();
    auto fill = [&](int i, int lastFrame) {
        auto& star = lcstarGainImage[static_cast<std::size_t>(i)];
        if (!star)
            return;
        star->setHidden(false);
        result.starAnimations += 1;
        // Without the animation service the star is still unhidden and counted, but gets no layer
        // and no timer.
        if (!service)
            return;
        auto layer = service->playAnimation(
            "StarAnim", *star, cell, at, static_cast<float>(now + 0.5 * i), 1, lastFrame, 1.0f, 0,
            "StarAnim", static_cast<std::int32_t>(AnimationSheet::Stars));
        if (!layer)
            return;
        layer->setBounds(bounds);
        // The sheet's first cell is empty: once its animation is over the star keeps the cell
        // it filled up to, or it would vanish.
        std::weak_ptr<platform::SpriteSheetLayer> filled = layer;
        // Due 1 s after the star's own start: the third star starts at 1 s and is fixed at 2 s.
        // The layer is held weakly, so if the view has been torn down by then nothing happens.
        starTimers.push_back(
            platform::Timer::schedule(0.5 * i + 1.0, false, [filled, lastFrame](platform::Timer&) {
                if (auto star = filled.lock())
                    star->setSampleIndex(static_cast<unsigned>(lastFrame));
            }));
    };
    // 5 half stars give 5 / 2 = 2 stars filled up to cell 16, and the odd one fills the third up
    // to cell 8. An odd count is at most 5, so the index stays within the three stars.
    int whole = result.starCount / 2;
    for (int i = 0; i < whole; ++i)
        fill(i, 16);
    if (result.starCount % 2 == 1)
        fill(whole, 8);
}

// Ends the running timer first, so that two phases never count at once. The new timer repeats
// until a later phase replaces it or the count-up ends, and carries the phase as its user info.
void LevelCompleteView::nextPhase(double interval, int phase) {
    endTimer();
    result.countUpPhase = phase;
    std::weak_ptr<bool> watching = alive;
    scoreTimer = platform::Timer::schedule(
        interval, true,
        [this, watching](platform::Timer& timer) {
            if (!watching.expired())
                showScore(static_cast<int>(timer.userInfo.intValue(0)));
        },
        platform::RunLoopMode::Default, platform::Value(phase));
}

void LevelCompleteView::endStarTimers() {
    for (auto& timer : starTimers)
        timer->invalidate();
    starTimers.clear();
}

void LevelCompleteView::endTimer() {
    // May be called with no timer running, as at the first win.
    if (scoreTimer)
        scoreTimer->invalidate();
    scoreTimer.reset();
}

// One tick of a count: either a step up or, once the target is reached, the exact target and the
// change to the next phase. A next phase of 0 ends the count-up.
void LevelCompleteView::countTowards(int target, const char* caption, double nextInterval,
                                     int next) {
    // The steps may pass the target: for 5500, 23 steps reach 5520, and the next tick writes 5500.
    // A target of 0 is settled on the first tick.
    if (result.scoreCount < target) {
        result.scoreCount += kCountUpStep;
        if (lcscoreLbl)
            lcscoreLbl->text = format("%d", result.scoreCount);
        if (lcscoreTypeLbl)
            lcscoreTypeLbl->text = caption;
        return;
    }
    if (lcscoreTypeLbl)
        lcscoreTypeLbl->text = caption;
    if (lcscoreLbl)
        lcscoreLbl->text = format("%d", target);
    endTimer();
    if (next != 0) {
        nextPhase(nextInterval, next);
        return;
    }
    result.countUpPhase = 0;
    if (result.highScoreFlag)
        showHighScore();
}

// The phases run 1, 5, 2, 6, 3, 7, 4: time score, bonus, water spill and final score, with a pause
// after each of the first three.
void LevelCompleteView::showScore(int phase) {
    switch (phase) {
    case 1:
        countTowards(result.timeScore, "Time Score", kCountUpTick, 5);
        break;
    case 2:
        countTowards(play.bonusPoints, "Bonus Score", 0.3, 6);
        break;
    case 3:
        if (lcscoreTypeLbl)
            lcscoreTypeLbl->text = "Water Spill";
        if (lcscoreLbl)
            lcscoreLbl->text = format("-%d", play.waterSpillScore);
        // The spill is not counted up: one tick shows the whole amount, and this starts the pause
        // before the final score.
        nextPhase(0.3, 7);
        break;
    case 4:
        countTowards(result.totalScore, "Final Score", 0, 0);
        break;
    case 5:
    case 6:
    case 7:
        // A pause between two counts: the next count starts from 0.
        nextPhase(kCountUpTick, phase == 5 ? 2 : phase == 6 ? 3 : 4);
        // The last count leaves its score at or above its own target. Without the reset, a lower
        // target would be settled at once instead of being counted.
        result.scoreCount = 0;
        break;
    default:
        break;
    }
}

void LevelCompleteView::showHighScore() {
    // Made at full size and shrunk about its centre to 0.4, which is 204.8 by 153.6. The place and
    // the picture are the tablet's, where the count-up runs.
    lchighScoreImg = platform::ImageView::make(platform::Rect::make(100, 250, 512, 384),
                                               platform::Image::named("high score@2x.png"));
    lchighScoreImg->setCenter({790, 130});
    lcbgImage->addSubview(lchighScoreImg);
    lchighScoreImg->setTransform(platform::AffineTransform::identity());
    auto badge = lchighScoreImg;
    platform::ViewAnimation::animate(0.5, [badge] {
        badge->setTransform(platform::AffineTransform::concat(
            platform::AffineTransform::identity(), platform::AffineTransform::makeScale(0.4, 0.4)));
    });
    playCompleteSound(SoundId::HighScore);
    result.badgeShown = true;
}

// Undoes what layOutNormal and showHighScore added to the card. The pointers are cleared as well,
// so a second call, or one after a reward level, finds nothing to do.
void LevelCompleteView::removeMadeViews() {
    for (auto* made : {&lcstarLoseImage, &lcstarGainImage})
        for (auto& view : *made) {
            if (view) {
                view->layer()->removeAllAnimations();
                view->removeFromSuperview();
            }
            view.reset();
        }
    if (lchighScoreImg)
        lchighScoreImg->removeFromSuperview();
    lchighScoreImg.reset();
}

void LevelCompleteView::destroy() {
    // The timers end before the views they work on are removed. The view itself and the button
    // bars are left in place; the navigation hides the one and takes off the others.
    endTimer();
    endStarTimers();
    result.countUpPhase = 0;
    removeMadeViews();
}

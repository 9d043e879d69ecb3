// The player's fingers: grabs that push blocks sideways in bursts of four moves, taps that
// break ice and crack and break bottles.
#include "gameplay/GamePlayViewController.h"

#include "gameplay/LevelHints.h"

#include "app/AchievementManager.h"
#include "app/AudioPlayerController.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "physics/PhysicsElements.h"
#include "physics/ScreenHeight.h"
#include "physics/TouchJoints.h"
#include "physics/World.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "shared/AppStatus.h"
#include "shared/ContactSignals.h"
#include "shared/LevelState.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"
#include "shared/Units.h"

namespace {

// Picks the sizes, offsets and picture names below, and also some rules: on the pad a touch on
// whatever kind of element removes the hint.
bool touchesOnPad() {
    return appStatus().deviceIsPad;
}

// Touches act on the level only in the two playing states, and not while the zoom runs.
bool playing() {
    auto& nav = navigationState();
    return !nav.zoomInProgress &&
           (nav.gameState == GameState::Playing || nav.gameState == GameState::PlayingRewardLevel);
}

float touchesMediaNow() {
    return static_cast<float>(platform::Clock::current().mediaTime());
}

} // namespace

// Takes the finger's place in `restView` and turns it into world coordinates; the landscape screen
// height is needed for the conversion.
b2Vec2 GamePlayViewController::worldPoint(const platform::Touch& touch) const {
    platform::Point p = touch.locationInView(restView.get());
    return worldFromScreen(static_cast<float>(p.x), static_cast<float>(p.y),
                           landscapeScreenHeight());
}

// Gives -1 when there is no joint array; callers take a negative index as a finger without a
// record.
int GamePlayViewController::getIndexTouch(const platform::Touch* touch) const {
    return mouseJointArr ? mouseJointArr->getIndexTouch(touch) : -1;
}

// Finds the body's slot, which also indexes `flipTeethFlipped`. The search stops at the count or
// the array's capacity, whichever is lower, and gives -1 for a body that is not listed.
int GamePlayViewController::flipTeethIndex(const b2Body* body) const {
    auto& s = levelState();
    for (int i = 0; i < s.flipTeethCount && i < kGroupCapacity; ++i)
        if (s.flipTeethBody[static_cast<std::size_t>(i)] == body)
            return i;
    return -1;
}

void GamePlayViewController::removeHint() {
    hints->removeHint();
}

// Ties the body to this finger's record. Callers check that the record has no joint yet, so a
// finger holds one body at a time; `touchDown` changes nothing.
void GamePlayViewController::grab(Wrapper& record, b2Body* body, const b2Vec2& point,
                                  bool touchDown) {
    (void)touchDown;
    beganMouseJointY = point.y;
    mouseJointArr->grabBody(record, body, point);
}

// Handles each new finger against every fixture under it, so one tap can act on several elements
// lying over each other.
void GamePlayViewController::touchesBegan(const platform::TouchSet& touches) {
    removeLevelStartBar();
    if (touches.empty() || !mouseJointArr)
        return;
    for (const auto& touch : touches) {
        // The record is made even when the level is not playing: a finger put down during the zoom
        // can then still grab a block in `touchesMoved` once play goes on.
        Wrapper& record = mouseJointArr->addRecord(touch.get());
        if (!playing() || getIndexTouch(touch.get()) < 0)
            continue;
        b2Vec2 point = worldPoint(*touch);
        beganMouseJointY = point.y;
        for (b2Fixture* fixture : mouseJointArr->fixturesAt(point)) {
            b2Body* body = fixture->GetBody();
            platform::View* view = Box2DAdapter::viewOf(body);
            // A body broken by an earlier fixture of this touch is gone.
            if (!view)
                continue;
            auto kind = static_cast<ElementKind>(view->tag);
            // On phones only ice and blocks take the hint away; a tap on a bottle or on teeth
            // leaves it up.
            if (touchesOnPad() || kind == ElementKind::Ice || kind == ElementKind::Block)
                removeHint();
            switch (kind) {
            case ElementKind::Block:
                // With two blocks under the finger the first one found gets the joint, and the
                // second is passed over.
                if (!record.joint()) {
                    grab(record, body, point, true);
                    slideBody = body;
                    firstTimeSlideFlag = 1;
                }
                break;
            case ElementKind::Ice: {
                // The frame and centre are read before the body is destroyed. A block 60 by 20
                // asks for a burst of 90 by 40.
                platform::Rect frame = view->frame();
                iceBreak(view->center(), {1.5 * frame.size.width, 2 * frame.size.height});
                objWorld->destroyBody(body);
                // Reads the flags as the previous break left them, so it must come before they are
                // set below. A first break by touch only sets them; another one while `iceBrkFlag`
                // is still set asks the manager for the achievement.
                if (iceBrkFlag && iceBrktype == 3 && navigationState().currentPack != 4)
                    if (auto* manager = sharedServices().achievementManager.get())
                        manager->checkIceBreakerAchievement();
                iceBrkFlag = 1;
                iceBrkTimerCount = 0;
                iceBrktype = 3;
                break;
            }
            case ElementKind::FlipTeeth: {
                // Flip teeth can be grabbed only once flipped; before that the touch leaves them
                // alone.
                int i = flipTeethIndex(body);
                if (i >= 0 && levelState().flipTeethFlipped[static_cast<std::size_t>(i)] &&
                    !record.joint()) {
                    grab(record, body, point, true);
                    if (touchesOnPad())
                        slideBody = body;
                }
                break;
            }
            case ElementKind::DraggableTeeth:
                if (!record.joint()) {
                    grab(record, body, point, true);
                    if (touchesOnPad())
                        slideBody = body;
                }
                break;
            case ElementKind::WineBottle:
                // The new tag is what makes a later tap break the bottle: kinds are read from the
                // view's tag, and the body stays in the world.
                view->tag = tagOf(ElementKind::CrackedBottle);
                if (auto* image = dynamic_cast<platform::ImageView*>(view))
                    image->setImage(platform::Image::named(touchesOnPad() ? "WineBottleCrack@2x.png"
                                                                          : "WineBottleCrack.png"));
                if (auto* player = sharedServices().audioPlayer.get())
                    player->playAudioWithID(SoundId::WineBottleCrack);
                break;
            case ElementKind::CrackedBottle:
                // The break is shown first, while the view can still give its centre and size.
                WineBottleBreak(view->center(), view->frame().size);
                objWorld->destroyBody(body);
                state.wineBottleBrkCount += 1;
                break;
            case ElementKind::GlueBlock:
                if (!record.joint())
                    grab(record, body, point, true);
                break;
            default:
                break;
            }
        }
    }
}

// Steers the fingers that hold a body, and lets a finger without one grab what it slides onto.
void GamePlayViewController::touchesMoved(const platform::TouchSet& touches) {
    if (!mouseJointArr)
        return;
    for (const auto& touch : touches) {
        // A finger may arrive here without a record; it gets one now, and the index is looked up
        // again after that.
        if (getIndexTouch(touch.get()) < 0)
            mouseJointArr->addRecord(touch.get());
        int index = getIndexTouch(touch.get());
        Wrapper* record = mouseJointArr->recordAt(index);
        if (!record || !playing())
            continue;
        b2Vec2 point = worldPoint(*touch);
        if (record->joint()) {
            // Only the horizontal place is passed on, so a held body is pushed sideways however
            // the finger moves.
            mouseJointArr->steer(*record, point.x);
            continue;
        }
        beganMouseJointY = point.y;
        auto fixtures = mouseJointArr->fixturesAt(point);
        if (fixtures.empty())
            continue;
        // Unlike a new touch, a moving finger considers just the first fixture found.
        b2Body* body = fixtures.front()->GetBody();
        platform::View* view = Box2DAdapter::viewOf(body);
        auto kind = view ? static_cast<ElementKind>(view->tag) : ElementKind::None;
        if (touchesOnPad() || kind == ElementKind::Ice || kind == ElementKind::Block) {
            removeHint();
            removeLevelStartBar();
        }
        // Ice and bottles have no case here: sliding over them breaks nothing, that takes a new
        // touch.
        switch (kind) {
        case ElementKind::Block:
            grab(*record, body, point, false);
            slideBody = body;
            break;
        case ElementKind::FlipTeeth: {
            int i = flipTeethIndex(body);
            if (i >= 0 && levelState().flipTeethFlipped[static_cast<std::size_t>(i)])
                grab(*record, body, point, false);
            break;
        }
        case ElementKind::DraggableTeeth:
        case ElementKind::GlueBlock:
            grab(*record, body, point, false);
            break;
        default:
            break;
        }
        // A finger that found an element ends the handling of this event.
        return;
    }
}

// Releases what each lifted finger held and drops its record.
void GamePlayViewController::touchesEnded(const platform::TouchSet& touches) {
    if (!mouseJointArr)
        return;
    // Indexes are gathered and the records removed together after the loop, so that no removal
    // shifts the indexes still being looked up.
    std::vector<int> finished;
    for (const auto& touch : touches) {
        int index = getIndexTouch(touch.get());
        Wrapper* record = mouseJointArr->recordAt(index);
        if (!record)
            continue;
        if (mouseJointArr->releaseJoint(*record))
            slideBody = nullptr;
        finished.push_back(index);
    }
    mouseJointArr->removeRecords(finished);
}

// A touch the system takes away ends like a lifted one, so no joint stays behind without a finger.
void GamePlayViewController::touchesCancelled(const platform::TouchSet& touches) {
    touchesEnded(touches);
}

// Shows the burst, plays the sound and adds the score for a broken ice block. It also serves the
// machines, which get it through their context at the level start.
void GamePlayViewController::iceBreak(platform::Point centre, platform::Size size) {
    if (auto* service = sharedServices().animationPlayer.get()) {
        auto burst = service->playAnimation("IceBreakAnim.png", *animationView,
                                            touchesOnPad() ? platform::Size{150, 90}
                                                           : platform::Size{75, 45},
                                            centre, touchesMediaNow(), 1, 9, 0.3f, 0, "ice break",
                                            static_cast<std::int32_t>(AnimationSheet::IceBreak));
        // The size given to `playAnimation` is replaced by the caller's, so the burst fits the
        // block; the origin stays at zero.
        if (burst)
            burst->setBounds(platform::Rect::make(0, 0, size.width, size.height));
    }
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(SoundId::IceBlockBreak);
    // Ice hit by a bullet still bursts and sounds, but no score is added here.
    if (!contactSignals().bulletHitIceFlag) {
        double d = touchesOnPad() ? 10 : 5;
        // The width is the burst's, 1.5 times the block's for a tap: a block 60 wide gives 90 and
        // scores 100, one 100 wide gives 150 and scores 200. On a phone, a centre at (200, 120)
        // puts the label at (205, 115).
        addLabelScore(static_cast<int>(centre.x + d), static_cast<int>(centre.y - d),
                      size.width < 140 ? 100 : 200, 2);
    }
}

// The bottle's size is not used: the burst has a fixed size for each device, and the score is 200
// for every bottle.
void GamePlayViewController::WineBottleBreak(platform::Point centre, platform::Size) {
    if (auto* service = sharedServices().animationPlayer.get())
        service->playAnimation("WineBottleAnim.png", *animationView,
                               touchesOnPad() ? platform::Size{40, 40} : platform::Size{20, 20},
                               centre, touchesMediaNow(), 1, 7, 0.3f, 0, "WineBottleAnim",
                               static_cast<std::int32_t>(AnimationSheet::WineBottle));
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(SoundId::GlassRollerBreak);
    double d = touchesOnPad() ? 10 : 5;
    addLabelScore(static_cast<int>(centre.x + d), static_cast<int>(centre.y - d), 200, 2);
}

#pragma once

#include "physics/AnimationSheet.h"
#include "platform/animation/AnimationDelegate.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Image;
class Layer;
class SpriteSheetLayer;
class View;
} // namespace platform

/// The sprite-sheet animation service: every frame-by-frame picture of the game is one named
/// animation played here. It puts a sprite-sheet layer into a view's layer and animates the
/// layer's cell index; it is the delegate of every animation it plays, and turns each end
/// into a machine phase, a fish state or a signal of the shared records (the screens poll
/// them; nothing here calls a screen). While the application is in the background a stopping
/// animation is frozen for later instead.
class Animation : public platform::AnimationDelegate,
                  public std::enable_shared_from_this<Animation> {
public:
    /// The key under which every animation of the service sits on its layer.
    static constexpr const char* kAnimationKey = "animationkey";
    /// Repeat count that callers pass for an endless loop.
    static constexpr std::int32_t kForever = 2147483647;

    /// The file of a sheet in a layout (tablets, or both phones).
    static const char* sheetFileName(AnimationSheet sheet, bool pad);

    /// Loads the sheets of the layout (`deviceIsPad`) once; a sheet missing from the bundle
    /// becomes a placeholder of the size the bundle's sheet table gives.
    void loadAllImage();
    void unloadAllImage();
    const std::shared_ptr<const platform::Image>& sheetImage(AnimationSheet sheet) const;
    /// Asks for `sheet`'s pixels ahead (see `Image::prefetch`); a phone draws the tablet's
    /// sheets it shares at half their size, so their halved copies are made with them.
    void prefetchSheet(AnimationSheet sheet,
                       double keepSeconds = platform::Image::kUntilDrawn) const;

    /// Plays cells `fromFrame` to `toFrame` of `sheet` in a new sprite-sheet layer of
    /// `cellSize`, centred at `position` in `view`'s coordinates, each pass lasting
    /// `duration`, played `repeatCount` more times (0: once; `kForever`: endless).
    /// `beginTime` (media time) is honoured for the stars sheet only; the teleporting block
    /// runs back and forth. Returns the layer, now owned by the view's layer; null (and a
    /// log line) for a sheet outside the table. `name` has no effect.
    std::shared_ptr<platform::SpriteSheetLayer>
    playAnimation(std::string_view name, platform::View& view, platform::Size cellSize,
                  platform::Point position, float beginTime, std::int32_t fromFrame,
                  std::int32_t toFrame, float duration, std::int32_t repeatCount,
                  std::string_view type, std::int32_t sheet);

    /// Freezes the layer and everything under it where it stands.
    static void pauseAnimation(platform::Layer& layer);
    /// Undoes `pauseAnimation`: everything goes on from where it stood.
    static void resumeAnimation(platform::Layer& layer);

    /// Re-adds every animation frozen while in the background and resumes its layer, once:
    /// each entry leaves the list as it is resumed, and entries whose layer has left the key
    /// window's tree are dropped.
    static void resumeFrozenAnimations();

    void animationDidStart(const std::shared_ptr<const platform::Animation>& animation) override;
    void animationDidStop(const std::shared_ptr<const platform::Animation>& animation,
                          bool finished) override;

    /// How an animation came to its stop, as the machines see it: it ran to its end, it was
    /// taken off before (a restart, a teardown, its view leaving), or it was started for an
    /// earlier level load and must not move the machines of the level now in play.
    enum class Stop { Finished, TakenOff, OfEarlierLevel };

    /// Whether the layer of an animation of `type` that stopped leaves the screen; sets the
    /// phases and signals of the named machine on the way.
    bool checkForLayerRemove(const std::string& type, Stop stop);

    /// The element checks answer 1 (the name is theirs; the layer stays), 2 (theirs; the
    /// layer may go) or 5 (not theirs).
    static constexpr std::int32_t kKeepLayer = 1;
    static constexpr std::int32_t kLayerMayGo = 2;
    static constexpr std::int32_t kNotMine = 5;
    /// A rocket's timer or morph taken off early still moves the rocket on, so it launches
    /// instead of waiting on its own forever.
    std::int32_t checkRocketAnimConditions(const std::string& type, Stop stop);
    std::int32_t checkGunAnimConditions(const std::string& type, Stop stop);
    std::int32_t checkBombAnimConditions(const std::string& type, Stop stop);
    std::int32_t checkTeleportingAnimConditions(const std::string& type, Stop stop);
    /// A glue animation taken off early ends the hold as its end would: the next check lets
    /// the jar go.
    std::int32_t checkGlueBlockAnimConditions(const std::string& type, Stop stop);
    std::int32_t checkJarAnimConditions(const std::string& type);
    std::int32_t checkWaterAnimConditions(const std::string& type);

private:
    std::array<std::shared_ptr<const platform::Image>, kAnimationSheetCount> img{};
    /// The animation played most recently, as it sits on its layer (not owned).
    std::weak_ptr<const platform::Animation> anim;
};

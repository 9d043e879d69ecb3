#pragma once

#include "shared/DeviceLayout.h"

#include <array>
#include <memory>

namespace platform {
class Image;
class ImageView;
class View;
} // namespace platform

/// The scenery behind a level, chosen by its pack: a sky, up to seven drifting cloud strips
/// in the cloud layer, a foreground and, in the first pack's scenery, a turning fan. The
/// night scenery adds twinkling stars and a swinging light, the seaside an animated water
/// strip. The gameplay screen builds it at every level start and moves it once per tick.
///
/// Speeds are points (or radians, or alpha) per tick of 1/60 s. A single cloud that leaves
/// the screen on the left comes back with its left edge at the right edge of the layout; the
/// big strips go in pairs, the trailing one kept at a fixed spacing from the leading one, so
/// a pair never opens a gap.
class LevelScenery {
public:
    /// The screen's views the scenery draws into (its interface-file outlets).
    struct Views {
        platform::View* cloudView = nullptr;
        platform::ImageView* bgImage = nullptr;
        platform::ImageView* bgStaticImage = nullptr;
        platform::ImageView* fanImage = nullptr;
    };
    static constexpr int kCloudCount = 7;

    LevelScenery();
    ~LevelScenery();
    LevelScenery(const LevelScenery&) = delete;
    LevelScenery& operator=(const LevelScenery&) = delete;

    /// Builds the scenery of `pack` (0 and 4 the first, 1 to 3 the second to fourth; above 4
    /// none, though the seven empty cloud views are still made). Clouds of an earlier build
    /// are taken away first.
    void cloudIntialization(int pack, DeviceLayout layout, const Views& views);
    /// Asks for the pictures of `pack`'s scenery in `layout` to be decoded ahead (see
    /// `Image::prefetch`), kept `keepSeconds` once decoded: the level select, which knows the
    /// pack, asks for them so that a level's first frame finds its large backdrops decoded.
    /// `fan` is the screen's fan picture, which the scenery shows or hides but does not choose.
    static void askAhead(int pack, DeviceLayout layout, double keepSeconds,
                         std::shared_ptr<const platform::Image> fan = nullptr);
    /// One tick of motion. `waterCounter` is the screen's water frame (0 before its first
    /// advance, then 1 to 15): the seaside's strip shows that frame, the first until then.
    void cloudMove(int waterCounter);
    /// Takes the clouds (with their children and the water strip), the stars and the light
    /// away, as a restart does before the next build.
    void removeClouds();

    // What a test or picture reads.
    platform::ImageView* cloud(int i) const;
    platform::ImageView* pack3Star() const { return stars.get(); }
    platform::ImageView* pack3Light() const { return light.get(); }
    platform::ImageView* waterBaseAnim1() const { return waterStrip.get(); }
    float angleFan() const { return fanAngle; }
    float alphaPackLight() const { return twinkleDirection; }
    /// 1 to 4 for the scenery shown, 0 for none.
    int scenery() const { return shown; }

private:
    void buildFirstOrSecond(bool first);
    void buildThird();
    void buildFourth();
    void startLightSwing();
    void wrap(int i, double step, bool far);
    void leapfrog(int a, int b, double step, bool firstScenery);

    Views views;
    DeviceLayout layout = DeviceLayout::Tablet;
    int shown = 0;
    std::array<std::shared_ptr<platform::ImageView>, kCloudCount> clouds{};
    std::shared_ptr<platform::ImageView> stars, light, waterStrip;
    // The water strip's frames 1–15 as named for this scenery.
    std::array<std::shared_ptr<const platform::Image>, 16> stripFrames{};
    float fanAngle = 0;
    float twinkleDirection = 1;
};

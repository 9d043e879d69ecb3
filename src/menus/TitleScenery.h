#pragma once

#include "app/WaterFrames.h"
#include "shared/DeviceLayout.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ImageView;
class View;
} // namespace platform

/// The living backdrop of the title: six cloud views drifting left at their own speeds and
/// coming back from the right, a turning fan, and a water strip cycling fifteen frames, ten a
/// second (kept decoded while they cycle, see WaterFrames). Clouds 0 and 1 are single pictures; 2
/// to 5 are strips (a picture and its mirror) that go in two pairs, the trailing strip of each pair
/// kept two widths right of the leading one, so each pair is one endless band.
class TitleScenery {
public:
    struct Views {
        /// Takes the clouds, each just under `frontImage` (not owned).
        platform::View* holder = nullptr;
        /// The front picture of the backdrop, over the clouds.
        platform::ImageView* frontImage = nullptr;
        platform::ImageView* fanImage = nullptr;
        platform::ImageView* waterBaseAnim = nullptr;
    };
    static constexpr int kCloudCount = 6;

    /// The clouds' pictures in `layout`, to be asked for ahead of the title.
    static std::vector<std::string> picturesOf(DeviceLayout layout);

    TitleScenery();
    ~TitleScenery();
    TitleScenery(const TitleScenery&) = delete;
    TitleScenery& operator=(const TitleScenery&) = delete;

    /// Builds the clouds (replacing any earlier ones) and sets the fan's angle to 0.
    void createHomeView(DeviceLayout layout, const Views& views);
    /// Moves the clouds and turns the fan by one step.
    void cloudMove();
    /// One scenery step: `cloudMove`, then the water frame.
    void step();
    /// Removes the clouds (the home screen's teardown).
    void destroy();

    platform::ImageView* cloud(int i) const;
    float angleFan() const { return fanAngle; }
    int waterCounter() const { return waterFrame; }
    int waterTickCount() const { return waterTicks; }

private:
    void wrap(int i, double step);
    void pair(int a, int b, double stepA, double stepB);

    Views views;
    DeviceLayout layout = DeviceLayout::Tablet;
    std::array<std::shared_ptr<platform::ImageView>, kCloudCount> clouds{};
    float fanAngle = 0;
    int waterTicks = 0;
    int waterFrame = 0;
    // The water's frames as named for `layout`.
    std::optional<WaterFrames> waterFrames;
};

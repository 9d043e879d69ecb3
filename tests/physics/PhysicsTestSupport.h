#pragma once

#include "app/AudioPlayerController.h"
#include "physics/Animation.h"
#include "physics/StickPasses.h"
#include "platform/media/SoundEngine.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "shared/AppStatus.h"
#include "shared/AudioSwitches.h"
#include "shared/SharedServices.h"
#include "support/TestHost.h"

#include <algorithm>
#include <memory>
#include <string>

/// A test host with the shared animation service and sound player of a layout, and a play
/// view in the key window.
struct AnimationStage {
    explicit AnimationStage(const platform::Screen& screen = platform::Screen::tablet()) {
        host.makeWindow(screen);
        appStatus().deviceIsPad = screen.idiom() == platform::UserInterfaceIdiom::Pad;
        appStatus().appState = AppState::Active;
        audioSwitches().soundEnabled = true;
        service = std::make_shared<Animation>();
        service->loadAllImage();
        sharedServices().animationPlayer = service;
        auto audio = std::make_shared<AudioPlayerController>();
        audio->initAllAudioPlayers();
        sharedServices().audioPlayer = audio;
        playView = platform::View::make(platform::Rect::make(0, 0, 1024, 768));
        host.window().addSubview(playView);
    }

    std::shared_ptr<platform::SpriteSheetLayer> play(const std::string& type, AnimationSheet sheet,
                                                     float duration = 0.5f, std::int32_t repeat = 0,
                                                     std::int32_t from = 1, std::int32_t to = 10) {
        return service->playAnimation("", *playView, {100, 100}, {50, 50},
                                      static_cast<float>(host.now()), from, to, duration, repeat,
                                      type, static_cast<std::int32_t>(sheet));
    }

    /// Whether the sound player was asked to stop `sound`.
    bool stopped(SoundId sound) const {
        const auto& requests = sharedServices().audioPlayer->soundMgr->requests();
        return std::any_of(requests.begin(), requests.end(), [&](const platform::SoundRequest& r) {
            return r.action == platform::SoundAction::StopEffect &&
                   r.effect == static_cast<int>(sound);
        });
    }

    testsupport::TestHost host;
    std::shared_ptr<Animation> service;
    std::shared_ptr<platform::View> playView;
};

/// Ropes contract their sticks the given way while it lives, as before afterwards.
struct RopeLanes {
    explicit RopeLanes(StickPasses::Lanes way) : was(StickPasses::lanes()) {
        StickPasses::useLanes(way);
    }
    ~RopeLanes() { StickPasses::useLanes(was); }
    RopeLanes(const RopeLanes&) = delete;
    RopeLanes& operator=(const RopeLanes&) = delete;
    StickPasses::Lanes was;
};

/// Every way of contracting, the plain one first; a test of AVX skips where it is missing.
inline constexpr StickPasses::Lanes kEveryLanes[] = {
    StickPasses::Lanes::One, StickPasses::Lanes::Sse2, StickPasses::Lanes::Avx};

inline std::string lanesName(StickPasses::Lanes way) {
    switch (way) {
    case StickPasses::Lanes::One:
        return "One";
    case StickPasses::Lanes::Sse2:
        return "Sse2";
    case StickPasses::Lanes::Avx:
        return "Avx";
    }
    return "Unknown";
}

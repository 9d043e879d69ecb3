#pragma once

// Dropping what a launch of the game leaves in the process, for benchmarks that launch it
// more than once (the benchmark library calls each benchmark several times).
#include "app/AppDelegate.h"
#include "ostrana/core/OvSharedInstances.h"
#include "platform/animation/AnimationScheduler.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UncaughtException.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/services/AchievementBanner.h"
#include "platform/services/Analytics.h"
#include "platform/services/GameCenter.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/RatePrompt.h"
#include "platform/sounddevice/SoundDevices.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shared/SharedRecords.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Everything a launch leaves in the process, dropped as when a new process starts. The social
// client goes too: its data store would otherwise write into a home the caller removes next,
// bringing the removed folder back.
inline void
freshProcess(platform::SoundDevices::Output sound = platform::SoundDevices::Output::Silent) {
    // Benchmarks play sound as the headless game does, to no device, unless they play what a
    // window plays.
    platform::SoundDevices::install(sound);
    auto& app = platform::Application::shared();
    if (auto* window = app.keyWindow())
        window->layer()->removeAllAnimationsInTree();
    platform::RunLoop::main().reset();
    platform::NotificationCenter::defaultCenter().reset();
    app.resetForTesting();
    platform::AnimationScheduler::shared().reset();
    AppDelegate::resetShared();
    resetSharedRecords();
    platform::UserDefaults::resetStandard();
    platform::GameCenter::resetShared();
    platform::AchievementBanner::resetShared();
    platform::Analytics::resetShared();
    platform::LocalNotifications::resetShared();
    platform::RatePrompt::resetShared();
    platform::UncaughtException::resetForTesting();
    OvSharedInstances::releaseAll();
    platform::Image::clearCache();
}

// A fresh temporary folder made the game's home; the caller removes it and restores the
// home when done.
inline std::optional<std::filesystem::path> useTemporaryHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tottermere-bench-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    platform::Paths::setHome(std::filesystem::path(pattern));
    return std::filesystem::path(pattern);
}

#include "platform/media/SoundEngine.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/SoundFiles.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using platform::SoundAction;
using platform::SoundEngine;
using platform::SoundRequest;
namespace fs = std::filesystem;

namespace {

// A bundle of our own in the temporary home, so tests play real files.
fs::path useTemporaryBundle(const testsupport::TestHost& host) {
    fs::path bundle = host.home() / "bundle";
    fs::create_directories(bundle / "sounds");
    platform::Paths::setBundle(bundle);
    return bundle;
}

// Waits in real time (the audio device mixes in real time) until `done` holds.
template <typename Condition> bool eventually(Condition done, double seconds = 5.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(SoundEngine, OpensTheSilentDeviceOfTheTestEnvironment) {
    testsupport::TestHost host;
    SoundEngine engine;
    EXPECT_TRUE(engine.hasDevice()) << "tests run with ALSOFT_DRIVERS=null";
    EXPECT_FALSE(SoundEngine::isOtherAudioPlaying());
}

// A process that has nobody to listen turns devices off: its engines open none, stay silent
// and still record every request; engines made after devices are back open one again.
TEST(SoundEngine, WithDevicesTurnedOffItOpensNoneAndRecordsEveryRequest) {
    testsupport::TestHost host;
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    SoundEngine::setDevicesEnabled(false);
    struct Restore {
        ~Restore() { SoundEngine::setDevicesEnabled(true); }
    } restore;
    platform::Log::Capture log;
    SoundEngine silent;
    EXPECT_FALSE(silent.hasDevice());
    silent.setEffectFiles({"long.wav"});
    silent.playEffect(0, true);
    silent.playMusic("long.wav");
    EXPECT_FALSE(silent.isEffectPlaying(0));
    EXPECT_FALSE(silent.isMusicPlaying());
    const std::vector<SoundRequest> expected = {
        {SoundAction::PlayEffectLooped, 0, "long.wav", 0},
        {SoundAction::PlayMusic, -1, "long.wav", 1.0f},
    };
    EXPECT_EQ(silent.requests(), expected);
    EXPECT_EQ(log.count("No audio device"), 0u) << "no device was asked for";

    SoundEngine::setDevicesEnabled(true);
    SoundEngine audible;
    EXPECT_TRUE(audible.hasDevice());
}

TEST(SoundEngine, PlaysRealFilesAndRecordsEveryRequest) {
    testsupport::TestHost host;
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "caf.caf", 3.0,
                                       testsupport::SoundFileFormat::Caf));
    SoundEngine engine;
    engine.setEffectFiles({"long.wav", "caf.caf", "absent.caf"});

    engine.playEffect(0);
    engine.playEffect(1, true);
    EXPECT_TRUE(engine.isEffectPlaying(0));
    EXPECT_TRUE(engine.isEffectPlaying(1));
    engine.pauseEffect(0);
    EXPECT_FALSE(engine.isEffectPlaying(0));
    engine.stopEffect(1);
    EXPECT_FALSE(engine.isEffectPlaying(1));

    const std::vector<SoundRequest> expected = {
        {SoundAction::PlayEffect, 0, "long.wav", 0},
        {SoundAction::PlayEffectLooped, 1, "caf.caf", 0},
        {SoundAction::PauseEffect, 0, "long.wav", 0},
        {SoundAction::StopEffect, 1, "caf.caf", 0},
    };
    EXPECT_EQ(engine.requests(), expected);
}

TEST(SoundEngine, AShortEffectEndsWhileALoopedOneGoesOn) {
    testsupport::TestHost host;
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "blip.wav", 0.05));
    SoundEngine engine;
    engine.setEffectFiles({"blip.wav", "blip.wav"});
    engine.playEffect(0);
    engine.playEffect(1, true);
    EXPECT_TRUE(eventually([&] { return !engine.isEffectPlaying(0); }));
    EXPECT_TRUE(engine.isEffectPlaying(1));
}

TEST(SoundEngine, AMissingFileIsSilentAndLoggedOncePerFile) {
    testsupport::TestHost host;
    useTemporaryBundle(host);
    platform::Log::Capture log;
    SoundEngine engine;
    engine.setEffectFiles({"first.caf", "second.caf"});
    engine.playEffect(0);
    engine.playEffect(0);
    engine.playEffect(1);
    engine.playMusic("BackgroundMusic.caf");
    EXPECT_FALSE(engine.isEffectPlaying(0));
    EXPECT_FALSE(engine.isMusicPlaying());
    EXPECT_EQ(log.count("first.caf not found"), 1u);
    EXPECT_EQ(log.count("second.caf not found"), 1u);
    EXPECT_EQ(log.count("BackgroundMusic.caf not found"), 1u);
    EXPECT_EQ(engine.requests().size(), 4u);
}

TEST(SoundEngine, TheMusicLoopsWithItsOwnVolume) {
    testsupport::TestHost host;
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "tune.wav", 0.05));
    SoundEngine engine;
    engine.playMusic("tune.wav");
    engine.setMusicVolume(0.2f);
    EXPECT_FLOAT_EQ(engine.musicVolume(), 0.2f);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(engine.isMusicPlaying()) << "a 50 ms track still plays after 200 ms: it loops";
    engine.pauseMusic();
    EXPECT_FALSE(engine.isMusicPlaying());
    engine.playMusic("tune.wav");
    EXPECT_TRUE(engine.isMusicPlaying());
    engine.stopMusic();
    EXPECT_FALSE(engine.isMusicPlaying());
    engine.setMusicVolume(3.0f);
    EXPECT_FLOAT_EQ(engine.musicVolume(), 1.0f);
    EXPECT_EQ(engine.requests().front(),
              (SoundRequest{SoundAction::PlayMusic, -1, "tune.wav", 1.0f}));
}

// A second of a quiet tone, decoded in memory.
platform::SoundSamples toneSamples(int channels, double seconds = 1.0) {
    platform::SoundSamples sound;
    sound.channels = channels;
    sound.sampleRate = 8000;
    for (int i = 0; i < static_cast<int>(seconds * 8000); ++i)
        for (int c = 0; c < channels; ++c)
            sound.samples.push_back(static_cast<std::int16_t>(2000 * ((i / 8) % 2 ? 1 : -1)));
    return sound;
}

TEST(SoundEngine, PlaysATrackOfSamplesAndOnlyItsOwnPlayingStopsIt) {
    testsupport::TestHost host;
    SoundEngine engine;
    int first = engine.playTrack("first.mp4", toneSamples(2));
    EXPECT_TRUE(engine.isTrackPlaying());
    int second = engine.playTrack("second.mp4", toneSamples(1), 0.5);
    EXPECT_NE(first, second);
    EXPECT_TRUE(engine.isTrackPlaying());
    engine.stopTrack(first);
    EXPECT_TRUE(engine.isTrackPlaying()) << "an older playing no longer holds the track";
    engine.stopTrack(second);
    EXPECT_FALSE(engine.isTrackPlaying());
    engine.stopTrack(second);

    const std::vector<SoundRequest> expected = {
        {SoundAction::PlayTrack, -1, "first.mp4", 0},
        {SoundAction::PlayTrack, -1, "second.mp4", 0},
        {SoundAction::StopTrack, -1, "second.mp4", 0},
    };
    EXPECT_EQ(engine.requests(), expected) << "a stop that changes nothing is not recorded";
}

TEST(SoundEngine, ATrackEndsByItselfAndOneItCannotPlayStaysSilent) {
    testsupport::TestHost host;
    platform::Log::Capture log;
    SoundEngine engine;
    engine.playTrack("short.mp4", toneSamples(1, 0.05));
    EXPECT_TRUE(eventually([&] { return !engine.isTrackPlaying(); }));
    engine.playTrack("late.mp4", toneSamples(1, 0.5), 2.0);
    EXPECT_FALSE(engine.isTrackPlaying()) << "started past its end";
    engine.playTrack("surround.mp4", toneSamples(6));
    EXPECT_FALSE(engine.isTrackPlaying());
    EXPECT_EQ(log.count("surround.mp4 cannot be played"), 1u);
}

TEST(SoundEngine, FindsFilesInTheSoundsFolderTheBundleOrByStem) {
    testsupport::TestHost host;
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "Click.caf", 0.1));
    ASSERT_TRUE(testsupport::writeTone(bundle / "Click.caf", 0.1));
    ASSERT_TRUE(testsupport::writeTone(bundle / "Rocket.caf", 0.1));
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "JarDown.wav", 0.1));

    struct Row {
        const char* name;
        std::optional<fs::path> found;
    };
    const Row rows[] = {
        {"Click.caf", bundle / "sounds" / "Click.caf"},
        {"Rocket.caf", bundle / "Rocket.caf"},
        {"JarDown.caf", bundle / "sounds" / "JarDown.wav"},
        {"Bubbles.caf", std::nullopt},
        {"../Click.caf", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SoundEngine::findSoundFile(row.name), row.found) << row.name;
}

TEST(SoundEngine, AFileThatIsNotSoundIsSilentAndLogged) {
    testsupport::TestHost host;
    fs::path bundle = useTemporaryBundle(host);
    std::ofstream(bundle / "sounds" / "Click.caf") << "not audio";
    platform::Log::Capture log;
    SoundEngine engine;
    engine.setEffectFiles({"Click.caf"});
    engine.playEffect(0);
    engine.playEffect(0);
    EXPECT_FALSE(engine.isEffectPlaying(0));
    EXPECT_EQ(log.count("cannot be decoded"), 1u);
}

} // namespace

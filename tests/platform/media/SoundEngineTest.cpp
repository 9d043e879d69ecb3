#include "platform/media/SoundEngine.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sounddevice/SoundDevices.h"
#include "platform/ui/Application.h"
#include "support/SoundFiles.h"
#include "support/TestHost.h"

#include <AL/alc.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <thread>

using platform::SoundAction;
using platform::SoundDevices;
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

// Waits in real time (the audio device mixes in real time) until `done` holds, turning the
// main run loop meanwhile: the device's decodings come back through it.
template <typename Condition> bool eventually(Condition done, double seconds = 5.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        platform::RunLoop::main().runOnce();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Lets the decodings asked so far come back: turns the main run loop until no work has come
// from another thread for half a second.
void settleDecodings() {
    for (int i = 0; i < 100 && platform::RunLoop::main().waitForPerform(0.5); ++i) {
    }
}

// The tests run with OpenAL's null driver, where a device would only mix into nothing: the
// engine plays through the silent output and never starts a device.
TEST(SoundEngine, WithTheNullDriverItPlaysSilentlyWithoutADevice) {
    testsupport::TestHost host;
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    ASSERT_EQ(SoundDevices::forRun(false), SoundDevices::Output::Silent)
        << "tests run with ALSOFT_DRIVERS=null";
    SoundEngine engine;
    EXPECT_TRUE(engine.hasDevice());
    engine.setEffectFiles({"long.wav"});
    engine.playEffect(0);
    EXPECT_TRUE(engine.isEffectPlaying(0));
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "no device context was made";
    EXPECT_FALSE(SoundEngine::isOtherAudioPlaying());
}

TEST(SoundDevices, ARunIsSilentHeadlessOrWhenOpenAlCanOnlyUseTheNullDriver) {
    struct Row {
        const char* drivers;
        bool onlyNull;
    };
    const Row rows[] = {
        {"null", true},   {" null ", true},      {"null,", true},      {"null,null", true},
        {"pulse", false}, {"pulse,null", false}, {"null,alsa", false}, {"-pulse", false},
        {"", false},      {",", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SoundDevices::namesOnlyTheNullDriver(row.drivers), row.onlyNull)
            << '"' << row.drivers << '"';
    EXPECT_FALSE(SoundDevices::namesOnlyTheNullDriver(nullptr));
    EXPECT_EQ(SoundDevices::forRun(true), SoundDevices::Output::Silent);
}

// A program that installs no output (a level tool) has engines that record every request
// and play nothing.
TEST(SoundEngine, WithoutAnInstalledOutputItRecordsAndStaysSilent) {
    testsupport::TestHost host;
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    SoundEngine::setOutputMaker(nullptr);
    SoundEngine engine;
    EXPECT_FALSE(engine.hasDevice());
    engine.setEffectFiles({"long.wav"});
    engine.playEffect(0);
    engine.playMusic("long.wav");
    EXPECT_FALSE(engine.isEffectPlaying(0));
    EXPECT_FALSE(engine.isMusicPlaying());
    EXPECT_EQ(engine.requests().size(), 2u);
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

// The playing tests run on the device through OpenAL's null driver, which mixes in real time,
// and on the silent output, which must answer just as that device does.
class SoundOutputs : public ::testing::TestWithParam<SoundDevices::Output> {
protected:
    testsupport::TestHost host;
    void SetUp() override { SoundDevices::install(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(DeviceAndSilent, SoundOutputs,
                         ::testing::Values(SoundDevices::Output::Device,
                                           SoundDevices::Output::Silent),
                         [](const auto& info) {
                             return info.param == SoundDevices::Output::Device ? "Device"
                                                                               : "Silent";
                         });

TEST_P(SoundOutputs, PlaysRealFilesAndRecordsEveryRequest) {
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "caf.caf", 3.0,
                                       testsupport::SoundFileFormat::Caf));
    SoundEngine engine;
    ASSERT_TRUE(engine.hasDevice());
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

// A rule that stops an effect at every tick leaves one stop in the record, not one a tick;
// a stop after anything else, or of another effect, is recorded as before, and the stop
// still reaches the output each time.
TEST_P(SoundOutputs, AStopRepeatedTickAfterTickIsRecordedOnce) {
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    SoundEngine engine;
    engine.setEffectFiles({"long.wav", "long.wav"});
    for (int tick = 0; tick < 600; ++tick)
        engine.stopEffect(0);
    engine.stopEffect(1);
    engine.stopEffect(0);
    engine.playEffect(0, true);
    EXPECT_TRUE(engine.isEffectPlaying(0));
    engine.stopEffect(0);
    EXPECT_FALSE(engine.isEffectPlaying(0)) << "a repeated stop still stops";
    engine.playEffect(0, true);
    for (int tick = 0; tick < 3; ++tick)
        engine.stopEffect(0);
    EXPECT_FALSE(engine.isEffectPlaying(0));

    const std::vector<SoundRequest> expected = {
        {SoundAction::StopEffect, 0, "long.wav", 0},
        {SoundAction::StopEffect, 1, "long.wav", 0},
        {SoundAction::StopEffect, 0, "long.wav", 0},
        {SoundAction::PlayEffectLooped, 0, "long.wav", 0},
        {SoundAction::StopEffect, 0, "long.wav", 0},
        {SoundAction::PlayEffectLooped, 0, "long.wav", 0},
        {SoundAction::StopEffect, 0, "long.wav", 0},
    };
    EXPECT_EQ(engine.requests(), expected);
}

TEST_P(SoundOutputs, AShortEffectEndsWhileALoopedOneGoesOn) {
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "blip.wav", 0.05));
    SoundEngine engine;
    engine.setEffectFiles({"blip.wav", "blip.wav"});
    engine.playEffect(0);
    engine.playEffect(1, true);
    EXPECT_TRUE(eventually([&] { return !engine.isEffectPlaying(0); }));
    EXPECT_TRUE(engine.isEffectPlaying(1));
}

TEST_P(SoundOutputs, AMissingFileIsSilentAndLoggedOncePerFile) {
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

TEST_P(SoundOutputs, TheMusicLoopsWithItsOwnVolume) {
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "tune.wav", 0.05));
    SoundEngine engine;
    engine.playMusic("tune.wav");
    engine.setMusicVolume(0.2f);
    EXPECT_FLOAT_EQ(engine.musicVolume(), 0.2f);
    settleDecodings();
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

TEST_P(SoundOutputs, PlaysATrackOfSamplesAndOnlyItsOwnPlayingStopsIt) {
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
        {SoundAction::PlayTrack, -1, "second.mp4", 0, 0.5},
        {SoundAction::StopTrack, -1, "second.mp4", 0},
    };
    EXPECT_EQ(engine.requests(), expected) << "a stop that changes nothing is not recorded";
}

TEST_P(SoundOutputs, ATrackEndsByItselfAndOneItCannotPlayStaysSilent) {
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

// A phone suspends an application's sound with it. While the application is away no voice
// is heard; on its return each voice that played plays on from where it stood (a half-second
// effect away for longer than its length still has its rest to play), and one paused before
// stays paused. The device and the silent output keep the same time.
TEST_P(SoundOutputs, AwayEveryVoiceHoldsAndOnTheReturnPlaysOnFromWhereItStood) {
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "half.wav", 0.5));
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "tune.wav", 0.05));
    auto& app = platform::Application::shared();
    SoundEngine engine;
    engine.setEffectFiles({"half.wav", "long.wav", "long.wav"});
    engine.playEffect(0);
    engine.playEffect(1, true);
    engine.playEffect(2);
    engine.pauseEffect(2);
    engine.playMusic("tune.wav");
    engine.playTrack("movie.mp4", toneSamples(1, 0.5));
    auto heard = [&] {
        return std::vector<bool>{engine.isEffectPlaying(0), engine.isEffectPlaying(1),
                                 engine.isEffectPlaying(2), engine.isMusicPlaying(),
                                 engine.isTrackPlaying()};
    };
    ASSERT_EQ(heard(), (std::vector<bool>{true, true, false, true, true}));
    const std::size_t requested = engine.requests().size();

    app.sendToBackground();
    EXPECT_TRUE(engine.isSuspended());
    EXPECT_EQ(heard(), std::vector<bool>(5, false)) << "nothing is heard while away";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(heard(), std::vector<bool>(5, false));

    app.returnToForeground();
    EXPECT_FALSE(engine.isSuspended());
    EXPECT_EQ(heard(), (std::vector<bool>{true, true, false, true, true}))
        << "the half-second voices did not run out while away; the paused one stays paused";
    EXPECT_EQ(engine.requests().size(), requested) << "nothing was asked again";
    EXPECT_TRUE(eventually([&] { return !engine.isEffectPlaying(0) && !engine.isTrackPlaying(); }))
        << "and they end by themselves";
    EXPECT_TRUE(engine.isEffectPlaying(1));
    EXPECT_TRUE(engine.isMusicPlaying());
}

// A request made while away is recorded and acts as it would at the return: what is stopped
// or paused stays so, what is started is first heard at the return. An engine made while the
// application is away starts held.
TEST_P(SoundOutputs, ARequestMadeWhileAwayActsAsItWouldAtTheReturn) {
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "tune.wav", 0.05));
    auto& app = platform::Application::shared();
    SoundEngine engine;
    engine.setEffectFiles({"long.wav", "long.wav", "long.wav", "long.wav"});
    engine.playEffect(0);
    engine.playEffect(1);
    engine.playEffect(3, true);
    engine.playMusic("tune.wav");
    engine.playTrack("first.mp4", toneSamples(1, 2.0));

    app.sendToBackground();
    engine.clearRequests();
    engine.stopEffect(0);
    engine.pauseEffect(1);
    engine.playEffect(2);
    engine.playEffect(3, true); // a held voice asked to play starts again, at the return
    engine.stopMusic();
    engine.playTrack("second.mp4", toneSamples(1, 2.0), 0.5);
    EXPECT_FALSE(engine.isEffectPlaying(2)) << "started while away: silent until the return";
    EXPECT_FALSE(engine.isEffectPlaying(3));
    EXPECT_FALSE(engine.isTrackPlaying());
    const std::vector<SoundRequest> expected = {
        {SoundAction::StopEffect, 0, "long.wav", 0},
        {SoundAction::PauseEffect, 1, "long.wav", 0},
        {SoundAction::PlayEffect, 2, "long.wav", 0},
        {SoundAction::PlayEffectLooped, 3, "long.wav", 0},
        {SoundAction::StopMusic, -1, "", 0},
        {SoundAction::PlayTrack, -1, "second.mp4", 0, 0.5},
    };
    EXPECT_EQ(engine.requests(), expected);
    SoundEngine later;
    EXPECT_TRUE(later.isSuspended()) << "made while away";

    app.returnToForeground();
    EXPECT_FALSE(later.isSuspended());
    EXPECT_FALSE(engine.isEffectPlaying(0));
    EXPECT_FALSE(engine.isEffectPlaying(1));
    EXPECT_TRUE(engine.isEffectPlaying(2));
    EXPECT_TRUE(engine.isEffectPlaying(3));
    EXPECT_FALSE(engine.isMusicPlaying());
    EXPECT_TRUE(engine.isTrackPlaying());
    EXPECT_EQ(engine.requests(), expected) << "the return asks nothing of its own";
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

TEST_P(SoundOutputs, AFileThatIsNotSoundIsSilentAndLogged) {
    fs::path bundle = useTemporaryBundle(host);
    std::ofstream(bundle / "sounds" / "Click.caf") << "not audio";
    platform::Log::Capture log;
    SoundEngine engine;
    engine.setEffectFiles({"Click.caf"});
    settleDecodings();
    engine.playEffect(0);
    engine.playEffect(0);
    EXPECT_FALSE(engine.isEffectPlaying(0));
    EXPECT_EQ(log.count("cannot be decoded"), 1u);
}

// The effect list is decoded ahead, off the main thread: the first play of an effect finds
// its sound ready, here even though its file went away in the meantime.
TEST(SoundEngine, TheDeviceDecodesTheEffectListAheadOfTheFirstPlay) {
    testsupport::TestHost host;
    SoundDevices::install(SoundDevices::Output::Device);
    fs::path bundle = useTemporaryBundle(host);
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", 3.0));
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "tune.wav", 3.0));
    SoundEngine engine;
    ASSERT_TRUE(engine.hasDevice());
    engine.setEffectFiles({"long.wav"});
    engine.prepare({"tune.wav"});
    settleDecodings();
    fs::remove(bundle / "sounds" / "long.wav");
    fs::remove(bundle / "sounds" / "tune.wav");
    engine.playEffect(0);
    engine.playMusic("tune.wav");
    EXPECT_TRUE(eventually([&] { return engine.isEffectPlaying(0) && engine.isMusicPlaying(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    platform::RunLoop::main().runOnce();
    EXPECT_TRUE(engine.isEffectPlaying(0)) << "the voice really plays, not only waits";
    EXPECT_TRUE(engine.isMusicPlaying());
}

// The calling thread's page faults so far: the first writing of fresh memory.
long pageFaultsSoFar() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The device's copy of a sound decoded ahead is made on the decoder's thread: the main thread
// takes it without writing the fresh memory it fills (a long sound's hundreds of pages, which
// cost a frame as much time on a virtual machine), and it plays.
TEST(SoundEngine, TheDeviceFillsTheBufferOfASoundDecodedAheadOffTheMainThread) {
    testsupport::TestHost host;
    SoundDevices::install(SoundDevices::Output::Device);
    fs::path bundle = useTemporaryBundle(host);
    constexpr double kSeconds = 120;
    ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / "long.wav", kSeconds));
    SoundEngine engine;
    ASSERT_TRUE(engine.hasDevice());
    // What the device's copy of it takes in pages of memory: 16-bit samples.
    const long pages =
        static_cast<long>(kSeconds * testsupport::kToneSampleRate * sizeof(std::int16_t) / 4096);
    long before = pageFaultsSoFar();
    engine.setEffectFiles({"long.wav"});
    settleDecodings();
    long taken = pageFaultsSoFar() - before;
    EXPECT_LT(taken, pages / 4) << taken << " page faults for a sound of " << pages << " pages";
    engine.playEffect(0);
    EXPECT_TRUE(eventually([&] { return engine.isEffectPlaying(0); }));
}

// A sound asked before its decoding is back plays as soon as it is, and counts as playing
// meanwhile; one stopped or paused meanwhile stays silent.
TEST(SoundEngine, ASoundAskedBeforeItIsDecodedPlaysWhenReadyUnlessStoppedMeanwhile) {
    testsupport::TestHost host;
    SoundDevices::install(SoundDevices::Output::Device);
    fs::path bundle = useTemporaryBundle(host);
    for (const char* name : {"a.wav", "b.wav", "c.wav", "tune.wav"})
        ASSERT_TRUE(testsupport::writeTone(bundle / "sounds" / name, 3.0));
    SoundEngine engine;
    engine.setEffectFiles({"a.wav", "b.wav", "c.wav"});
    // Nothing has come back yet: the run loop has not turned.
    engine.playEffect(0);
    engine.playEffect(1);
    engine.playEffect(2, true);
    engine.playMusic("tune.wav");
    EXPECT_TRUE(engine.isEffectPlaying(0));
    EXPECT_TRUE(engine.isEffectPlaying(2));
    EXPECT_TRUE(engine.isMusicPlaying());
    engine.stopEffect(1);
    engine.pauseEffect(2);
    EXPECT_FALSE(engine.isEffectPlaying(1));
    EXPECT_FALSE(engine.isEffectPlaying(2));
    settleDecodings();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(engine.isEffectPlaying(0)) << "started when its sound was ready";
    EXPECT_TRUE(engine.isMusicPlaying());
    EXPECT_FALSE(engine.isEffectPlaying(1)) << "stopped before it was ready";
    EXPECT_FALSE(engine.isEffectPlaying(2)) << "paused before it was ready";
}

} // namespace

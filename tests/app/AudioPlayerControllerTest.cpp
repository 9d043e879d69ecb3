/*
 * Checks which requests the audio controller sends to its sound engine, and that the bundled sound
 * files can really be played. Most tests build a Player, whose bundle holds generated tones, then
 * play or stop sounds by id and compare the engine's request log or its playing state. The log is
 * kept by soundMgr, which exists from initAllAudioPlayers until destroyAllAudioPlayers. The last
 * test uses the game's own bundle instead, decoding each file before playing it through the
 * controller.
 */
#include "app/AudioPlayerController.h"
#include "platform/foundation/Paths.h"
#include "platform/media/SoundEngine.h"
#include "shared/SharedRecords.h"
#include "support/SoundFiles.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>

using platform::SoundAction;
using platform::SoundRequest;
namespace fs = std::filesystem;

namespace {

// A sound player over a bundle of our own, every catalogue file a real three-second tone.
struct Player {
    // Declared before the controller, so the host is built first and destroyed last; the
    // constructor also needs its home folder.
    testsupport::TestHost host;
    AudioPlayerController audio;
    // The tones are written and the bundle is set before the players are initialised, so that they
    // find these files. Three seconds is long enough for a sound to be still playing when a test
    // asks for it again.
    Player(bool soundEnabled = true) {
        fs::path bundle = host.home() / "bundle";
        for (auto name : AudioPlayerController::effectFileNames())
            testsupport::writeTone(bundle / "sounds" / std::string(name), 3.0);
        testsupport::writeTone(bundle / "sounds" / "BackgroundMusic.caf", 3.0);
        platform::Paths::setBundle(bundle);
        audioSwitches().soundEnabled = soundEnabled;
        audio.initAllAudioPlayers();
    }
    // Reads through soundMgr, so it must not be called after the teardown, when that pointer is
    // null.
    const std::vector<SoundRequest>& requests() const { return audio.soundMgr->requests(); }
};

// Builds the request expected for an effect. The last field is 0 because effects carry no volume
// here, unlike music requests.
SoundRequest effect(SoundId id, const char* file, bool looped = false) {
    return {looped ? SoundAction::PlayEffectLooped : SoundAction::PlayEffect, static_cast<int>(id),
            file, 0};
}

struct PlayCase {
    const char* name;
    std::vector<SoundId> played;
    bool soundEnabled;
    std::vector<SoundRequest> expected;
};

class SoundCatalogue : public ::testing::TestWithParam<PlayCase> {};

// Compares the whole log, so a surplus request fails as surely as a missing one. Two plays of
// JarDropWood must leave one request, two of GlassRollerImpact must leave two.
TEST_P(SoundCatalogue, PlaysByItsRules) {
    const auto& c = GetParam();
    Player player(c.soundEnabled);
    for (SoundId id : c.played)
        player.audio.playAudioWithID(id);
    EXPECT_EQ(player.requests(), c.expected);
}

// Music is logged with id -1 and as two requests: a start at 1.0, then a volume of 0.2. The lambda
// turns each name into part of the test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rules, SoundCatalogue,
    ::testing::Values(
        PlayCase{"MusicAtAFifthOfFullVolume",
                 {SoundId::BackgroundMusic},
                 true,
                 {{SoundAction::PlayMusic, -1, "BackgroundMusic.caf", 1.0f},
                  {SoundAction::SetMusicVolume, -1, "", 0.2f}}},
        PlayCase{"MusicIgnoresTheSoundSwitch",
                 {SoundId::BackgroundMusic},
                 false,
                 {{SoundAction::PlayMusic, -1, "BackgroundMusic.caf", 1.0f},
                  {SoundAction::SetMusicVolume, -1, "", 0.2f}}},
        PlayCase{"EffectsOnlyWhileSoundIsOn", {SoundId::Click, SoundId::Rocket}, false, {}},
        PlayCase{
            "AnEffectPlaysOnce", {SoundId::Click}, true, {effect(SoundId::Click, "Click.caf")}},
        PlayCase{"FishIdleLoops",
                 {SoundId::FishIdle},
                 true,
                 {effect(SoundId::FishIdle, "fish_Idle.caf", true)}},
        PlayCase{"JarDropWoodIsNotRestartedWhilePlaying",
                 {SoundId::JarDropWood, SoundId::JarDropWood},
                 true,
                 {effect(SoundId::JarDropWood, "jar_drop_wood.caf")}},
        PlayCase{"IceCollideIsNotRestartedWhilePlaying",
                 {SoundId::IceCollide, SoundId::IceCollide},
                 true,
                 {effect(SoundId::IceCollide, "Ice_Collide.caf")}},
        PlayCase{"AWineBottleImpactPlaysAgain",
                 {SoundId::GlassRollerImpact, SoundId::GlassRollerImpact},
                 true,
                 {effect(SoundId::GlassRollerImpact, "GlassRoller_Impact.caf"),
                  effect(SoundId::GlassRollerImpact, "GlassRoller_Impact.caf")}},
        PlayCase{"TheSpareFishJumpsPlayTheFishJumpFile",
                 {SoundId::FishJump2, SoundId::FishJump3},
                 true,
                 {effect(SoundId::FishJump2, "FishJump.caf"),
                  effect(SoundId::FishJump3, "FishJump.caf")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioPlayerController, FishSoundsStopInTheirOrderAndTheSpillPlaysOn) {
    Player player;
    player.audio.playAudioWithID(SoundId::FishIdle);
    player.audio.playAudioWithID(SoundId::FishWaterSpill);
    // Drops the two play requests, leaving only the stops to compare.
    player.audio.soundMgr->clearRequests();
    player.audio.stopAllFishSounds();
    std::vector<SoundRequest> expected;
    // All six stops are expected although only FishIdle was started: the controller does not ask
    // first what is playing. The order counts too, since the lists are compared element by
    // element.
    for (auto [id, file] : {std::pair{SoundId::FishIdle, "fish_Idle.caf"},
                            {SoundId::FishHappy, "fish_Happy.caf"},
                            {SoundId::FishHitDown, "fish_HitDown.caf"},
                            {SoundId::FishScared, "fish_Scared.caf"},
                            {SoundId::FishSweating, "fish_Sweating.caf"},
                            {SoundId::FishCrying, "fish_Crying.caf"}})
        expected.push_back({SoundAction::StopEffect, static_cast<int>(id), file, 0});
    EXPECT_EQ(player.requests(), expected);
    EXPECT_FALSE(player.audio.isPlaying(SoundId::FishIdle));
    EXPECT_TRUE(player.audio.isPlaying(SoundId::FishWaterSpill));
}

TEST(AudioPlayerController, StopAndPauseTellMusicFromEffects) {
    Player player;
    player.audio.playAudioWithID(SoundId::BackgroundMusic);
    player.audio.playAudioWithID(SoundId::Ambience);
    EXPECT_TRUE(player.audio.soundMgr->isMusicPlaying());
    EXPECT_TRUE(player.audio.isPlaying(SoundId::Ambience));
    // A paused effect must no longer report itself as playing, just like a stopped one.
    player.audio.pauseAudioWithID(SoundId::Ambience);
    player.audio.stopAudioWithID(SoundId::BackgroundMusic);
    EXPECT_FALSE(player.audio.isPlaying(SoundId::Ambience));
    EXPECT_FALSE(player.audio.soundMgr->isMusicPlaying());
    // Stopping music names no file and uses id -1; only the final request is looked at here.
    EXPECT_EQ(player.requests().back(), (SoundRequest{SoundAction::StopMusic, -1, "", 0}));
}

TEST(AudioPlayerController, TheEffectListHasFortyTwoNamesWithClickInSlotZero) {
    // With 42 names the last slot is 41. Checking the first, one in between and the last reveals a
    // name inserted or dropped between them, even if the total still fits.
    const auto& names = AudioPlayerController::effectFileNames();
    EXPECT_EQ(names.size(), 42u);
    EXPECT_EQ(names[0], "Click.caf");
    EXPECT_EQ(names[7], "highscore.caf");
    EXPECT_EQ(names[41], "MetalRod_MoveUp.caf");
}

// Once soundMgr is null, play, stop and query calls must do nothing rather than use it. The log is
// gone with it, so only isPlaying is left to ask.
TEST(AudioPlayerController, AfterTheTeardownNothingPlays) {
    Player player;
    player.audio.destroyAllAudioPlayers();
    EXPECT_EQ(player.audio.soundMgr, nullptr);
    player.audio.playAudioWithID(SoundId::Click);
    player.audio.stopAllFishSounds();
    EXPECT_FALSE(player.audio.isPlaying(SoundId::Click));
}

} // namespace

TEST(AudioPlayerController, EverySoundItCanPlayIsAReadableFileOfTheBundle) {
    testsupport::TestHost host; // the game's own bundle
    std::vector<std::string> names(AudioPlayerController::effectFileNames().begin(),
                                   AudioPlayerController::effectFileNames().end());
    names.emplace_back(AudioPlayerController::kMusicFile);
    for (const auto& name : names) {
        auto file = platform::SoundEngine::findSoundFile(name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(file->filename(), name) << "the file itself, not a stand-in";
        // libsndfile wants the format field zero when a file is opened for reading, and fills in
        // the rest itself.
        SF_INFO info{};
        SNDFILE* sound = sf_open(file->c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr) << name << ": " << sf_strerror(nullptr);
        // sf_readf_short counts frames, not samples, so the buffer needs room for each channel:
        // 1000 stereo frames fill 2000 shorts.
        std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_short(sound, samples.data(), info.frames);
        sf_close(sound);
        // The mask strips the sample encoding, leaving the container type to compare.
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_CAF) << name;
        EXPECT_GE(info.channels, 1) << name;
        EXPECT_LE(info.channels, 2) << name;
        double seconds = static_cast<double>(info.frames) / info.samplerate;
        EXPECT_GT(seconds, 0.05) << name;
        EXPECT_LT(seconds, 20.0) << name;
        int loudest = 0;
        // Finds the peak over all channels. As an int, -32768 has the magnitude 32768, which a
        // short could not hold. The limit of 3000 is about 9 percent of full scale.
        for (short sample : samples)
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        EXPECT_GT(loudest, 3000) << name << " is all but silent";
    }

    // Effects are dropped while this switch is off, so the loop below needs it on.
    audioSwitches().soundEnabled = true;
    AudioPlayerController audio;
    audio.initAllAudioPlayers();
    // Each effect is queried right after its start, before even a short one can run out. Music is
    // played separately because its state is asked of soundMgr, not of isPlaying.
    for (int id = 1; id < kSoundCount; ++id) {
        audio.playAudioWithID(static_cast<SoundId>(id));
        EXPECT_TRUE(audio.isPlaying(static_cast<SoundId>(id))) << "sound " << id;
    }
    audio.playAudioWithID(SoundId::BackgroundMusic);
    EXPECT_TRUE(audio.soundMgr->isMusicPlaying());
}

/*
 * Parses small JSON recipes into voices, renders them to samples and writes those out as CAF
 * files, checking each stage by its results. Most of the synthesis tests follow one path: recipe
 * text goes through the parser, the recipe goes to the renderer, and the samples are then measured
 * for peak, silence or the strength of one frequency. The file tests go on from there to the disk,
 * inside the home of a test host, and look at what is left there after a success or a refusal.
 */
#include "SoundRecipe.h"
#include "Synthesizer.h"

#include "support/TestHost.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A recipe that fails to parse is reported here with the parser's message, and the test then goes
// on with a default recipe instead of reading an empty optional.
SoundRecipe recipeOf(const char* text, const std::string& name = "test") {
    std::string error;
    auto recipe = SoundRecipeReader::parse(json::parse(text), name, error);
    EXPECT_TRUE(recipe) << error;
    return recipe.value_or(SoundRecipe{});
}

// The stretch runs from `from` up to but not including `to`, and is cut at the end of the samples.
// An empty stretch gives 0, so a check for silence means something only if the stretch holds
// samples.
double loudest(const std::vector<double>& samples, std::size_t from, std::size_t to) {
    double peak = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// The strength of one frequency in a stretch of samples (a single-bin Fourier sum).
double strengthAt(const std::vector<double>& samples, int rate, double hz, std::size_t from,
                  std::size_t to) {
    double re = 0, im = 0;
    // Unlike in loudest, `to` is not cut to the size here: the caller must keep it within the
    // samples and above `from`.
    for (std::size_t i = from; i < to; ++i) {
        double phase = 2 * M_PI * hz * static_cast<double>(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    // Taking the length of the (re, im) pair makes the phase of the tone irrelevant, and dividing
    // by the count makes stretches of different lengths comparable. A steady sine of amplitude A
    // at this frequency gives about A / 2.
    return std::hypot(re, im) / static_cast<double>(to - from);
}

} // namespace

TEST(SoundRecipe, ReadsNotesAsTheirFrequencies) {
    struct Row {
        const char* note;
        double hz;
    };
    const Row rows[] = {{"A4", 440},       {"A5", 880},       {"C4", 261.6256},
                        {"C#5", 554.3653}, {"Bb3", 233.0819}, {"E2", 82.4069}};
    for (const auto& row : rows) {
        auto hz = SoundRecipeReader::noteFrequency(row.note);
        ASSERT_TRUE(hz) << row.note;
        EXPECT_NEAR(*hz, row.hz, 0.001) << row.note;
    }
    // In turn: a letter outside A to G, no octave, a digit too many, a lower-case letter, a sharp
    // without an octave, and nothing at all.
    for (const char* text : {"H4", "A", "A44", "a4", "C#", ""})
        EXPECT_FALSE(SoundRecipeReader::noteFrequency(text)) << text;
}

TEST(SoundRecipe, RefusesSlipsWithAMessageThatSaysWhere) {
    struct Row {
        const char* recipe;
        const char* says;
    };
    // Voices and tracks are counted from 1 in the messages, and an empty voice {} is valid, so the
    // "organ" row must blame voice 2. At tempo 120 a quarter note lasts 0.5 s: C4/1 therefore
    // lasts 2.0 s and overruns its 1 s sound, while C4/4 fills only half of the 1 s loop.
    const Row rows[] = {
        {R"({"voices": [{"wave": "sine"}]})", "needs seconds"},
        {R"({"seconds": 1})", "needs voices or music"},
        {R"({"seconds": 1, "voices": [{"wave": "sine", "frq": 440}]})",
         "voice 1: voice: unknown key \"frq\""},
        {R"({"seconds": 1, "voices": [{}, {"wave": "organ"}]})", "voice 2: wave \"organ\""},
        {R"({"seconds": 1, "voices": [{"at": 1.5}]})", "voice 1: the voice starts"},
        {R"({"seconds": 1, "voices": [{"freq": [[0.5, 200], [0.1, 300]]}]})", "time order"},
        {R"({"seconds": 1, "voices": [{"freq": -5}]})", "freq values must be above 0"},
        {R"({"seconds": 1, "voices": [{"filter": {"type": "notch", "freq": 500}}]})",
         "filter type"},
        {R"({"seconds": 1, "voices": [{"repeat": {"count": 0}}]})", "repeat count"},
        {R"({"seconds": 1, "rate": 4000, "voices": [{}]})", "rate must be"},
        {R"({"seconds": 1, "music": {"tempo": 120, "instruments": {"a": {}},
             "tracks": [{"instrument": "b", "notes": "C4/4"}]}})",
         "track 1: instrument must name"},
        {R"({"seconds": 1, "music": {"tempo": 120, "instruments": {"a": {}},
             "tracks": [{"instrument": "a", "notes": "C4/3"}]}})",
         "the value must be"},
        {R"({"seconds": 1, "music": {"tempo": 120, "instruments": {"a": {}},
             "tracks": [{"instrument": "a", "notes": "C4/1"}]}})",
         "the notes last 2.0"},
        {R"({"seconds": 1, "loop": true, "music": {"tempo": 120, "instruments": {"a": {}},
             "tracks": [{"instrument": "a", "notes": "C4/4"}]}})",
         "in a loop every track must last the whole sound"},
    };
    for (const auto& row : rows) {
        std::string error;
        auto recipe = SoundRecipeReader::parse(json::parse(row.recipe), "slip", error);
        EXPECT_FALSE(recipe) << row.recipe;
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
    }
}

TEST(Synthesizer, RendersTheLengthAndPeakItIsToldAndTheSameSamplesEveryTime) {
    auto recipe = recipeOf(R"({"seconds": 0.5, "rate": 22050, "peak": 0.5, "voices": [
        {"wave": "noise", "decay": 0.1, "filter": {"type": "lowpass", "freq": [4000, 300]}},
        {"wave": "saw", "freq": [220, 440], "length": 0.3, "vibrato": [6, 0.5]},
        {"wave": "square", "freq": 660, "at": 0.1, "length": 0.2,
         "repeat": {"count": 5, "spread": 0.2, "pitch": 3, "gain": 0.5}}]})");
    auto first = Synthesizer::render(recipe);
    // 0.5 s at 22050 samples a second is 11025. The test stops here on a wrong size, because
    // back() below needs at least one sample.
    ASSERT_EQ(first.size(), 11025u);
    EXPECT_NEAR(loudest(first, 0, first.size()), 0.5, 1e-12);
    // The comparison is exact, down to the last bit, so the noise and the spread of the repeats
    // must come out the same on each render.
    EXPECT_EQ(first, Synthesizer::render(recipe)) << "a recipe always renders the same";
    EXPECT_LT(std::fabs(first.back()), 1e-3) << "a sound that does not loop fades out";
}

TEST(Synthesizer, APitchedVoiceSoundsAtItsNoteAndStaysSilentOutsideItsTime) {
    auto recipe = recipeOf(R"({"seconds": 1.0, "voices": [
        {"wave": "sine", "freq": 440, "at": 0.25, "length": 0.5}]})");
    auto samples = Synthesizer::render(recipe);
    const int rate = recipe.rate;
    // The voice sounds from 0.25 s to 0.75 s. Both silent stretches stop a sample or so short of
    // those edges, to allow for rounding, and must be exactly zero.
    EXPECT_EQ(loudest(samples, 0, rate / 4 - 1), 0.0);
    EXPECT_EQ(loudest(samples, 3 * rate / 4 + 1, samples.size()), 0.0);
    // The middle third of the second lies well inside the voice's time, so its start and end do
    // not blur the measurement.
    auto middle = [&](double hz) { return strengthAt(samples, rate, hz, rate / 3, rate * 2 / 3); };
    EXPECT_GT(middle(440), 0.3);
    EXPECT_LT(middle(660), 0.01);
}

TEST(Synthesizer, ALoopCarriesWhatSoundsPastItsEndBackToItsStart) {
    const char* text = R"({"seconds": 1.0, "loop": LOOP, "voices": [
        {"wave": "sine", "freq": 300, "at": 0.8, "length": 0.4}]})";
    // LOOP is no JSON value: it has to be replaced in both copies before they are parsed. The two
    // recipes then differ in nothing but the loop flag.
    std::string looped = text, plain = text;
    looped.replace(looped.find("LOOP"), 4, "true");
    plain.replace(plain.find("LOOP"), 4, "false");
    auto loop = Synthesizer::render(recipeOf(looped.c_str()));
    auto once = Synthesizer::render(recipeOf(plain.c_str()));
    // The recipes name no rate, so this figure has to agree with the rate the parser falls back
    // on. The voice runs from 0.8 s to 1.2 s, and its last 0.2 s wrap to the start, which covers
    // the 0.1 s measured here.
    const std::size_t rate = 44100;
    EXPECT_GT(loudest(loop, 0, rate / 10), 0.5) << "the last 0.2 s sound again at the start";
    EXPECT_EQ(loudest(once, 0, rate / 10), 0.0);
}

TEST(Synthesizer, MusicPlacesEachNoteOnItsBeat) {
    auto recipe = recipeOf(R"({"seconds": 2.0, "music": {"tempo": 120,
        "instruments": {"pluck": {"wave": "sine", "decay": 0.05}},
        "tracks": [{"instrument": "pluck", "notes": "A4/4 r/4 | E5/2"}]}})");
    // A rest takes up time but makes no voice, so three entries in the notes give two voices.
    ASSERT_EQ(recipe.voices.size(), 2u);
    EXPECT_DOUBLE_EQ(recipe.voices[0].at, 0.0);
    EXPECT_DOUBLE_EQ(recipe.voices[0].length, 0.5);
    EXPECT_DOUBLE_EQ(recipe.voices[1].at, 1.0) << "after a beat's note and a beat's rest";
    // Each point of a pitch holds its frequency in hertz as the second value; E5 is 659.255 Hz.
    EXPECT_NEAR(recipe.voices[1].pitch.front().second, 659.255, 0.001);
}

TEST(Synthesizer, WritesACafFileThatLibsndfileReadsBack) {
    testsupport::TestHost host;
    auto recipe = recipeOf(R"({"seconds": 0.2, "rate": 22050, "voices": [{"freq": 500}]})");
    auto pcm = Synthesizer::toPcm16(Synthesizer::render(recipe));
    fs::path file = host.home() / "out" / "Blip.caf";
    std::string error;
    ASSERT_TRUE(Synthesizer::writeCaf(file, pcm, recipe.rate, error)) << error;

    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // empty braces.
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    std::vector<short> back(static_cast<std::size_t>(info.frames));
    sf_readf_short(in, back.data(), info.frames);
    sf_close(in);
    // The format field packs the container together with the sample encoding, and the mask keeps
    // the container alone.
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_CAF);
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(std::vector<std::int16_t>(back.begin(), back.end()), pcm);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}),
              1)
        << "no temporary file is left beside it";
}

// A link left at the name of the sound's temporary file is never written through: the file
// it points at keeps its bytes and the sound is not written.
TEST(Synthesizer, NeverWritesThroughALinkLeftAtItsTemporaryName) {
    testsupport::TestHost host;
    fs::path file = host.home() / "Blip.caf";
    fs::path victim = host.home() / "victim";
    std::ofstream(victim) << "the victim's own bytes";
    // This has to spell the temporary name just as writeCaf does: the target, ".tmp-" and the
    // process id. With any other name the link would not be in the way, and the write would
    // succeed.
    fs::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid());
    fs::create_symlink(victim, temporary);
    std::string error;
    EXPECT_FALSE(Synthesizer::writeCaf(file, {1, 2, 3}, 22050, error));
    EXPECT_NE(error.find("a symbolic link, not a regular file"), std::string::npos) << error;
    std::ifstream in(victim);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "the victim's own bytes");
    EXPECT_FALSE(fs::exists(file));
}

// A sound's folder that cannot be made is named, with what stands in its way, rather than
// left to the temporary file's open to fail with "No such file or directory".
TEST(Synthesizer, NamesTheFolderItCannotMakeAndWhy) {
    struct Case {
        const char* name;
        const char* folder;  // the sound's folder, under the home
        const char* blocker; // what stands in the way, under the home
        const char* why;
    };
    // In the last two rows the folder wanted and the thing in its way differ, which shows that the
    // message names both.
    const Case cases[] = {
        {"a link that leads nowhere", "nowhere", "nowhere",
         "is a symbolic link that leads nowhere"},
        {"below a link that leads nowhere", "nowhere/sounds", "nowhere",
         "is a symbolic link that leads nowhere"},
        {"below a file", "file/sounds", "file", "is no folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is made anew for each case, since create_symlink throws if "nowhere" already
        // exists in the home.
        testsupport::TestHost host;
        fs::create_symlink("/nonexistent/tottermere-sounds", host.home() / "nowhere");
        std::ofstream(host.home() / "file") << "a file";
        fs::path file = host.home() / c.folder / "Blip.caf";
        std::string error;
        EXPECT_FALSE(Synthesizer::writeCaf(file, {1, 2, 3}, 22050, error));
        EXPECT_EQ(error, file.string() + ": cannot be written: the folder " +
                             (host.home() / c.folder).string() + " cannot be made: " +
                             (host.home() / c.blocker).string() + " " + c.why);
        // symlink_status does not follow links, so even a dangling link left at the sound's name
        // would count as something written.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    }
}

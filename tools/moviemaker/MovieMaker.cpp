#include "MovieMaker.h"

#include "FfmpegEncoder.h"
#include "LevelPlaySession.h"
#include "MovieManifest.h"
#include "Soundtrack.h"
#include "StopRequest.h"
#include "ToolArguments.h"

#include "app/AudioPlayerController.h"
#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelScript.h"
#include "levels/LevelLayout.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"
#include "platform/media/SoundEngine.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shared/SharedRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace platform;

namespace {

constexpr double kMusicGain = 0.55;
constexpr double kEffectGain = 0.7;
// The outdoor ambience sits under the music rather than over it.
constexpr double kAmbienceGain = 0.3;
constexpr double kTitleSeconds = 1.6;
constexpr double kFadeSeconds = 0.4;
constexpr double kSoundFadeOut = 0.6;
const Color kTitleRed{131 / 255.0, 20 / 255.0, 0, 1};

// One sound the game played while the movie was made.
struct Cue {
    double at = 0;
    std::string file;
    int effect = -1;
    bool looped = false;
    double until = std::numeric_limits<double>::infinity();
};

// Follows the engine's requests: each effect index has one voice, so a new play of an
// index, its stop and its pause all end what that index played before.
void hear(const std::vector<SoundRequest>& requests, std::size_t& heard, double now,
          std::vector<Cue>& cues) {
    auto endVoice = [&](int effect) {
        for (auto& cue : cues)
            if (cue.effect == effect && cue.until > now)
                cue.until = now;
    };
    for (; heard < requests.size(); ++heard) {
        const SoundRequest& request = requests[heard];
        switch (request.action) {
        case SoundAction::PlayEffect:
        case SoundAction::PlayEffectLooped:
            endVoice(request.effect);
            cues.push_back({now, request.file, request.effect,
                            request.action == SoundAction::PlayEffectLooped});
            break;
        case SoundAction::PauseEffect:
        case SoundAction::StopEffect:
            endVoice(request.effect);
            break;
        default:
            break;
        }
    }
}

// The words over the movie: the game's name at the start, the reminder at the end.
struct Captions {
    std::shared_ptr<View> title;
    std::shared_ptr<View> ending;

    Captions(Window& window, Size screen) {
        bool small = screen.height < 500;
        double band = small ? 96 : 200;
        title = makeBand(screen, band, "Tottermere", "Help the fish out of the jar", small);
        ending = makeBand(screen, band, "Help the fish out of the jar", "", small);
        window.addSubview(title);
        window.addSubview(ending);
        ending->setAlpha(0);
    }

    static std::shared_ptr<View> makeBand(Size screen, double height, const std::string& big,
                                          const std::string& line, bool small) {
        auto band = View::make(Rect::make(0, (screen.height - height) / 2, screen.width, height));
        band->userInteractionEnabled = false;
        band->setBackgroundColor({1, 1, 1, 0.78});
        double bigSize = line.empty() ? (small ? 30 : 64) : (small ? 48 : 100);
        double bigHeight = line.empty() ? height : height * 0.64;
        band->addSubview(Label::make(Rect::make(0, 0, screen.width, bigHeight), big,
                                     Font::named("Cheri Liney", bigSize), kTitleRed,
                                     TextAlignment::Center));
        if (!line.empty())
            band->addSubview(Label::make(
                Rect::make(0, bigHeight - height * 0.06, screen.width, height - bigHeight), line,
                Font::named("The Great Escape", small ? 17 : 36), {0.1, 0.2, 0.45, 1},
                TextAlignment::Center));
        return band;
    }

    void showAt(double t, double endingFrom) {
        double fade = std::clamp((kTitleSeconds - t) / kFadeSeconds, 0.0, 1.0);
        title->setAlpha(fade);
        title->setHidden(fade <= 0);
        double rise = std::clamp((t - endingFrom) / kFadeSeconds, 0.0, 1.0);
        ending->setAlpha(rise);
        ending->setHidden(rise <= 0);
    }
};

// An intro shows the scene, not the controls: while a picture is drawn, everything the
// gameplay screen lays over its scene (the level's number, retry, pause, the star slots,
// the power-ups, the results view and its backdrop, pop-ups), the bar of the achievements
// offered beside it and whatever else lies on the window but the captions (a banner) is
// hidden; it shows again once the picture is taken.
class SceneOnly {
public:
    SceneOnly(Window& window, GamePlayViewController& screen, const Captions& captions) {
        for (const auto& view : screen.subviews())
            if (view != screen.playView())
                hide(*view);
        // Beside the screen: the bar of the achievements a level offers.
        if (View* holder = screen.superview())
            for (const auto& view : holder->subviews())
                if (view.get() != &screen)
                    hide(*view);
        const auto& top = window.subviews();
        for (std::size_t i = 1; i < top.size(); ++i)
            if (top[i] != captions.title && top[i] != captions.ending)
                hide(*top[i]);
    }
    ~SceneOnly() {
        for (View* view : hidden)
            view->setHidden(false);
    }
    SceneOnly(const SceneOnly&) = delete;
    SceneOnly& operator=(const SceneOnly&) = delete;

private:
    void hide(View& view) {
        if (view.isHidden())
            return;
        view.setHidden(true);
        hidden.push_back(&view);
    }
    std::vector<View*> hidden;
};

// The file a path names once its folder is resolved: two names of one file compare equal.
std::filesystem::path resolved(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path whole = std::filesystem::absolute(file, error);
    std::filesystem::path folder = std::filesystem::weakly_canonical(whole.parent_path(), error);
    return (error ? whole.parent_path() : folder) / whole.filename();
}

// Where `file` is written: the folder it names, "." for a bare name.
std::filesystem::path folderOfFile(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Why `file` cannot be written for `option`; empty when it can. Written whole in its folder
// and renamed into place, it needs a folder that is there and that this process may write
// in, and no device, FIFO or folder standing at its name.
std::string refusalOfFile(const std::string& option, const std::filesystem::path& file) {
    if (std::string why = RegularFile::refusalToWrite(file); !why.empty())
        return option + " " + file.string() + ": " + why;
    std::filesystem::path folder = folderOfFile(file);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return option + " " + file.string() + ": " + folder.string() + " is no folder";
    if (std::string why = platform::Paths::refusalToWriteIn(folder); !why.empty())
        return option + " " + file.string() + ": " + why;
    return {};
}

} // namespace

std::string MovieMaker::refusalOfPaths(const Options& options) {
    if (std::string why = refusalOfFile("--out", options.out); !why.empty())
        return why;
    if (options.manifest.empty())
        return {};
    if (std::string why = refusalOfFile("--manifest", options.manifest); !why.empty())
        return why;
    if (resolved(options.manifest) == resolved(options.out))
        return "--manifest " + options.manifest.string() + ": the movie's own file (--out)";
    return {};
}

bool MovieMaker::make(const Options& options, Report& report, std::string& error) {
    // Said before anything is rendered: a file the run cannot write would otherwise be found
    // only at its end.
    if (std::string why = refusalOfPaths(options); !why.empty()) {
        error = why;
        return false;
    }
    if (options.fps <= 0 || 60 % options.fps != 0) {
        error = "the picture rate must divide 60 (30, 20, 15, ...)";
        return false;
    }
    if (options.layout == DeviceLayout::TallPhone) {
        error = "the movie is made for the tablet and the phone; the tall phone shows the phone's";
        return false;
    }
    std::string folder = options.layout == DeviceLayout::Tablet ? "tablet" : "phone";
    auto script = LevelScript::load(LevelLayout::fileName(folder, options.level), error);
    if (!script)
        return false;
    auto music = SoundEngine::findSoundFile("MovieSound.caf");
    if (!music) {
        error = "the bundle has no MovieSound.caf: build the sounds first";
        return false;
    }

    Size screen = (options.layout == DeviceLayout::Tablet ? Screen::tablet() : Screen::phone())
                      .landscapeSize();
    FfmpegEncoder::Settings settings;
    settings.width = static_cast<int>(screen.width);
    settings.height = static_cast<int>(screen.height);
    settings.fps = options.fps;
    settings.quality = options.quality;
    settings.out = options.out;
    settings.program = options.ffmpeg;
    settings.stopNotice = options.stopNotice;
    auto encoder = FfmpegEncoder::start(settings, error);
    if (!encoder)
        return false;
    std::optional<MovieManifest> manifest;
    if (!options.manifest.empty())
        manifest.emplace(options.out.filename().string(), settings.width, settings.height,
                         options.fps);

    LevelPlaySession::Options sessionOptions;
    sessionOptions.layout = options.layout;
    auto session = LevelPlaySession::launch(sessionOptions, error);
    if (!session)
        return false;
    GamePlayViewController* screenOfLevel = session->openLevel(options.level, error);
    if (!screenOfLevel)
        return false;
    Window& window = session->window();
    OffscreenCanvas canvas(screen, 1);
    if (!canvas.isValid()) {
        error = "the offscreen canvas cannot be made";
        return false;
    }

    Captions captions(window, screen);
    auto& engine = *sharedServices().audioPlayer->soundMgr;
    std::size_t heard = engine.requests().size();
    std::vector<Cue> cues;
    const int most = static_cast<int>(std::floor(options.longest * options.fps));
    double endingFrom = std::numeric_limits<double>::infinity();
    bool writing = true;
    // Once asked to stop, no picture is drawn and the play ends where it stands: the run ends
    // before its sound is mixed.
    bool stopping = false;
    auto stopAsked = [&] {
        stopping = stopping || StopRequest::heardOn(options.stopNotice);
        if (stopping)
            error = "stopped before the movie was finished";
        return stopping;
    };
    auto capture = [&] {
        if (!writing || report.pictures >= most || stopAsked())
            return;
        double t = static_cast<double>(report.pictures) / options.fps;
        hear(engine.requests(), heard, t, cues);
        captions.showAt(t, endingFrom);
        SceneOnly scene(window, *screenOfLevel, captions);
        canvas.draw(window);
        std::vector<std::uint8_t> picture = canvas.rgba();
        const auto pitch = static_cast<std::size_t>(canvas.pixelWidth()) * 4;
        if (!encoder->addPicture(picture.data(), pitch)) {
            writing = false;
            return;
        }
        if (manifest)
            manifest->addPicture(picture.data(), pitch);
        ++report.pictures;
    };

    capture(); // the level as it opens
    const int ticksPerPicture = 60 / options.fps;
    // Steps the movie has no room for are not played, and the play stops with the movie.
    const int lastTick = most * ticksPerPicture;
    LevelScript played;
    for (const auto& step : script->steps)
        if (step.tick <= lastTick)
            played.steps.push_back(step);
    double settle = 20;
    if (played.steps.size() < script->steps.size())
        settle = (lastTick - (played.steps.empty() ? 0 : played.steps.back().tick)) / 60.0;
    auto outcome = session->play(
        played, settle,
        [&](int tick) {
            if (tick % ticksPerPicture == 0)
                capture();
        },
        stopAsked);
    report.outcome = outcome.won ? "won" : outcome.how;
    int last = std::min(most, report.pictures + static_cast<int>(options.tail * options.fps));
    endingFrom = std::max(0.0, static_cast<double>(last) / options.fps - options.tail + 0.2);
    while (writing && report.pictures < last && !stopAsked()) {
        session->advance(1.0 / options.fps);
        capture();
    }
    if (stopAsked())
        return false;
    if (!writing) {
        error = "ffmpeg stopped taking pictures";
        return false;
    }
    report.seconds = static_cast<double>(report.pictures) / options.fps;

    Soundtrack soundtrack;
    if (!soundtrack.add(*music, 0, kMusicGain, false, report.seconds, error))
        return false;
    for (const auto& cue : cues) {
        auto file = SoundEngine::findSoundFile(cue.file);
        if (!file)
            continue; // a sound the bundle lacks is silent in the game too
        double gain = cue.file.rfind("amb", 0) == 0 ? kAmbienceGain : kEffectGain;
        if (!soundtrack.add(*file, cue.at, gain, cue.looped, cue.until - cue.at, error))
            return false;
        ++report.sounds;
    }
    // In the encoder's own folder: whatever stands beside the movie is the user's.
    auto sound = encoder->soundFile();
    if (!soundtrack.write(sound, report.seconds, kSoundFadeOut, error) || stopAsked() ||
        !encoder->finish(sound, error))
        return false;
    // The last moment a stop undoes the run: a stop heard while ffmpeg added the sound
    // leaves the earlier movie and manifest as they were. From here on the run has succeeded.
    if (stopAsked() || !encoder->putInPlace(error))
        return false;
    report.placed = true;
    if (manifest) {
        manifest->setSound(soundtrack.pcm(report.seconds, kSoundFadeOut), soundtrack.sampleRate());
        return manifest->setMovie(options.out, error) && manifest->write(options.manifest, error);
    }
    return true;
}

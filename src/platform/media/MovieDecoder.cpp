/*
 * Keeps one opener for the whole process and passes each request to open a movie to it, so how a
 * file is decoded depends on what was installed.
 */
#include "platform/media/MovieDecoder.h"

#include "platform/foundation/Log.h"

#include <cstdio>

namespace platform {

namespace {
MovieDecoder::Opener& installedOpener() {
    // Built on first use, so an opener can be installed even while other statics are still being
    // initialised.
    static MovieDecoder::Opener opener;
    return opener;
}
} // namespace

void MovieDecoder::setOpener(Opener opener) {
    installedOpener() = std::move(opener);
}

MovieDecoder::Opener MovieDecoder::opener() {
    return installedOpener();
}

std::unique_ptr<MovieDecoder> MovieDecoder::open(const std::filesystem::path& file,
                                                 std::string& error) {
    if (!installedOpener()) {
        error = "this program has no movie decoder";
        return nullptr;
    }
    return installedOpener()(file, error);
}

void MovieDecoder::logNotWhole(const std::filesystem::path& file, double endsAt, double ofSeconds,
                               const char* what) {
    // `snprintf` cuts a longer text to 95 characters and its terminator.
    char how[96];
    std::snprintf(how, sizeof how, "its %s at %.1f s of %.1f s", what, endsAt, ofSeconds);
    Log::once("movie-not-whole:" + file.string(),
              "Movie " + file.string() + " could not be played whole: " + how);
}

} // namespace platform

#include "platform/media/MovieDecoder.h"

namespace platform {

namespace {
MovieDecoder::Opener& installedOpener() {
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

} // namespace platform

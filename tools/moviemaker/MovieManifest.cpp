/*
 * Builds a text record of a movie's pictures, sound and encoded bytes, with SHA-256 digests
 * standing for the data itself. Pictures are hashed one by one as they are drawn, so only their
 * digests are kept; the sound and the movie file are hashed later, once they exist. The text is
 * put together from those stored digests when it is written, so the sound and the movie must be
 * set before then.
 */
#include "MovieManifest.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

namespace {

// Far above the size of any movie we make (the tablet's is under half a megabyte).
constexpr std::uintmax_t kLargestMovie = 256u * 1024 * 1024;

} // namespace

MovieManifest::MovieManifest(std::string movieName, int width, int height, int fps)
    : name(std::move(movieName)), width(width), height(height), fps(fps) {
}

// Each byte becomes two digits, high half first: 0xA3 gives "a3", and the 32 bytes of SHA-256 give
// 64 digits. A failed hash gives "unknown" in place of a digest.
std::string MovieManifest::digest(const void* bytes, std::size_t size) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes, size, value, &length, EVP_sha256(), nullptr) != 1)
        return "unknown";
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[value[i] >> 4];
        hex += kDigits[value[i] & 0x0F];
    }
    return hex;
}

// Padding at the row ends never reaches the digest, so the same pixels give the same digest at any
// pitch. Rows already packed are hashed where they lie; others are first copied together.
void MovieManifest::addPicture(const std::uint8_t* rgba, std::size_t pitch) {
    const auto row = static_cast<std::size_t>(width) * 4;
    if (pitch == row) {
        pictures.push_back(digest(rgba, row * static_cast<std::size_t>(height)));
        return;
    }
    // The rows as they go down the pipe, one after another.
    std::vector<std::uint8_t> rows(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba + static_cast<std::size_t>(y) * pitch, row,
                    rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
    pictures.push_back(digest(rows.data(), rows.size()));
}

void MovieManifest::setSound(const std::vector<std::int16_t>& samples, int rate) {
    soundRate = rate;
    soundSamples = samples.size();
    // As the WAV file stores them: little-endian, which is this machine's order.
    sound = digest(samples.data(), samples.size() * sizeof(std::int16_t));
}

// Reads the file back from disk, so the movie must already stand at that path; on failure the
// earlier digest is kept.
bool MovieManifest::setMovie(const std::filesystem::path& file, std::string& error) {
    auto reading = platform::RegularFile::read(file, kLargestMovie);
    if (!reading) {
        error = file.string() + ": cannot be read for the manifest: " + reading.why;
        return false;
    }
    movie = digest(reading.bytes.data(), reading.bytes.size());
    return true;
}

// The order of the lines is part of the format: the movie's digest stays last because the
// comparison leaves out the last line. Pictures count from 1, in the order they were added.
std::string MovieManifest::text() const {
    std::string out;
    auto line = [&](const char* format, auto... values) {
        char text[256];
        std::snprintf(text, sizeof text, format, values...);
        out += text;
        out += '\n';
    };
    line("# %s as moviemaker hands it to ffmpeg (SHA-256 digests), written with it by",
         name.c_str());
    out += "# scripts/render-movie. The test movie_intro_movies_are_current films it again and\n"
           "# compares every line but the last; the last is the digest of the encoded movie,\n"
           "# which depends on the encoder and the CPU, and must be the committed movie's.\n";
    line("pictures %zu of %dx%d RGBA at %d per second", pictures.size(), width, height, fps);
    line("samples %zu of mono 16-bit sound at %d Hz", soundSamples, soundRate);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        line("picture %zu %s", i + 1, pictures[i].c_str());
    line("sound %s", sound.c_str());
    line("movie %s", movie.c_str());
    return out;
}

bool MovieManifest::write(const std::filesystem::path& file, std::string& error) const {
    std::string written = text();
    std::string why;
    if (!platform::PropertyList::writeFileAtomically(
            file, platform::Value::Data(written.begin(), written.end()), 0644, &why)) {
        error = file.string() + ": cannot be written: " + why;
        return false;
    }
    return true;
}

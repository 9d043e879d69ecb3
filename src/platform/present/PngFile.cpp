/*
 * Encodes an SDL surface as PNG in memory before any of it goes to disk. `encode` gives SDL_image
 * a stream whose callbacks work on a MemorySink, then moves the collected bytes out. `write`
 * checks the surface and the path first, then encodes, makes the parent directories and passes the
 * bytes to the atomic write, so a failed encoding leaves an existing file untouched.
 */
#include "platform/present/PngFile.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

// An SDL stream that keeps what is written to it in memory.
struct MemorySink {
    Value::Data bytes;
    // Offset of the next write; a seek can put it before the end, or past it.
    std::size_t at = 0;
};

// `encode` stores the sink's address in this slot before the stream is used.
MemorySink& sinkOf(SDL_RWops* stream) {
    return *static_cast<MemorySink*>(stream->hidden.unknown.data1);
}

Sint64 SDLCALL sinkSize(SDL_RWops* stream) {
    return static_cast<Sint64>(sinkOf(stream).bytes.size());
}

// Moves the offset without resizing: with 100 bytes held, -10 from the end gives 90. A result
// below zero sets SDL's error and returns -1, leaving the offset alone.
Sint64 SDLCALL sinkSeek(SDL_RWops* stream, Sint64 offset, int whence) {
    MemorySink& sink = sinkOf(stream);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? static_cast<Sint64>(sink.at)
                                          : static_cast<Sint64>(sink.bytes.size());
    if (base + offset < 0)
        return SDL_SetError("seek before the start");
    sink.at = static_cast<std::size_t>(base + offset);
    return static_cast<Sint64>(sink.at);
}

size_t SDLCALL sinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

size_t SDLCALL sinkWrite(SDL_RWops* stream, const void* data, size_t size, size_t count) {
    MemorySink& sink = sinkOf(stream);
    std::size_t length = size * count;
    // Grows only when the write passes the end: 5 bytes at offset 10 of 20 overwrite in place and
    // the size stays 20.
    if (sink.bytes.size() < sink.at + length)
        sink.bytes.resize(sink.at + length);
    std::memcpy(sink.bytes.data() + sink.at, data, length);
    sink.at += length;
    // SDL expects the number of objects written, not bytes.
    return count;
}

// Nothing to release: the sink is a local of `encode`, which also frees the stream.
int SDLCALL sinkClose(SDL_RWops*) {
    return 0;
}

bool encode(SDL_Surface* surface, Value::Data& out, std::string& why) {
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        why = SDL_GetError();
        return false;
    }
    MemorySink sink;
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = &sink;
    stream->size = sinkSize;
    stream->seek = sinkSeek;
    stream->read = sinkRead;
    stream->write = sinkWrite;
    stream->close = sinkClose;
    // The final 0 tells SDL_image not to close the stream, so it is freed here exactly once,
    // whether encoding worked or not.
    bool encoded = IMG_SavePNG_RW(surface, stream, 0) == 0;
    SDL_FreeRW(stream);
    if (!encoded) {
        why = IMG_GetError();
        return false;
    }
    out = std::move(sink.bytes);
    return true;
}

} // namespace

bool PngFile::write(SDL_Surface* surface, const std::filesystem::path& file, std::string* why) {
    std::string reason;
    // Logs the reason, copies it to `why` if given, and returns false so that each check can
    // return its result directly.
    auto failed = [&](const std::string& because) {
        reason = because;
        Log::write("Cannot write picture " + file.string() + ": " + reason);
        if (why)
            *why = reason;
        return false;
    };
    if (!surface)
        return failed("there is no picture");
    if (std::string refusal = RegularFile::refusalToWrite(file); !refusal.empty())
        return failed(refusal);
    Value::Data bytes;
    if (!encode(surface, bytes, reason))
        return failed(reason);
    // Passing an error code keeps a failure to make the directories from throwing.
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    // The atomic write logs its own failure, naming the step that failed.
    return PropertyList::writeFileAtomically(file, bytes, 0644, why);
}

} // namespace platform

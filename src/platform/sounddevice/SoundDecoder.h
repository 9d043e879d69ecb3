#pragma once

#include "platform/media/SoundEngine.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

/// Decodes sound files on a thread of its own, one after another in the order asked, so that
/// no frame waits for a file's decoding. Each result is handed to the main thread's run loop
/// and given to `onDecoded` there (null samples for a file that cannot be decoded), with what
/// `prepare` made of it on the worker first; none is given after the decoder is gone.
class SoundDecoder {
public:
    /// `prepared`: what `prepare` gave for the sound (0 without one, or when it made nothing).
    using Decoded = std::function<void(
        const std::string& name, std::shared_ptr<const SoundSamples> sound, unsigned prepared)>;
    /// Run on the worker with each sound decoded: the output's own copy of it made there (a
    /// device's buffer filled, say), so that the main thread does not write the fresh memory
    /// it takes. Its result is handed over with the sound.
    using Prepare = std::function<unsigned(const std::string& name, const SoundSamples& sound)>;

    explicit SoundDecoder(Decoded onDecoded, Prepare prepare = {});
    /// Waits for the file being decoded, if any; the rest of the queue is dropped.
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    /// Queues the file at `path`, known to the caller as `name`.
    void decode(const std::string& name, const std::filesystem::path& path);

private:
    struct Job {
        std::string name;
        std::filesystem::path path;
    };
    // What the results handed over check on the main thread: whether the decoder is still
    // there to take them.
    struct Receiver {
        bool alive = true;
        Decoded onDecoded;
    };

    void work();

    std::shared_ptr<Receiver> receiver;
    Prepare prepare;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::thread worker;
};

} // namespace platform

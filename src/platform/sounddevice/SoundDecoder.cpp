/*
 * Runs a single worker that takes jobs from a locked queue, decodes each file and posts the result
 * to the main run loop. The shared `Receiver` outlives the decoder as long as posted results refer
 * to it.
 */
#include "platform/sounddevice/SoundDecoder.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sounddevice/SoundFile.h"

#include <utility>

namespace platform {

// The thread starts in the initializer list. `worker` is declared last, so the queue, mutex and
// flag it uses already exist.
SoundDecoder::SoundDecoder(Decoded onDecoded, Prepare prepareOnWorker)
    : receiver(std::make_shared<Receiver>(Receiver{true, std::move(onDecoded)})),
      prepare(std::move(prepareOnWorker)), worker([this] { work(); }) {
}

SoundDecoder::~SoundDecoder() {
    // Results already on their way to the main thread find nobody to take them.
    receiver->alive = false;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    worker.join();
}

void SoundDecoder::decode(const std::string& name, const std::filesystem::path& path) {
    {
        std::lock_guard lock(mutex);
        jobs.push_back(Job{name, path});
    }
    wake.notify_one();
}

void SoundDecoder::work() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex);
            // Stopping is checked before the queue, so jobs still queued are not begun.
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // Decoding and `prepare` run without the lock, so `decode` does not block the caller
        // meanwhile.
        std::shared_ptr<const SoundSamples> sound;
        if (auto decoded = SoundFile::decode(job.path))
            sound = std::make_shared<const SoundSamples>(std::move(*decoded));
        unsigned prepared = sound && prepare ? prepare(job.name, *sound) : 0;
        RunLoop::main().perform(
            [receiver = receiver, name = std::move(job.name), sound = std::move(sound), prepared] {
                if (receiver->alive && receiver->onDecoded)
                    receiver->onDecoded(name, sound, prepared);
            });
    }
}

} // namespace platform

/*
 * Decodes a movie file with the FFmpeg libraries into RGBA pictures chosen by time, and its sound
 * into one block of 16-bit samples. Opening checks the file and decodes the first picture; from
 * then on one picture is kept decoded ahead, with its time, until advanceTo finds it due. Pictures
 * overtaken by the clock are decoded but not converted. Sound is read through a second opening of
 * the file, so it does not move the picture position. Rewinding seeks, clears the end flags and
 * decodes the first picture again.
 */
#include "platform/moviedecoding/AvMovieDecoder.h"

#include "platform/foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The longest sound track decoded whole: ten minutes.
constexpr double kMaxSoundSeconds = 600;
// A sound track this much shorter than its file says was cut short (its last frames are a
// few hundredths of a second each).
constexpr double kSoundShortfallSeconds = 0.1;

// How long a stream lasts as its file says, in seconds; 0 when the file does not say.
double statedSeconds(const AVStream& stream) {
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0)
        return 0;
    // Durations count in units of the stream's time base: 90000 units of 1/30000 s make 3 seconds.
    return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
}
// A player holds the picture on show while the next is made: two buffers go round, a third
// covers a picture held a little longer.
constexpr std::size_t kPooledBuffers = 3;

std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The libraries would write their own complaints about a broken file to the terminal; the
// player says what went wrong once, in the game's log.
void quietLibraries() {
    // The log level belongs to the whole process; the static's initialiser sets it once, however
    // many movies are opened.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

// The libraries' release functions take the address of a pointer and null it. Each deleter passes
// its own by-value copy, which is enough because the unique_ptr is giving the object up anyway.
struct FormatCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecCloser {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

FormatPtr openFormat(const fs::path& file, std::string& error) {
    AVFormatContext* raw = nullptr;
    int result = avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
    if (result < 0) {
        error = "it is not a movie (" + describe(result) + ")";
        return nullptr;
    }
    // A failed avformat_open_input has already freed its context, so ownership is taken only after
    // success. From here an early return closes the file too.
    FormatPtr format(raw);
    // Some containers say little about their streams up front; this reads ahead to fill in what is
    // missing, such as sizes and frame rates.
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0) {
        error = "its streams cannot be read (" + describe(result) + ")";
        return nullptr;
    }
    return format;
}

CodecPtr openCodec(const AVStream* stream, const AVCodec* codec, std::string& error) {
    CodecPtr context(avcodec_alloc_context3(codec));
    // The copied parameters include the setup data some codecs need before their first packet, so
    // this has to come before avcodec_open2.
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) {
        error = "its decoder cannot be set up";
        return nullptr;
    }
    // One thread: pictures come out as soon as they go in, and decoding stays predictable.
    context->thread_count = 1;
    if (int result = avcodec_open2(context.get(), codec, nullptr); result < 0) {
        error = "its " + std::string(codec->name) + " stream cannot be decoded (" +
                describe(result) + ")";
        return nullptr;
    }
    return context;
}

// One sample of a decoded sound frame, from -1 to 1, whatever the frame's sample format.
double sampleOf(const AVFrame& frame, int channel, int index) {
    auto format = static_cast<AVSampleFormat>(frame.format);
    int channels = frame.ch_layout.nb_channels;
    bool planar = av_sample_fmt_is_planar(format);
    const std::uint8_t* base = planar ? frame.extended_data[channel] : frame.extended_data[0];
    // Planar formats keep one array for each channel, packed ones interleave them. Sample 5 of
    // channel 1 in stereo is element 5 of the second array when planar, and element 5 * 2 + 1 = 11
    // of the only array when packed.
    std::size_t at = planar ? static_cast<std::size_t>(index)
                            : static_cast<std::size_t>(index) * channels + channel;
    // Mapping to the packed format lets one case serve both layouts.
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit sound rests at 128, so 0 gives -1 and 255 gives about 0.99.
        return (base[at] - 128) / 128.0;
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const std::int16_t*>(base)[at] / 32768.0;
    case AV_SAMPLE_FMT_S32:
        return reinterpret_cast<const std::int32_t*>(base)[at] / 2147483648.0;
    case AV_SAMPLE_FMT_S64:
        return static_cast<double>(reinterpret_cast<const std::int64_t*>(base)[at]) /
               9223372036854775808.0;
    case AV_SAMPLE_FMT_FLT:
        // Floating-point samples are returned as stored and can pass 1; decodeSound clamps them.
        return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL:
        return reinterpret_cast<const double*>(base)[at];
    default:
        // Any other format reads as silence.
        return 0;
    }
}

} // namespace

// The library objects and reading state of one open movie. The packet and both frames are
// allocated by the member initialisers and can be null, which open checks before using them.
struct AvMovieDecoder::Streams {
    FormatPtr format;
    CodecPtr video;
    PacketPtr packet{av_packet_alloc()};
    FramePtr pending{av_frame_alloc()}; // decoded, not yet due
    FramePtr latest{av_frame_alloc()};  // the newest picture due
    SwsContext* scaler = nullptr;
    int videoStream = -1;
    AVRational timeBase{1, 1};
    std::int64_t startTime = 0;
    // True once the decoder has been told that no more packets come; decodeNext then only collects
    // what is left.
    bool flushed = false;
    // Pixel buffers that pictures are turned into. A buffer only the pool still holds is
    // free again: whoever had its picture has let it go.
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> buffers;

    std::shared_ptr<std::vector<std::uint8_t>> freeBuffer(std::size_t bytes) {
        for (auto& buffer : buffers)
            if (buffer.use_count() == 1 && buffer->size() == bytes)
                return buffer;
        auto made = std::make_shared<std::vector<std::uint8_t>>(bytes);
        // With the pool full and its buffers still in use, the new one stays outside the pool and
        // is freed with its last holder.
        if (buffers.size() < kPooledBuffers)
            buffers.push_back(made);
        return made;
    }

    ~Streams() { sws_freeContext(scaler); }
};

AvMovieDecoder::AvMovieDecoder() = default;

void AvMovieDecoder::install() {
    MovieDecoder::setOpener(
        [](const fs::path& file, std::string& error) -> std::unique_ptr<MovieDecoder> {
            return AvMovieDecoder::open(file, error);
        });
}
AvMovieDecoder::~AvMovieDecoder() = default;

// Each failure puts a short reason in error and returns null; the half-built decoder then releases
// whatever it had opened.
std::unique_ptr<AvMovieDecoder> AvMovieDecoder::open(const fs::path& file, std::string& error) {
    quietLibraries();
    std::error_code missing;
    if (!fs::is_regular_file(file, missing)) {
        error = "the file is missing";
        return nullptr;
    }
    std::unique_ptr<AvMovieDecoder> decoder(new AvMovieDecoder());
    decoder->file = file;
    decoder->av = std::make_unique<Streams>();
    Streams& av = *decoder->av;
    if (!av.packet || !av.pending || !av.latest) {
        error = "there is no memory for it";
        return nullptr;
    }
    av.format = openFormat(file, error);
    if (!av.format)
        return nullptr;
    const AVCodec* codec = nullptr;
    int video = av_find_best_stream(av.format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (video < 0 || !codec) {
        // A movie can have pictures but no decoder for them; the library's own error code tells
        // that apart from a file without a video stream.
        error = video == AVERROR_DECODER_NOT_FOUND ? "there is no decoder for its pictures"
                                                   : "it has no pictures";
        return nullptr;
    }
    AVStream* stream = av.format->streams[video];
    av.video = openCodec(stream, codec, error);
    if (!av.video)
        return nullptr;
    av.videoStream = video;
    av.timeBase = stream->time_base;
    // Stamps need not begin at zero, so decodeNext subtracts this start from each of them.
    av.startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // This size is fixed for the whole movie: advanceTo scales each picture to it, even if the
    // stream changes size midway.
    decoder->size = {static_cast<double>(stream->codecpar->width),
                     static_cast<double>(stream->codecpar->height)};
    if (decoder->size.width <= 0 || decoder->size.height <= 0) {
        error = "its pictures have no size";
        return nullptr;
    }
    AVRational rate = av_guess_frame_rate(av.format.get(), stream, nullptr);
    if (rate.num > 0 && rate.den > 0)
        decoder->interval = std::clamp(av_q2d(av_inv_q(rate)), 1.0 / 120, 1.0);
    decoder->statedPicturesEnd = statedSeconds(*stream);
    // The container's duration counts in AV_TIME_BASE units, millionths of a second, so 2500000 is
    // 2.5 seconds. The video stream's own length stands in when there is none, and can be 0.
    if (av.format->duration != AV_NOPTS_VALUE && av.format->duration > 0)
        decoder->length = static_cast<double>(av.format->duration) / AV_TIME_BASE;
    else
        decoder->length = decoder->statedPicturesEnd;
    // Naming the video stream prefers sound that belongs with it. No decoder is asked for here, so
    // a sound track that cannot be decoded does not stop the movie from opening; decodeSound
    // reports it.
    int audio = av_find_best_stream(av.format.get(), AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    decoder->audioStream = audio >= 0 ? audio : -1;
    // Reading pictures skips everything else; the sound is read on its own.
    for (unsigned i = 0; i < av.format->nb_streams; ++i)
        if (static_cast<int>(i) != video)
            av.format->streams[i]->discard = AVDISCARD_ALL;
    // Fills the pending picture that advanceTo expects, and refuses a file whose pictures all
    // fail.
    if (!decoder->decodeNext()) {
        error = "none of its pictures can be decoded";
        return nullptr;
    }
    return decoder;
}

// Asks the decoder for a picture first and feeds it one packet only when it wants more, as one
// packet need not yield one picture. On success the picture is in pending with its time in
// pendingTime; on false, drained is set and later calls return at once until rewind.
bool AvMovieDecoder::decodeNext() {
    Streams& a = *av;
    pendingReady = false;
    while (!drained) {
        int result = avcodec_receive_frame(a.video.get(), a.pending.get());
        if (result == 0) {
            std::int64_t stamp = a.pending->best_effort_timestamp;
            if (stamp == AV_NOPTS_VALUE)
                stamp = a.pending->pts;
            // With a start of 3000 and a time base of 1/30000, a stamp of 6000 is 0.1 s. A picture
            // without a stamp follows the last one given by one interval, or sits at 0 if none was
            // given.
            pendingTime = stamp == AV_NOPTS_VALUE
                              ? (anyGiven ? lastTime + interval : 0)
                              : static_cast<double>(stamp - a.startTime) * av_q2d(a.timeBase);
            pendingReady = true;
            return true;
        }
        // EAGAIN asks for another packet. After the flush there is none to give, so anything but a
        // picture ends the loop.
        if (result != AVERROR(EAGAIN) || a.flushed) {
            // The end, or a stream broken beyond the decoder's repair: the pictures end here.
            drained = true;
            break;
        }
        result = av_read_frame(a.format.get(), a.packet.get());
        if (result < 0) {
            // End of file: let the decoder give up the pictures it still holds.
            avcodec_send_packet(a.video.get(), nullptr);
            a.flushed = true;
            continue;
        }
        if (a.packet->stream_index == a.videoStream)
            avcodec_send_packet(a.video.get(), a.packet.get()); // a damaged packet is skipped
        // Each packet read holds a reference to its data and must be released, whichever stream it
        // came from. The decoder keeps its own reference to what it was sent.
        av_packet_unref(a.packet.get());
    }
    return false;
}

// Returns the newest picture due at the given time, or nothing when the one on show is still
// right. With pictures at 0, 0.04, 0.08 and 0.12, a first call for 0.1 passes over two, returns
// the one at 0.08 and leaves 0.12 pending.
std::optional<MovieDecoder::Picture> AvMovieDecoder::advanceTo(double time) {
    Streams& a = *av;
    bool due = false;
    // The small allowance absorbs rounding, so a picture at 0.04 is due when 0.03999999 is asked.
    while (pendingReady && pendingTime <= time + 1e-6) {
        // Moving a reference overwrites the target without releasing it, so latest is emptied
        // first. The move leaves pending blank for the next decode.
        av_frame_unref(a.latest.get());
        av_frame_move_ref(a.latest.get(), a.pending.get());
        // The time and the flag must be set before decodeNext, which uses both to place a picture
        // without a stamp.
        lastTime = pendingTime;
        anyGiven = true;
        due = true;
        decodeNext();
    }
    if (!due)
        return std::nullopt;
    const AVFrame& frame = *a.latest;
    int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    // Reuses the converter while size and format stay the same, and otherwise frees it and makes
    // another. The old pointer may be gone afterwards, so the result is stored even when null.
    a.scaler = sws_getCachedContext(a.scaler, frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format), width, height,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!a.scaler) {
        Log::once("movie-pixels:" + file.string(),
                  "Movie " + file.string() + ": its pictures cannot be turned into pixels");
        return std::nullopt;
    }
    auto pixels =
        a.freeBuffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* planes[4] = {pixels->data(), nullptr, nullptr, nullptr};
    // Rows are packed without padding, four bytes to a pixel: at 320 by 240 a row is 1280 bytes
    // and the buffer 307200.
    int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(a.scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    // The picture shares the buffer with the pool; while someone holds it, its count stays above 1
    // and freeBuffer passes it over.
    return Picture{lastTime, std::move(pixels)};
}

bool AvMovieDecoder::atEnd() const {
    // The end is found by the decodeNext that follows the last picture, so this turns true in the
    // same advanceTo that takes that picture, while it has yet to be shown.
    return drained && !pendingReady;
}

bool AvMovieDecoder::rewind() {
    Streams& a = *av;
    // Seeking backward lands on a key picture at or before the start, from which decoding can
    // begin. If the seek fails, the flags and the pending picture stay as they were.
    if (av_seek_frame(a.format.get(), a.videoStream, a.startTime, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Drops pictures held from the old position and takes the decoder out of its finished state,
    // in which it would accept no more packets.
    avcodec_flush_buffers(a.video.get());
    a.flushed = false;
    drained = false;
    anyGiven = false;
    lastTime = 0;
    av_frame_unref(a.latest.get());
    return decodeNext();
}

// Decodes the whole track in one call, at most the first ten minutes. A movie without a sound
// stream returns nothing and logs nothing; the other failures are logged.
std::optional<SoundSamples> AvMovieDecoder::decodeSound() const {
    if (audioStream < 0)
        return std::nullopt;
    auto fail = [&](const std::string& why) -> std::optional<SoundSamples> {
        Log::once("movie-sound:" + file.string(),
                  "Movie " + file.string() + " plays without sound: " + why);
        return std::nullopt;
    };
    std::string error;
    FormatPtr format = openFormat(file, error);
    if (!format)
        return fail(error);
    const AVCodec* codec = nullptr;
    int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, audioStream, -1, &codec, 0);
    if (stream < 0 || !codec)
        return fail("there is no decoder for its sound");
    CodecPtr decoder = openCodec(format->streams[stream], codec, error);
    if (!decoder)
        return fail(error);
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != stream)
            format->streams[i]->discard = AVDISCARD_ALL;

    SoundSamples sound;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return fail("there is no memory for it");
    bool flushed = false;
    std::size_t limit = 0;
    while (true) {
        int result = avcodec_receive_frame(decoder.get(), frame.get());
        if (result == 0) {
            int channels = frame->ch_layout.nb_channels;
            if (channels <= 0 || frame->sample_rate <= 0) {
                av_frame_unref(frame.get());
                continue;
            }
            // The first usable frame fixes the rate and the channel count; beyond two channels
            // only the first two are kept. At 48000 Hz in stereo the limit is 600 * 48000 * 2 =
            // 57600000 samples.
            if (sound.sampleRate == 0) {
                sound.sampleRate = frame->sample_rate;
                sound.channels = std::min(channels, 2);
                limit = static_cast<std::size_t>(kMaxSoundSeconds * sound.sampleRate) *
                        static_cast<std::size_t>(sound.channels);
            }
            // The limit is a multiple of the channel count and is tested before each group of
            // channels, so a left sample is never stored without its right one.
            for (int i = 0; i < frame->nb_samples && sound.samples.size() < limit; ++i)
                for (int c = 0; c < sound.channels; ++c) {
                    // If a later frame has fewer channels than the first, its last channel fills
                    // the missing one.
                    double v = sampleOf(*frame, std::min(c, channels - 1), i);
                    sound.samples.push_back(static_cast<std::int16_t>(
                        std::clamp(std::lround(v * 32767.0), long{-32768}, long{32767})));
                }
            av_frame_unref(frame.get());
            continue;
        }
        if (result != AVERROR(EAGAIN) || flushed)
            break;
        result = av_read_frame(format.get(), packet.get());
        if (result < 0) {
            avcodec_send_packet(decoder.get(), nullptr);
            flushed = true;
            continue;
        }
        if (packet->stream_index == stream)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // A track cut short (a file cut short) plays what it holds; the file is said once to
    // be incomplete.
    bool capped = limit > 0 && sound.samples.size() >= limit;
    // A track stopped by the ten-minute limit is short on purpose and must not be reported as
    // incomplete.
    if (double stated = statedSeconds(*format->streams[stream]); stated > 0 && !capped) {
        double held = sound.sampleRate > 0 ? static_cast<double>(sound.samples.size()) /
                                                 (sound.channels * sound.sampleRate)
                                           : 0;
        // In stereo at 44100 Hz, 88200 samples hold 1 second: a stated 1.05 passes, a stated 1.5
        // is reported.
        if (held < stated - kSoundShortfallSeconds) {
            logNotWhole(file, held, stated, "sound ends");
            // The shortfall has just been reported, so this returns directly instead of through
            // fail.
            if (sound.samples.empty())
                return std::nullopt;
            return sound;
        }
    }
    // Reached with no samples only when the file states no length, or one within the allowance.
    if (sound.samples.empty())
        return fail("its sound track holds no samples");
    return sound;
}

} // namespace platform

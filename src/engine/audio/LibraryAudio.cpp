/*
 * Wraps libavcodec decoders for Nellymoser, Speex and AAC. The constructor opens a codec context
 * and records any failure in openError_. feed sends one packet, drains every frame the codec
 * returns, and converts each sample from whatever sample format the frame uses into interleaved
 * int16, keeping at most two channels. Rate and channel count follow the decoded frames, so
 * callers read rate() and channels() after each feed. Library logging is silenced once for the
 * whole process.
 */
#include "engine/audio/LibraryAudio.h"

#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace yx::audio {

namespace {

// Samples one packet may yield: two seconds at the highest rate, or 256 per byte for long
// runs of frames (no codec here packs more), and never more than a few minutes: a hostile
// packet cannot make the output grow without bound.
int64_t maxPacketFrames(size_t bytes) {
    // For example, a 100-byte packet may yield 96000 frames (25600 is below the floor), and a
    // 1000-byte packet 256000. From 65536 bytes on, the cap of 2^24 frames applies.
    return std::min<int64_t>(std::max<int64_t>(96000, int64_t(bytes) * 256), int64_t(1) << 24);
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

const char* kindName(LibraryAudioDecoder::Kind k) {
    switch (k) {
    case LibraryAudioDecoder::Kind::Nellymoser: return "Nellymoser";
    case LibraryAudioDecoder::Kind::Speex: return "Speex";
    // Kind::Aac falls to the default.
    default: return "AAC";
    }
}

int16_t toI16(float f) {
    // NaN fails self-equality; clamp and lrint are not given it, so it maps to silence. In-range
    // values scale so that 1.0 becomes 32767 and -1.0 becomes -32767.
    if (!(f == f)) return 0; // NaN
    return int16_t(std::lrint(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
}

// One sample of channel `ch`, frame `i`, in any of the library's sample layouts.
int16_t sampleAt(const AVFrame& f, int ch, int i, int channels) {
    const auto fmt = AVSampleFormat(f.format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    // Planar data keeps one plane per channel, indexed by frame. Packed data interleaves all
    // channels in plane 0: stereo frame 3, channel 1 is index 7.
    const int plane = planar ? ch : 0;
    const int index = planar ? i : i * channels + ch;
    const uint8_t* d = f.extended_data[plane];
    // Planar formats map to their packed twin here, so one switch reads both layouts.
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(d)[index];
    // S32 keeps its top 16 bits.
    case AV_SAMPLE_FMT_S32: return int16_t(reinterpret_cast<const int32_t*>(d)[index] >> 16);
    case AV_SAMPLE_FMT_FLT: return toI16(reinterpret_cast<const float*>(d)[index]);
    case AV_SAMPLE_FMT_DBL: return toI16(float(reinterpret_cast<const double*>(d)[index]));
    // U8 is recentred on 128 and widened: 255 becomes 127 << 8 = 32512.
    case AV_SAMPLE_FMT_U8: return int16_t((int(d[index]) - 128) << 8);
    // Any other sample format decodes as silence.
    default: return 0;
    }
}

void quietLibrary() {
    static std::once_flag once;
    // call_once makes this thread-safe, and it silences all FFmpeg logging in the process, not
    // just this decoder's.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

struct LibraryAudioDecoder::State {
    Kind kind;
    AVCodecContext* ctx = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The FFmpeg free functions accept null and reset the pointer, so a partly opened State is
    // released too.
    ~State() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }
};

LibraryAudioDecoder::LibraryAudioDecoder(Kind kind, int rate, int channels, std::span<const uint8_t> config)
    : state_(std::make_unique<State>()), rate2_(2 * std::max(rate, 1)), channels_(std::clamp(channels, 1, 2)) {
    quietLibrary();
    State& s = *state_;
    s.kind = kind;
    const AVCodecID id = kind == Kind::Nellymoser ? AV_CODEC_ID_NELLYMOSER
                         : kind == Kind::Speex    ? AV_CODEC_ID_SPEEX
                                                  : AV_CODEC_ID_AAC;
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) {
        // On any open failure, feed returns openError_ before it touches the context.
        openError_ = std::string("this FFmpeg has no ") + kindName(kind) + " decoder";
        return;
    }
    s.ctx = avcodec_alloc_context3(codec);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.ctx || !s.packet || !s.frame) {
        openError_ = "out of memory";
        return;
    }
    s.ctx->thread_count = 1;
    s.ctx->sample_rate = std::max(rate, 1);
    av_channel_layout_default(&s.ctx->ch_layout, channels_);
    if (!config.empty()) {
        // The codec context owns extradata and frees it with av_free, so it must come from
        // av_mallocz and carry the zeroed input padding libavcodec reads past the end.
        s.ctx->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!s.ctx->extradata) {
            openError_ = "out of memory";
            return;
        }
        std::copy(config.begin(), config.end(), s.ctx->extradata);
        s.ctx->extradata_size = int(config.size());
    }
    if (int r = avcodec_open2(s.ctx, codec, nullptr); r < 0) {
        openError_ = std::string(kindName(kind)) + " decoder: " + avError(r);
        // Freeing leaves ctx null, which feed also checks.
        avcodec_free_context(&s.ctx);
    }
}

LibraryAudioDecoder::~LibraryAudioDecoder() = default;

std::string LibraryAudioDecoder::feed(std::span<const uint8_t> data, std::vector<int16_t>& out) {
    State& s = *state_;
    if (!openError_.empty()) return openError_;
    if (!s.ctx) return std::string(kindName(s.kind)) + " decoder is not open";
    // An empty packet is not sent, because libavcodec treats one as a request to drain.
    if (data.empty()) return {};
    // This bound keeps the int size passed to av_new_packet in range.
    if (data.size() > size_t(INT32_MAX / 2)) return std::string(kindName(s.kind)) + " packet too large";
    av_packet_unref(s.packet);
    if (av_new_packet(s.packet, int(data.size())) < 0) return "out of memory";
    std::copy(data.begin(), data.end(), s.packet->data);
    std::string error;
    // If the send fails, nothing of this packet decodes and out is untouched.
    if (int r = avcodec_send_packet(s.ctx, s.packet); r < 0)
        return std::string(kindName(s.kind)) + " packet: " + avError(r);
    const int64_t limit = maxPacketFrames(data.size());
    int64_t produced = 0;
    for (;;) {
        const int r = avcodec_receive_frame(s.ctx, s.frame);
        // EAGAIN means the codec wants more input: every frame of this packet has been received.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            error = std::string(kindName(s.kind)) + " packet: " + avError(r);
            break;
        }
        const AVFrame& f = *s.frame;
        const int inChannels = f.ch_layout.nb_channels;
        // produced counts frames across the whole call, so several frames together cannot exceed
        // the per-packet limit.
        if (inChannels <= 0 || f.sample_rate <= 0 || f.nb_samples < 0 ||
            produced + f.nb_samples > limit) {
            av_frame_unref(s.frame);
            error = std::string(kindName(s.kind)) + " packet decoded to an impossible frame";
            break;
        }
        // Beyond stereo only the front pair is kept; the mixer plays two channels.
        const int outChannels = std::min(inChannels, 2);
        // The rate is compared in doubled units, matching rate2_.
        if (outChannels != channels_ || 2 * f.sample_rate != rate2_) {
            // Samples of one call share one layout; a change waits for a packet of its own.
            if (produced > 0) {
                av_frame_unref(s.frame);
                error = std::string(kindName(s.kind)) + " layout changed inside a packet";
                break;
            }
            channels_ = outChannels;
            rate2_ = 2 * f.sample_rate;
        }
        out.reserve(out.size() + size_t(f.nb_samples) * size_t(outChannels));
        for (int i = 0; i < f.nb_samples; ++i)
            for (int ch = 0; ch < outChannels; ++ch)
                out.push_back(sampleAt(f, ch, i, inChannels));
        produced += f.nb_samples;
        av_frame_unref(s.frame);
    }
    // The error can accompany samples already appended from frames decoded before the failure.
    return error;
}

} // namespace yx::audio

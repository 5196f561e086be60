/*
 * Wraps libavcodec's VP6, VP6-with-alpha and H.264 decoders behind the engine's Decoder interface;
 * each decoded picture overwrites picture_ and bumps serial_. A private State owns the library
 * context, packet, frame and scaler, plus the crop byte and stream size used for cropping. decode
 * strips the per-packet prefix the container adds, opens the library decoder (lazily for VP6, from
 * the configuration record for H.264), sends one packet, then receivePictures drains every picture
 * that is ready. finish signals end of stream so held-back pictures come out, then flushes so
 * decoding can continue.
 */
#include "engine/video/LibraryVideo.h"

#include <mutex>
#include <string>

#include "engine/video/Yuv.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace yx::video {

namespace {

// Turns a negative library return code into readable text for the fail messages.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The library would print every complaint about a damaged stream; the engine reports its own.
void quietLibrary() {
    // call_once sets the level only once even when decoders on several threads open together; the
    // level is process-wide, so it silences every user of the library.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Anything other than the two VP6 variants is named H.264, matching the fallback that open uses
// when it picks the codec id.
const char* codecName(Codec c) {
    switch (c) {
    case Codec::Vp6: return "VP6";
    case Codec::Vp6Alpha: return "VP6 with alpha";
    default: return "H.264";
    }
}

} // namespace

// Owns every library object it points to; close frees them all and nulls the pointers, so the
// destructor and a reopen never free twice.
struct LibraryVideoDecoder::State {
    Codec codec;
    Layout layout;
    AVCodecContext* ctx = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    int streamWidth = 0, streamHeight = 0;
    uint8_t adjust = 0; // FLV VP6 crop byte: pixels off the right (high nibble) and bottom

    ~State() { close(); }

    void close() {
        sws_freeContext(sws);
        sws = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }

    // Opens the library decoder; H.264 brings its configuration record as extradata.
    std::string open(std::span<const uint8_t> extradata = {}) {
        // A second H.264 configuration record reopens from scratch, discarding the old decoder and
        // its reference pictures.
        close();
        quietLibrary();
        const AVCodecID id = codec == Codec::Vp6        ? AV_CODEC_ID_VP6F
                             : codec == Codec::Vp6Alpha ? AV_CODEC_ID_VP6A
                                                        : AV_CODEC_ID_H264;
        const AVCodec* c = avcodec_find_decoder(id);
        if (!c) return std::string("this FFmpeg has no ") + codecName(codec) + " decoder";
        ctx = avcodec_alloc_context3(c);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!ctx || !packet || !frame) return "out of memory";
        // One thread keeps all decoding on the caller's thread; max_pixels makes the library
        // itself refuse oversized pictures before allocating for them.
        ctx->thread_count = 1;
        ctx->thread_type = 0;
        ctx->max_pixels = kMaxPixels;
        if (!extradata.empty()) {
            // The library expects extradata from its own allocator with zeroed padding after it,
            // and frees it with the context.
            ctx->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!ctx->extradata) return "out of memory";
            std::copy(extradata.begin(), extradata.end(), ctx->extradata);
            ctx->extradata_size = int(extradata.size());
        }
        // On failure the context is freed, so ctx is null again and decode reports the decoder as
        // unopened.
        if (int r = avcodec_open2(ctx, c, nullptr); r < 0) {
            avcodec_free_context(&ctx);
            return std::string(codecName(codec)) + " decoder: " + avError(r);
        }
        // An empty string means success; callers test for empty().
        return {};
    }
};

// No library object is created here: the decoder opens on the first frame (VP6) or on the
// configuration record (H.264).
LibraryVideoDecoder::LibraryVideoDecoder(Codec codec, Layout layout) : state_(std::make_unique<State>()) {
    state_->codec = codec;
    state_->layout = layout;
}

LibraryVideoDecoder::~LibraryVideoDecoder() = default;

// Only the SWF layout reads these, to cut macroblock padding in receivePictures.
void LibraryVideoDecoder::setStreamSize(int width, int height) {
    state_->streamWidth = width;
    state_->streamHeight = height;
}

format::Status LibraryVideoDecoder::decode(std::span<const uint8_t> data) {
    State& s = *state_;
    const std::string name = codecName(s.codec);
    if (s.codec == Codec::H264) {
        // AVC packet: its type, a 24-bit composition time, then the configuration record
        // (type 0) or length-prefixed NAL units (type 1); type 2 ends the sequence.
        if (data.size() < 4) return fail("H.264 packet shorter than its header");
        // Skips the type byte and the three composition-time bytes; the composition time is not
        // used here.
        const uint8_t type = data[0];
        data = data.subspan(4);
        if (type == 0) {
            if (std::string e = s.open(data); !e.empty()) return fail(e);
            return {};
        }
        // End of sequence and any unknown packet type are ignored without error.
        if (type != 1) return {};
        if (!s.ctx) return fail("H.264 picture before its decoder configuration");
    } else {
        if (s.layout == Layout::Flv) {
            if (data.empty()) return fail(name + " packet without its crop byte");
            // Kept in State and applied to every picture drained after this packet.
            s.adjust = data[0];
            data = data.subspan(1);
        }
        if (data.empty()) return fail("empty " + name + " frame");
        if (!s.ctx)
            if (std::string e = s.open(); !e.empty()) return fail(e);
    }
    if (!s.ctx) return fail(name + " decoder could not be opened");
    // av_new_packet takes an int and adds padding, so size plus padding must fit in an int.
    if (data.size() > size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return fail(name + " frame too large");

    // Releases the previous packet's buffer before the packet is refilled.
    av_packet_unref(s.packet);
    if (av_new_packet(s.packet, int(data.size())) < 0) return fail("out of memory");
    std::copy(data.begin(), data.end(), s.packet->data);
    // EAGAIN is not reported as a failure; receivePictures runs either way.
    if (int r = avcodec_send_packet(s.ctx, s.packet); r < 0 && r != AVERROR(EAGAIN))
        return fail(name + " frame: " + avError(r));

    return receivePictures();
}

format::Status LibraryVideoDecoder::finish() {
    State& s = *state_;
    if (!s.ctx) return {};
    // A null packet puts the decoder into draining mode so it releases pictures it was holding for
    // reordering; the flush then lets it accept packets again.
    avcodec_send_packet(s.ctx, nullptr);
    format::Status status = receivePictures();
    avcodec_flush_buffers(s.ctx);
    return status;
}

// Loops until the library has nothing more; when one packet yields several pictures only the last
// stays in picture_, but serial_ counts each.
format::Status LibraryVideoDecoder::receivePictures() {
    State& s = *state_;
    const std::string name = codecName(s.codec);
    for (;;) {
        const int r = avcodec_receive_frame(s.ctx, s.frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) return fail(name + " frame: " + avError(r));
        const AVFrame& f = *s.frame;
        // The product is taken in 64 bits so huge dimensions cannot overflow the check.
        if (f.width <= 0 || f.height <= 0 || int64_t(f.width) * f.height > kMaxPixels) {
            av_frame_unref(s.frame);
            return fail(name + " picture of " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                        " refused");
        }
        int w = f.width, h = f.height;
        // FLV names the pixels to crop off the right and the bottom; SWF leaves the macroblock
        // padding beyond the stream's own size to be cut.
        if (s.codec != Codec::H264) {
            if (s.layout == Layout::Flv) {
                // Example: crop byte 0x42 on a 320x240 picture gives 316x238; max keeps at least
                // one pixel.
                w = std::max(1, w - (s.adjust >> 4));
                h = std::max(1, h - (s.adjust & 0x0F));
            } else {
                // Cuts only when the decoded size exceeds the stream size by under 16, i.e. just
                // padding: stream 100x75 decoded as 112x80 becomes 100x75.
                if (s.streamWidth > 0 && s.streamWidth < w && w - s.streamWidth < 16) w = s.streamWidth;
                if (s.streamHeight > 0 && s.streamHeight < h && h - s.streamHeight < 16) h = s.streamHeight;
            }
        }
        const auto fmt = AVPixelFormat(f.format);
        // The three 8-bit 4:2:0 formats go straight to yuvToPicture; the view takes the cropped
        // size but the frame's strides, so cropping just reads fewer columns and rows.
        if (fmt == AV_PIX_FMT_YUV420P || fmt == AV_PIX_FMT_YUVJ420P || fmt == AV_PIX_FMT_YUVA420P) {
            YuvView view;
            view.width = w;
            view.height = h;
            view.y = f.data[0];
            view.u = f.data[1];
            view.v = f.data[2];
            view.yStride = f.linesize[0];
            view.uStride = f.linesize[1];
            view.vStride = f.linesize[2];
            if (fmt == AV_PIX_FMT_YUVA420P) {
                view.a = f.data[3];
                view.aStride = f.linesize[3];
            }
            yuvToPicture(view, picture_);
        } else {
            // Other layouts (high bit depths, 4:2:2, 4:4:4) go through the library's converter.
            s.sws = sws_getCachedContext(s.sws, f.width, f.height, fmt, w, h, AV_PIX_FMT_BGRA,
                                         SWS_POINT, nullptr, nullptr, nullptr);
            if (!s.sws) {
                av_frame_unref(s.frame);
                return fail(name + " picture in a pixel format that cannot be converted");
            }
            picture_.width = w;
            picture_.height = h;
            picture_.argb.assign(size_t(w) * size_t(h), 0);
            uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(picture_.argb.data()), nullptr, nullptr, nullptr};
            int dstStride[4] = {w * 4, 0, 0, 0};
            sws_scale(s.sws, f.data, f.linesize, 0, f.height, dst, dstStride);
            // Every pixel is forced opaque, so any alpha the source format had is dropped on this
            // path.
            for (uint32_t& p : picture_.argb) p |= 0xFF000000u;
        }
        ++serial_;
        // Returns the frame's buffers before the next receive call reuses the frame.
        av_frame_unref(s.frame);
    }
    return {};
}

} // namespace yx::video

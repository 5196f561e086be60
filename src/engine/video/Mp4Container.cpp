/*
 * Converts an MP4/F4V file held in memory into an FLV byte stream. MemoryFile, readMemory and
 * seekMemory serve libavformat as custom I/O over the span, and Demuxer owns the library objects
 * and frees them when it goes out of scope. mp4ToFlv opens the bytes with the ISO media demuxer
 * only, picks the first H.264 stream with a configuration record and the first
 * AAC-with-configuration or MP3 stream, then writes the FLV header, an onMetaData tag, the
 * sequence-header tags and one tag per packet in read order. Writer builds big-endian fields and
 * patches each tag's size once its body is written.
 */
#include "engine/video/Mp4Container.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

namespace yx::video {

namespace {

// FLV tag bodies have 24-bit sizes; a packet beyond that cannot be re-wrapped.
constexpr size_t kMaxTagSize = (1u << 24) - 1;
// Handed to avio_alloc_context; the library may replace the buffer, which is why Demuxer frees
// io->buffer rather than this pointer.
constexpr size_t kIoBuffer = 32 * 1024;

// The span is not owned: the caller's bytes must outlive the demuxer.
struct MemoryFile {
    std::span<const uint8_t> data;
    size_t pos = 0;
};

// Copies up to size bytes and reports end of file rather than a zero-length read: with 10 bytes
// and pos 8, a 32768-byte request gets 2, and the next call gets EOF.
int readMemory(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<MemoryFile*>(opaque);
    if (m->pos >= m->data.size()) return AVERROR_EOF;
    const size_t n = std::min(size_t(size), m->data.size() - m->pos);
    std::memcpy(buf, m->data.data() + m->pos, n);
    m->pos += n;
    return int(n);
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryFile*>(opaque);
    const int64_t size = int64_t(m->data.size());
    int64_t to = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = int64_t(m->pos) + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return -1;
    }
    if (to < 0 || to > size) return -1;
    m->pos = size_t(to);
    return to;
}

// All multi-byte values are written big-endian, as FLV and AMF0 require.
struct Writer {
    std::vector<uint8_t> out;
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); }
    void u24(uint32_t v) { out.insert(out.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
    void u32(uint32_t v) { out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
    void bytes(std::span<const uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    // An AMF0 string body without its type marker (16-bit length, then bytes), also used for
    // property names.
    void name(const std::string& s) {
        u16(uint16_t(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    // Type 0, then the double's IEEE bit pattern, most significant byte first.
    void number(double d) {
        u8(0); // AMF0 number
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 7; i >= 0; --i) u8(uint8_t(bits >> (8 * i)));
    }
    void string(const std::string& s) {
        u8(2); // AMF0 string
        name(s);
    }

    // One tag: its header, `body` (built by the callback), and the size trailer.
    template <class Body> void tag(uint8_t type, uint32_t ms, Body&& body) {
        const size_t start = out.size();
        u8(type);
        u24(0); // size, set below
        u24(ms & 0xFFFFFF);
        u8(uint8_t(ms >> 24));
        u24(0); // stream id
        const size_t bodyStart = out.size();
        body();
        const size_t size = out.size() - bodyStart;
        out[start + 1] = uint8_t(size >> 16);
        out[start + 2] = uint8_t(size >> 8);
        out[start + 3] = uint8_t(size);
        u32(uint32_t(out.size() - start));
    }
};

struct Demuxer {
    MemoryFile file;
    AVIOContext* io = nullptr;
    AVFormatContext* fmt = nullptr;
    AVPacket* packet = nullptr;
    // Packet first, then the input; the custom-I/O flag keeps avformat_close_input from closing
    // the I/O context, which is freed last with its buffer.
    ~Demuxer() {
        av_packet_free(&packet);
        avformat_close_input(&fmt);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Checks only the type of the first box, at bytes 4 to 7; its size field is not read.
bool looksLikeMp4(std::span<const uint8_t> f) {
    if (f.size() < 12) return false;
    const auto box = [&](const char* t) { return std::memcmp(f.data() + 4, t, 4) == 0; };
    return box("ftyp") || box("moov") || box("mdat") || box("free") || box("wide");
}

Mp4AsFlv mp4ToFlv(std::span<const uint8_t> bytes) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    Demuxer d;
    d.file.data = bytes;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) return {{}, "out of memory"};
    // Write flag 0 and no write callback: the context only reads.
    d.io = avio_alloc_context(buffer, int(kIoBuffer), 0, &d.file, readMemory, nullptr, seekMemory);
    d.fmt = avformat_alloc_context();
    d.packet = av_packet_alloc();
    if (!d.io || !d.fmt || !d.packet) {
        // Without an I/O context nothing owns the buffer yet; once one exists, Demuxer frees it.
        if (!d.io) av_free(buffer);
        return {{}, "out of memory"};
    }
    d.fmt->pb = d.io;
    d.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Caps how many streams the file may declare.
    d.fmt->max_streams = 64;
    // Only the ISO media reader: the bytes are never probed as some other format.
    const AVInputFormat* mov = av_find_input_format("mov");
    if (!mov) return {{}, "this FFmpeg cannot read MP4 files"};
    if (int r = avformat_open_input(&d.fmt, nullptr, mov, nullptr); r < 0) {
        // On failure the library has freed the context.
        d.fmt = nullptr;
        return {{}, "not a readable MP4/F4V file: " + avError(r)};
    }

    int video = -1, audio = -1;
    for (unsigned i = 0; i < d.fmt->nb_streams; ++i) {
        const AVCodecParameters* p = d.fmt->streams[i]->codecpar;
        // Streams without a configuration record are passed over, since the FLV decoders start
        // from it; MP3 needs none.
        if (video < 0 && p->codec_id == AV_CODEC_ID_H264 && p->extradata_size > 0) video = int(i);
        if (audio < 0 && ((p->codec_id == AV_CODEC_ID_AAC && p->extradata_size > 0) || p->codec_id == AV_CODEC_ID_MP3))
            audio = int(i);
    }
    if (video < 0 && audio < 0) return {{}, "MP4/F4V file with neither H.264 video nor AAC or MP3 sound"};

    Writer w;
    // Signature and version 1, then flags (4 sound, 1 video: both gives 5), header size 9 and a
    // zero first previous-tag size.
    w.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("FLV\x01"), 4));
    w.u8(uint8_t((audio >= 0 ? 4 : 0) | (video >= 0 ? 1 : 0)));
    w.u32(9);
    w.u32(0);

    const AVCodecParameters* vp = video >= 0 ? d.fmt->streams[video]->codecpar : nullptr;
    const AVCodecParameters* ap = audio >= 0 ? d.fmt->streams[audio]->codecpar : nullptr;
    // The library's duration is in AV_TIME_BASE units; 0 means unknown and is left out.
    const double duration = d.fmt->duration > 0 ? double(d.fmt->duration) / AV_TIME_BASE : 0;
    w.tag(18, 0, [&] {
        w.string("onMetaData");
        w.u8(8); // ECMA array
        // The property count: known duration plus video gives 3.
        w.u32(uint32_t((duration > 0) + (vp ? 2 : 0)));
        if (duration > 0) {
            w.name("duration");
            w.number(duration);
        }
        if (vp) {
            w.name("width");
            w.number(vp->width);
            w.name("height");
            w.number(vp->height);
        }
        // Writes 00 00 09: an empty name followed by the object-end marker.
        w.u24(9); // object end
    });
    // The configuration records the decoders start from.
    const bool aac = ap && ap->codec_id == AV_CODEC_ID_AAC;
    if (vp && size_t(vp->extradata_size) <= kMaxTagSize - 5)
        w.tag(9, 0, [&] {
            // 0x17 is keyframe with codec 7 (AVC); packet type 0 marks the sequence header, then a
            // zero composition time, hence the 5 bytes allowed for.
            w.bytes(std::initializer_list<uint8_t>{0x17, 0, 0, 0, 0});
            w.bytes(std::span<const uint8_t>(vp->extradata, size_t(vp->extradata_size)));
        });
    if (aac && size_t(ap->extradata_size) <= kMaxTagSize - 2)
        w.tag(8, 0, [&] {
            // 0xAF is AAC, 44 kHz, 16-bit, stereo; packet type 0 carries the AudioSpecificConfig.
            w.bytes(std::initializer_list<uint8_t>{0xAF, 0});
            w.bytes(std::span<const uint8_t>(ap->extradata, size_t(ap->extradata_size)));
        });

    std::string error;
    // Sample tables may point many times at the same bytes: the copy stays within a bound
    // of the file's own size.
    const size_t outLimit = bytes.size() * 4 + (1u << 20);
 // the first packet's time, in ms: the stream starts there
    for (;;) {
        const int r = av_read_frame(d.fmt, d.packet);
        if (r == AVERROR_EOF) break;
        if (r < 0) {
            error = "MP4/F4V file damaged: " + avError(r);
            break;
        }
        const AVPacket& p = *d.packet;
        // Checked before writing: the packet that would cross the bound ends the conversion with
        // an error.
        if (w.out.size() + size_t(std::max(p.size, 0)) > outLimit) {
            av_packet_unref(d.packet);
            error = "MP4/F4V file names more sample data than it holds";
            break;
        }
        // Packets of other streams, empty ones, and ones too large for a 24-bit body after 5
        // header bytes are dropped silently.
        if ((p.stream_index != video && p.stream_index != audio) || p.size <= 0 ||
            size_t(p.size) > kMaxTagSize - 5) {
            av_packet_unref(d.packet);
            continue;
        }
        const AVRational ms{1, 1000};
        const AVRational tb = d.fmt->streams[p.stream_index]->time_base;
        // FLV tags go in decode order, so the decode stamp is preferred, with the presentation
        // stamp as fallback.
        const int64_t dts = p.dts != AV_NOPTS_VALUE ? p.dts : p.pts;
        int64_t at = dts != AV_NOPTS_VALUE ? av_rescale_q(dts, tb, ms) : 0;
        // Presentation time 0 stays stream time 0. Packets stamped before it (the decoding lead
        // of reordered pictures, the codec's priming sound) are handed over at 0: a priming
        // packet's sound is then replaced by the first one that follows it.
        at = std::clamp<int64_t>(at, 0, INT32_MAX);
        const std::span<const uint8_t> data(p.data, size_t(p.size));
        if (p.stream_index == video) {
            // Composition offset in ms, clamped to signed 24 bits and written as two's complement:
            // -2 becomes 0xFFFFFE.
            int64_t cts = p.pts != AV_NOPTS_VALUE && dts != AV_NOPTS_VALUE ? av_rescale_q(p.pts - dts, tb, ms) : 0;
            cts = std::clamp<int64_t>(cts, -(1 << 23), (1 << 23) - 1);
            w.tag(9, uint32_t(at), [&] {
                // 0x17 keyframe or 0x27 inter frame, both AVC; packet type 1 carries the sample's
                // NAL units.
                w.u8((p.flags & AV_PKT_FLAG_KEY) ? 0x17 : 0x27);
                w.u8(1);
                w.u24(uint32_t(cts) & 0xFFFFFF);
                w.bytes(data);
            });
        } else if (aac) {
            w.tag(8, uint32_t(at), [&] {
                w.u8(0xAF);
                w.u8(1);
                w.bytes(data);
            });
        } else {
            // MP3: the header byte says 44 kHz 16-bit stereo; the frames carry their own.
            w.tag(8, uint32_t(at), [&] {
                w.u8(0x2F);
                w.bytes(data);
            });
        }
        av_packet_unref(d.packet);
    }
    // Tags written before an early stop are kept, so a damaged file can still return part of its
    // FLV along with the error.
    return {std::move(w.out), std::move(error)};
}

} // namespace yx::video

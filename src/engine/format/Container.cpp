/*
 * Turns an SWF file, possibly fed in pieces, into the uncompressed movie bytes. SwfDecoder::feed()
 * buffers input until the 8-byte header (plus 9 more for LZMA) is present, picks the codec from
 * the first signature letter and writes an 'F' header into out_. After that, bytes go either
 * straight into out_ or through inflateMore(). Each append retries parseHeader() on the growing
 * output until the frame fields are readable. finish() adds length warnings, and decodeSwf() runs
 * feed() and finish() over a whole file. The first error is kept in status_ and returned by every
 * later call.
 */
#include "engine/format/Container.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <lzma.h>
#include <zlib.h>

#include "engine/format/BitReader.h"
#include "engine/format/RecordReaders.h"

namespace yx::format {

namespace {
constexpr size_t kFileHeaderBytes = 8;  // signature, version, file length
constexpr size_t kLzmaExtraBytes = 9;   // compressed length + 5 bytes of LZMA properties
// Limits the upfront reserve so that a large declared length does not force a large allocation
// before any data arrives.
constexpr size_t kInitialReserveCap = size_t(64) << 20;
constexpr size_t kChunk = 64 * 1024;
} // namespace

std::string_view compressionName(Compression c) {
    switch (c) {
    case Compression::Zlib: return "CWS";
    case Compression::Lzma: return "ZWS";
    default: return "FWS";
    }
}

// The flags record which decoder was set up, so the destructor ends only that one.
// filters[0].options stays null unless LZMA properties were decoded.
struct SwfDecoder::Codec {
    Compression kind = Compression::None;
    z_stream z{};
    lzma_stream lz = LZMA_STREAM_INIT;
    lzma_filter filters[2]{};
    bool zInit = false, lzInit = false;

    ~Codec() {
        if (zInit) inflateEnd(&z);
        if (lzInit) lzma_end(&lz);
        free(filters[0].options); // allocated by lzma_properties_decode with malloc
    }
};

SwfDecoder::SwfDecoder() = default;
SwfDecoder::~SwfDecoder() = default;

Status SwfDecoder::fail(std::string message) {
    // Only the first error is kept, and its offset is the amount of output produced so far.
    if (status_.ok()) status_ = Error{std::move(message), -1, out_.size()};
    return status_;
}

void SwfDecoder::append(std::span<const uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    tryParseHeader();
}

void SwfDecoder::tryParseHeader() {
    if (headerReady_) return;
    // Fails until enough output exists. The compression is passed in because out_ always starts
    // with 'F'.
    auto h = parseHeader(out_, header_.compression);
    if (h.ok()) {
        header_ = *h;
        headerReady_ = true;
    }
}

Status SwfDecoder::feed(std::span<const uint8_t> bytes) {
    if (failed() || finished_) return status_;
    if (!started_) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        // Waits for the full 8 bytes before checking the signature.
        if (pending_.size() < kFileHeaderBytes) return status_;
        const uint8_t* p = pending_.data();
        Compression kind;
        if (p[1] != 'W' || p[2] != 'S') return fail("not an SWF file (bad signature)");
        if (p[0] == 'F') kind = Compression::None;
        else if (p[0] == 'C') kind = Compression::Zlib;
        else if (p[0] == 'Z') kind = Compression::Lzma;
        else return fail("not an SWF file (bad signature)");
        // LZMA adds a 4-byte compressed length and 5 property bytes, so the properties start at
        // byte 12 and the body at byte 17.
        size_t headerNeed = kFileHeaderBytes + (kind == Compression::Lzma ? kLzmaExtraBytes : 0);
        if (pending_.size() < headerNeed) return status_;

        started_ = true;
        header_.compression = kind;
        header_.version = p[3];
        header_.fileLength = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 |
                             uint32_t(p[7]) << 24;
        // Checked before the reserve so an oversized declared length allocates nothing.
        if (header_.fileLength > kMaxMovieBytes)
            return fail("declared length " + std::to_string(header_.fileLength) +
                        " exceeds the limit of " + std::to_string(kMaxMovieBytes) + " bytes");
        out_.reserve(std::min<size_t>(std::max<size_t>(header_.fileLength, kFileHeaderBytes),
                                      kInitialReserveCap));
        // The uncompressed movie always carries a plain "FWS" header.
        out_.assign(pending_.begin(), pending_.begin() + kFileHeaderBytes);
        out_[0] = 'F';

        codec_ = std::make_unique<Codec>();
        codec_->kind = kind;
        if (kind == Compression::Zlib) {
            if (inflateInit(&codec_->z) != Z_OK) return fail("zlib initialisation failed");
            codec_->zInit = true;
        } else if (kind == Compression::Lzma) {
            codec_->filters[0].id = LZMA_FILTER_LZMA1;
            codec_->filters[1].id = LZMA_VLI_UNKNOWN;
            if (lzma_properties_decode(&codec_->filters[0], nullptr, p + 12, 5) != LZMA_OK)
                return fail("bad LZMA properties");
            // Raw LZMA data may lack an end marker: the declared length says where it stops.
            bodyLimit_ = header_.fileLength > kFileHeaderBytes
                             ? header_.fileLength - kFileHeaderBytes
                             : 0;
            // The dictionary never needs to exceed what will be decoded; the properties alone
            // could otherwise ask for a 4 GiB allocation.
            auto* opts = static_cast<lzma_options_lzma*>(codec_->filters[0].options);
            // Example: properties asking for a 16 MiB dictionary on a 100 KiB body get a
            // dictionary about the size of the body.
            opts->dict_size = std::clamp<uint32_t>(opts->dict_size, LZMA_DICT_SIZE_MIN,
                                                   std::max<uint32_t>(uint32_t(bodyLimit_),
                                                                      LZMA_DICT_SIZE_MIN));
            if (lzma_raw_decoder(&codec_->lz, codec_->filters) != LZMA_OK)
                return fail("LZMA initialisation failed");
            codec_->lzInit = true;
        }
        // Bytes past the header are fed once more through the started path. They are copied out
        // first because pending_ is cleared.
        std::vector<uint8_t> rest(pending_.begin() + headerNeed, pending_.end());
        pending_.clear();
        pending_.shrink_to_fit();
        tryParseHeader();
        return rest.empty() ? status_ : feed(rest);
    }

    if (codec_->kind == Compression::None) {
        // out_ is kept at or below kMaxMovieBytes, so room cannot wrap. Input beyond it is partly
        // appended before the failure.
        size_t room = kMaxMovieBytes - out_.size();
        if (bytes.size() > room) {
            append(bytes.first(room));
            return fail("movie exceeds the limit of " + std::to_string(kMaxMovieBytes) + " bytes");
        }
        append(bytes);
        return status_;
    }
    return inflateMore(bytes);
}

Status SwfDecoder::inflateMore(std::span<const uint8_t> in) {
    if (streamEnded_) {
        // Trailing input is reported only while no warning has been recorded yet.
        if (!in.empty() && warnings_.empty())
            warnings_.push_back({"data after the end of the compressed stream ignored", -1,
                                 out_.size()});
        return status_;
    }
    uint8_t buf[kChunk];
    if (codec_->kind == Compression::Zlib) {
        z_stream& z = codec_->z;
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        while (z.avail_in > 0 && !streamEnded_) {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            int rc = inflate(&z, Z_NO_FLUSH);
            size_t produced = sizeof buf - z.avail_out;
            // Checked before appending, so out_ never exceeds the limit.
            if (out_.size() + produced > kMaxMovieBytes)
                return fail("movie exceeds the limit of " + std::to_string(kMaxMovieBytes) +
                            " bytes");
            append({buf, produced});
            if (rc == Z_STREAM_END) {
                streamEnded_ = true;
                if (z.avail_in > 0)
                    warnings_.push_back({"data after the end of the compressed stream ignored",
                                         -1, out_.size()});
            } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced > 0)) {
                return fail(std::string("corrupt zlib data: ") + (z.msg ? z.msg : "error"));
            }
        }
        return status_;
    }
    lzma_stream& lz = codec_->lz;
    lz.next_in = in.data();
    lz.avail_in = in.size();
    while (lz.avail_in > 0 && !streamEnded_) {
        size_t body = out_.size() - kFileHeaderBytes;
        // out_ holds the 8 header bytes plus the decoded body. want stops at bodyLimit_, and
        // reaching it ends the stream even without an end marker. Since bodyLimit_ comes from the
        // checked declared length, the LZMA output stays within kMaxMovieBytes.
        size_t want = std::min(sizeof buf, bodyLimit_ - body);
        if (want == 0) {
            streamEnded_ = true;
            break;
        }
        lz.next_out = buf;
        lz.avail_out = want;
        lzma_ret rc = lzma_code(&lz, LZMA_RUN);
        size_t produced = want - lz.avail_out;
        append({buf, produced});
        if (rc == LZMA_STREAM_END) streamEnded_ = true;
        else if (rc != LZMA_OK) return fail("corrupt LZMA data (code " + std::to_string(rc) + ")");
        if (out_.size() - kFileHeaderBytes >= bodyLimit_) streamEnded_ = true;
    }
    return status_;
}

Status SwfDecoder::finish() {
    // A second call returns the stored status without adding warnings again.
    if (finished_) return status_;
    finished_ = true;
    if (failed()) return status_;
    if (!started_) return fail("not an SWF file (only " + std::to_string(pending_.size()) + " bytes)");
    if (!headerReady_) return fail("file ends inside the movie header");
    // A length that disagrees with the declared one only produces a warning. For a long file the
    // warning's offset is the declared end.
    if (out_.size() < header_.fileLength)
        warnings_.push_back({"file ends early: " + std::to_string(out_.size()) + " of " +
                                 std::to_string(header_.fileLength) + " bytes",
                             -1, out_.size()});
    else if (out_.size() > header_.fileLength)
        warnings_.push_back({"file runs long: " + std::to_string(out_.size()) + " bytes, " +
                                 std::to_string(header_.fileLength) + " declared",
                             -1, header_.fileLength});
    return status_;
}

Result<SwfFile> decodeSwf(std::span<const uint8_t> file) {
    SwfDecoder d;
    // The status from feed() is not checked, since finish() returns the stored status_, which
    // includes any feed error.
    d.feed(file);
    Status s = d.finish();
    if (!s) return s.error();
    return SwfFile{d.header(), d.takeData(), d.warnings()};
}

Result<SwfHeader> parseHeader(std::span<const uint8_t> bytes, Compression compression) {
    // At least 9 bytes are needed: the 8-byte header plus at least one byte of the frame
    // rectangle.
    if (bytes.size() < kFileHeaderBytes + 1) return Error{"file ends inside the movie header", -1, bytes.size()};
    SwfHeader h;
    h.compression = compression;
    h.version = bytes[3];
    h.fileLength = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
                   uint32_t(bytes[7]) << 24;
    // The base offset of 8 makes tagsOffset an absolute position in the movie, and the u16 reads
    // after the rectangle realign the reader to a byte.
    BitReader r(bytes.subspan(kFileHeaderBytes), kFileHeaderBytes);
    h.frameSize = readRect(r);
    h.frameRateRaw = r.u16();
    h.frameCount = r.u16();
    if (r.failed()) return Error{"file ends inside the movie header", -1, bytes.size()};
    h.tagsOffset = r.offset();
    return h;
}

} // namespace yx::format

#pragma once
// The SWF container: "FWS" (plain), "CWS" (zlib) and "ZWS" (LZMA) files, their header, and an
// incremental decoder that turns a growing prefix of the file into the uncompressed movie.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/format/Geometry.h"
#include "engine/format/Result.h"

namespace yx::format {

enum class Compression : uint8_t { None, Zlib, Lzma };

std::string_view compressionName(Compression c); // "FWS", "CWS", "ZWS"

// Uncompressed movies above this size are refused, whatever the header claims.
inline constexpr size_t kMaxMovieBytes = size_t(512) << 20;

struct SwfHeader {
    Compression compression = Compression::None;
    uint8_t version = 0;
    uint32_t fileLength = 0;   // as declared: the uncompressed length including this header
    Rect frameSize;            // twips
    uint16_t frameRateRaw = 0; // unsigned 8.8
    uint16_t frameCount = 0;
    size_t tagsOffset = 0;     // where the first tag starts in the uncompressed movie

    double frameRate() const { return frameRateRaw / 256.0; }
};

// Feed the file's bytes in pieces as they arrive. data() is the movie as an uncompressed
// ("FWS") file: the 8-byte file header followed by the inflated body, so offsets in it are the
// offsets every error report uses. data() may reallocate while feeding: keep offsets, not
// pointers, across feed() calls.
class SwfDecoder {
public:
    SwfDecoder();
    ~SwfDecoder();
    SwfDecoder(const SwfDecoder&) = delete;
    SwfDecoder& operator=(const SwfDecoder&) = delete;

    // Returns the decoder's state after taking the bytes: an error once the input cannot be a
    // movie or its compressed data is corrupt (what was decoded before stays in data()).
    Status feed(std::span<const uint8_t> bytes);
    // No more input will come. Reports a body shorter than the header declares as a warning.
    Status finish();

    bool headerReady() const { return headerReady_; }
    const SwfHeader& header() const { return header_; }
    const std::vector<uint8_t>& data() const { return out_; }
    std::vector<uint8_t> takeData() { return std::move(out_); }
    bool failed() const { return !status_.ok(); }
    bool finished() const { return finished_; }
    const Status& status() const { return status_; }
    // Problems that do not stop the movie: a length that disagrees with the header, data
    // after the end of the compressed stream.
    const std::vector<Error>& warnings() const { return warnings_; }

private:
    Status fail(std::string message);
    void append(std::span<const uint8_t> bytes);
    void tryParseHeader();
    Status inflateMore(std::span<const uint8_t> in);

    struct Codec;
    std::unique_ptr<Codec> codec_;
    std::vector<uint8_t> pending_; // container bytes not yet consumed (the first 8 or 17)
    std::vector<uint8_t> out_;
    SwfHeader header_;
    Status status_;
    std::vector<Error> warnings_;
    size_t bodyLimit_ = kMaxMovieBytes; // LZMA: stop after the declared length
    bool started_ = false, headerReady_ = false, streamEnded_ = false, finished_ = false;
};

struct SwfFile {
    SwfHeader header;
    std::vector<uint8_t> data; // uncompressed, see SwfDecoder::data()
    std::vector<Error> warnings;
};

// Decodes a whole file at once.
Result<SwfFile> decodeSwf(std::span<const uint8_t> file);

// Reads the header fields from an uncompressed movie; fails when the bytes are too short.
Result<SwfHeader> parseHeader(std::span<const uint8_t> uncompressed, Compression compression);

} // namespace yx::format

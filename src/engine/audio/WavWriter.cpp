/*
 * Writes a WAV file in three stages. open() writes a 44-byte header with zero sizes, write()
 * appends each sample as a little-endian 16-bit value and counts frames, and close() seeks back to
 * rewrite the header with the final sizes, then closes the file. A failed write sets failed_, so
 * close() skips the header rewrite and reports failure.
 */
#include "engine/audio/WavWriter.h"

#include "engine/audio/Pcm.h"

#include <cerrno>
#include <cstring>

namespace yx::audio {
namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void header(uint8_t (&h)[44], uint64_t frames) {
    // Each stereo frame takes 4 bytes. The cap keeps 36 + data within the 32-bit RIFF size field.
    // For example, 10 frames give data 40 and a RIFF size of 76.
    const uint32_t data = uint32_t(std::min<uint64_t>(frames * 4, 0xFFFFFFFFull - 36));
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    h[20] = 1;
    h[21] = 0; // PCM
    h[22] = 2;
    h[23] = 0; // channels
    put32(h + 24, kOutputRate);
    put32(h + 28, kOutputRate * 4);
    h[32] = 4;
    h[33] = 0; // block align
    h[34] = 16;
    h[35] = 0; // bits
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
}

bool fail(std::string* error, const std::string& what) {
    // errno is read here, straight after the failing C call, so the message names that call's
    // error.
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string& path, std::string* error) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return fail(error, "cannot create " + path);
    frames_ = 0;
    failed_ = false;
    uint8_t h[44];
    header(h, 0);
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
        failed_ = true;
        return fail(error, "cannot write " + path);
    }
    return true;
}

bool WavWriter::write(std::span<const int16_t> stereo, std::string* error) {
    if (!file_) {
        if (error) *error = "no WAV file open";
        return false;
    }
    uint8_t buf[8192];
    size_t i = 0;
    while (i < stereo.size()) {
        size_t n = 0;
        // Fills the buffer low byte first, two bytes per sample, so one pass holds at most 4096
        // samples. i carries over between passes.
        for (; i < stereo.size() && n + 2 <= sizeof buf; ++i, n += 2) {
            buf[n] = uint8_t(uint16_t(stereo[i]));
            buf[n + 1] = uint8_t(uint16_t(stereo[i]) >> 8);
        }
        if (std::fwrite(buf, 1, n, file_) != n) {
            failed_ = true;
            return fail(error, "cannot write WAV data");
        }
    }
    frames_ += stereo.size() / 2;
    return true;
}

bool WavWriter::close(std::string* error) {
    if (!file_) return true;
    uint8_t h[44];
    header(h, frames_);
    // The header is rewritten only if no write failed. fclose runs either way, so the handle is
    // released and file_ is cleared even when the result is false.
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    return ok ? true : fail(error, "cannot finish WAV file");
}

} // namespace yx::audio

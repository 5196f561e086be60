#pragma once
// Writes 16-bit stereo PCM at the output rate to a RIFF/WAVE file; the sizes in the header
// are filled in by close(). Errors come back as values.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace yx::audio {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter(); // closes if still open
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, std::string* error = nullptr);
    bool write(std::span<const int16_t> stereo, std::string* error = nullptr);
    bool close(std::string* error = nullptr);
    uint64_t framesWritten() const { return frames_; }

private:
    std::FILE* file_ = nullptr;
    uint64_t frames_ = 0;
    bool failed_ = false;
};

} // namespace yx::audio

/*
 * Helpers that build and measure audio test data. readFixture loads files from the test data
 * folder; sine and pcmBytes make signals and raw PCM bytes; bestSnrDb and zeroCrossings measure
 * one channel of decoded interleaved stereo; mp3Frames walks MPEG frame headers; defineSound fills
 * a sound record. The helpers share no state.
 */
#include "AudioTestUtil.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace yx::audio::test {

std::vector<uint8_t> readFixture(const std::string& name) {
    // A file that cannot be opened gives an empty vector.
    std::ifstream in(std::string(YX_AUDIO_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int16_t> sine(double hz, int rate, size_t frames, double amplitude, int channels,
                          double rightHz) {
    std::vector<int16_t> s;
    s.reserve(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        s.push_back(int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * t))));
        if (channels == 2)
            s.push_back(int16_t(std::lround(
                amplitude * std::sin(2 * std::numbers::pi * (rightHz ? rightHz : hz) * t))));
    }
    return s;
}

std::vector<uint8_t> pcmBytes(std::span<const int16_t> samples, bool is16Bit) {
    std::vector<uint8_t> out;
    for (int16_t v : samples) {
        if (is16Bit) {
            // Low byte first.
            out.push_back(uint8_t(uint16_t(v) & 0xFF));
            out.push_back(uint8_t(uint16_t(v) >> 8));
        } else {
            // 8-bit output keeps only the high byte, offset to unsigned: -14000 >> 8 = -55, plus
            // 128 gives 73.
            out.push_back(uint8_t((v >> 8) + 128));
        }
    }
    return out;
}

double bestSnrDb(std::span<const int16_t> got, int channel, std::span<const int16_t> ref,
                 size_t maxShift, size_t* shiftOut) {
    double best = -1e9;
    const size_t gotFrames = got.size() / 2;
    // `got` is interleaved stereo, so a frame is two samples.
    for (size_t shift = 0; shift <= maxShift && shift < gotFrames; ++shift) {
        const size_t n = std::min(ref.size(), gotFrames - shift);
        // Stops once the overlap is under half the reference.
        if (n < ref.size() / 2) break;
        double gr = 0, rr = 0;
        for (size_t i = 0; i < n; ++i) {
            gr += double(got[2 * (i + shift) + size_t(channel)]) * ref[i];
            rr += double(ref[i]) * ref[i];
        }
        // Least-squares gain: got equal to 2 × ref gives gain 2 and zero noise.
        const double gain = rr > 0 ? gr / rr : 0;
        double noise = 0, sig = 0;
        for (size_t i = 0; i < n; ++i) {
            const double e = got[2 * (i + shift) + size_t(channel)] - gain * ref[i];
            noise += e * e;
            sig += gain * ref[i] * gain * ref[i];
        }
        // The 1e-9 terms avoid log of zero; two silent signals give 0 dB.
        const double snr = 10 * std::log10((sig + 1e-9) / (noise + 1e-9));
        if (snr > best) {
            best = snr;
            if (shiftOut) *shiftOut = shift;
        }
    }
    return best;
}

size_t zeroCrossings(std::span<const int16_t> s, int channel, size_t from, size_t to) {
    size_t n = 0;
    // Stops at `to` or the buffer's end; zero counts as non-negative.
    for (size_t i = from + 1; i < to && 2 * i + 1 < s.size(); ++i)
        if ((s[2 * (i - 1) + size_t(channel)] < 0) != (s[2 * i + size_t(channel)] < 0)) ++n;
    return n;
}

std::vector<Mp3Frame> mp3Frames(std::span<const uint8_t> f) {
    static const int kbps1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                  112, 128, 160, 192, 224, 256, 320, 0};
    static const int kbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int rates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    std::vector<Mp3Frame> out;
    size_t at = 0;
    while (at + 4 <= f.size()) {
        // Stops at the first byte pair without the frame sync.
        if (f[at] != 0xFF || (f[at + 1] & 0xE0) != 0xE0) break;
        const int version = (f[at + 1] >> 3) & 3;
        const int bitrateIdx = f[at + 2] >> 4, rateIdx = (f[at + 2] >> 2) & 3,
                  pad = (f[at + 2] >> 1) & 1;
        if (version == 1 || rateIdx == 3) break;
        const bool mpeg1 = version == 3;
        const int bitrate = (mpeg1 ? kbps1 : kbps2)[bitrateIdx] * 1000;
        const int rate = rates[version][rateIdx];
        // Version 2, bitrate index 4 (32 kbit/s), rate index 0 (22050 Hz): 72 × 32000 / 22050 =
        // 104, plus the pad bit.
        const size_t size = size_t((mpeg1 ? 144 : 72) * bitrate / rate + pad);
        // Bitrate index 0 or 15 gives size pad only, below 4, which ends the walk, as does a frame
        // running past the end.
        if (size < 4 || at + size > f.size()) break;
        out.push_back({at, size, mpeg1 ? 1152 : 576});
        at += size;
    }
    return out;
}

format::DefineSound defineSound(uint8_t format, uint8_t rateCode, bool is16, bool stereo,
                                uint32_t sampleCount, std::vector<uint8_t> data) {
    format::DefineSound d;
    d.id = 1;
    d.format = format;
    d.rate = rateCode;
    d.is16Bit = is16;
    d.stereo = stereo;
    d.sampleCount = sampleCount;
    d.data = std::move(data);
    return d;
}

} // namespace yx::audio::test

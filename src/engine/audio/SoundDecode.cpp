/*
 * Decodes SWF sound data into stereo clips at the output rate, and decodes stream blocks one at a
 * time. Whole sounds go through PCM, ADPCM, MP3 or a library codec into a PcmBlock at their own
 * rate. They are then trimmed by SeekSamples and SampleCount and resampled by finish.
 * StreamDecoder keeps an MP3 decoder, a library codec and a resampler across blocks, and writes
 * silence of the block's length whenever it cannot decode, so stream timing holds. restart drops
 * that state and arms the seek for the next block.
 */
#include "engine/audio/SoundDecode.h"

#include <algorithm>

namespace yx::audio {
namespace {

using format::SoundFormat;

int16_t readI16(std::span<const uint8_t> d, size_t at) {
    // Reads a little-endian signed 16-bit value; the caller ensures at + 1 is in range.
    return int16_t(uint16_t(d[at] | (d[at + 1] << 8)));
}

std::shared_ptr<const Clip> emptyClip() {
    // One shared empty clip serves every failed decode.
    static const auto empty = std::make_shared<const Clip>();
    return empty;
}

// Drops `skip` leading frames and keeps at most `limit` (0: all) of an interleaved buffer.
void trim(std::vector<int16_t>& s, int channels, size_t skip, size_t limit) {
    const size_t frames = s.size() / size_t(channels);
    // A skip past the end leaves an empty buffer; e.g. a stereo skip of 100 erases 200 samples.
    skip = std::min(skip, frames);
    s.erase(s.begin(), s.begin() + std::ptrdiff_t(skip * size_t(channels)));
    if (limit > 0 && s.size() > limit * size_t(channels)) s.resize(limit * size_t(channels));
}

DecodedSound finish(PcmBlock pcm, std::string error) {
    DecodedSound r;
    r.clip = std::make_shared<const Clip>(toClip(pcm));
    r.error = std::move(error);
    return r;
}

bool isLibraryCodec(uint8_t f) {
    switch (SoundFormat(f)) {
    case SoundFormat::Nellymoser16k:
    case SoundFormat::Nellymoser8k:
    case SoundFormat::Nellymoser:
    case SoundFormat::Speex:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<LibraryAudioDecoder> makeLibraryDecoder(uint8_t format, uint8_t rateCode) {
    const auto kind = SoundFormat(format) == SoundFormat::Speex ? LibraryAudioDecoder::Kind::Speex
                                                                : LibraryAudioDecoder::Kind::Nellymoser;
    // Rate2 holds twice the rate, so halving gives Hz, e.g. 16000 for Speex.
    return std::make_unique<LibraryAudioDecoder>(kind, libraryCodecRate(format, rateCode).value / 2, 1);
}

// Nellymoser frames are 64 bytes; a sound is decoded a run of them at a time so that no one
// call makes more than a few seconds of samples.
constexpr size_t kNellymoserRun = 64 * 64;

// Decodes a whole Nellymoser or Speex sound; the samples stay at the codec's rate.
std::string decodeLibrarySound(uint8_t format, uint8_t rateCode, std::span<const uint8_t> data,
                               std::vector<int16_t>& out) {
    auto dec = makeLibraryDecoder(format, rateCode);
    if (!dec->openError().empty()) return dec->openError();
    // Speex data goes in one call. Nellymoser goes in 4096-byte runs, keeping the first error and
    // decoding on past it.
    if (SoundFormat(format) == SoundFormat::Speex) return dec->feed(data, out);
    std::string error;
    for (size_t at = 0; at < data.size(); at += kNellymoserRun) {
        std::string e = dec->feed(data.subspan(at, std::min(kNellymoserRun, data.size() - at)), out);
        if (!e.empty() && error.empty()) error = std::move(e);
    }
    return error;
}

} // namespace

bool canDecode(uint8_t f) {
    switch (SoundFormat(f)) {
    case SoundFormat::PcmNativeEndian:
    case SoundFormat::PcmLittleEndian:
    case SoundFormat::Adpcm:
    case SoundFormat::Mp3:
        return true;
    default:
        return isLibraryCodec(f);
    }
}

Rate2 libraryCodecRate(uint8_t f, uint8_t rateCode) {
    switch (SoundFormat(f)) {
    case SoundFormat::Nellymoser16k:
    case SoundFormat::Speex: return Rate2::hz(16000);
    case SoundFormat::Nellymoser8k: return Rate2::hz(8000);
    // Plain Nellymoser follows the record's rate code.
    default: return Rate2::swfCode(rateCode);
    }
}

DecodedSound decodeDefineSound(const format::DefineSound& s) {
    const int channels = s.stereo ? 2 : 1;
    PcmBlock pcm{Rate2::swfCode(s.rate), channels, {}};
    switch (SoundFormat(s.format)) {
    case SoundFormat::PcmNativeEndian:
    case SoundFormat::PcmLittleEndian:
    case SoundFormat::Adpcm: {
        DecodeResult d = SoundFormat(s.format) == SoundFormat::Adpcm
                             ? decodeAdpcm(s.data, s.stereo)
                             : decodePcm(s.data, s.is16Bit, s.stereo);
        pcm.samples = std::move(d.samples);
        trim(pcm.samples, channels, 0, s.sampleCount);
        return finish(std::move(pcm), std::move(d.error));
    }
    case SoundFormat::Mp3: {
        // The first two bytes are SeekSamples; without them nothing is decoded.
        if (s.data.size() < 2) return {emptyClip(), "MP3 sound without its SeekSamples field"};
        const int seek = readI16(s.data, 0);
        Mp3Decoder dec;
        pcm.channels = 2;
        std::string error = dec.feed(std::span(s.data).subspan(2), pcm.samples);
        // A sample rate of 0 means no frame was decoded.
        if (dec.sampleRate() == 0)
            return {emptyClip(), error.empty() ? "MP3 sound without a decodable frame" : error};
        pcm.rate = Rate2::hz(dec.sampleRate());
        // SampleCount is in the tag's own rate; the frames may say otherwise.
        const size_t limit = size_t(uint64_t(s.sampleCount) * uint64_t(pcm.rate.value) /
                                    uint64_t(Rate2::swfCode(s.rate).value));
        // A negative SeekSamples skips nothing.
        trim(pcm.samples, 2, size_t(std::max(seek, 0)), limit);
        return finish(std::move(pcm), std::move(error));
    }
    default: {
        if (!isLibraryCodec(s.format)) return {emptyClip(), "unknown sound format " + std::to_string(s.format)};
        // Mono codecs: the record's stereo flag does not change what the frames hold.
        pcm.channels = 1;
        pcm.rate = libraryCodecRate(s.format, s.rate);
        std::string error = decodeLibrarySound(s.format, s.rate, s.data, pcm.samples);
        // SampleCount is in the codec's own rate here.
        trim(pcm.samples, 1, 0, s.sampleCount);
        return finish(std::move(pcm), std::move(error));
    }
    }
}

DecodedSound decodeMp3File(std::span<const uint8_t> file) {
    Mp3Decoder dec;
    PcmBlock pcm{{}, 2, {}};
    std::string error = dec.feed(file, pcm.samples);
    if (dec.sampleRate() == 0) return {emptyClip(), error.empty() ? "no MP3 frame found" : error};
    pcm.rate = Rate2::hz(dec.sampleRate());
    // A plain MP3 file is neither skipped nor trimmed.
    return finish(std::move(pcm), std::move(error));
}

StreamDecoder::StreamDecoder(const format::SoundStreamHead& head) : head_(head) {
    restart(true);
}

// Drops all decoder state. skipArmed_ makes the next block read its SeekSamples, and atFirstBlock
// decides whether latencySeek is added.
void StreamDecoder::restart(bool atFirstBlock) {
    mp3_.reset();
    codec_.reset();
    resampler_.reset();
    pendingSkip_ = 0;
    skipArmed_ = true;
    atFirst_ = atFirstBlock;
    silenceRemainder_ = 0;
}

uint64_t StreamDecoder::catchUpFrames() const {
    if (SoundFormat(head_.format) != SoundFormat::Mp3) return 0;
    const Rate2 rate = Rate2::swfCode(head_.rate);
    // Output frames covered by one MP3 frame: rate code 3 gives 1152, code 2 gives 576 * 88200 /
    // 44100 = 1152, and code 1 gives 2304. Other formats return 0.
    const uint64_t mp3Frame = head_.rate == 3 ? 1152 : 576; // MPEG-1 at 44 kHz, else MPEG-2/2.5
    return mp3Frame * 2 * kOutputRate / uint64_t(rate.value);
}

void StreamDecoder::appendSilence(uint32_t frames, Rate2 rate, std::vector<int16_t>& out) {
    // The fractional output frame carries over in silenceRemainder_. At 16000 Hz, one input frame
    // gives 88200 / 32000 = 2 frames with 24200 left, and the next gives 3 with 16400 left.
    const uint64_t scaled = uint64_t(frames) * 2 * kOutputRate + silenceRemainder_;
    const uint64_t outFrames = scaled / uint64_t(rate.value);
    silenceRemainder_ = scaled % uint64_t(rate.value);
    out.insert(out.end(), outFrames * 2, 0);
}

std::string StreamDecoder::decode(const format::SoundStreamBlock& block,
                                  std::vector<int16_t>& out) {
    const auto& d = block.data;
    const int channels = head_.stereo ? 2 : 1;
    const Rate2 headRate = Rate2::swfCode(head_.rate);
    const bool firstAfterRestart = skipArmed_;
    skipArmed_ = false;

    if (SoundFormat(head_.format) == SoundFormat::Mp3) {
        // A block too short for its fields becomes silence of its own SampleCount if present, else
        // of samplesPerBlock; an empty block is no error.
        if (d.size() < 4) {
            appendSilence(d.size() >= 2 ? uint32_t(d[0] | (d[1] << 8)) : head_.samplesPerBlock,
                          headRate, out);
            return d.empty() ? std::string() : "MP3 stream block shorter than its fields";
        }
        const uint32_t sampleCount = uint32_t(d[0] | (d[1] << 8));
        const int seek = readI16(d, 2);
        // Only the first block after a restart sets the skip. latencySeek is added unless at the
        // first block, and a negative total clamps to 0.
        if (firstAfterRestart)
            pendingSkip_ = std::max<int64_t>(0, seek + (atFirst_ ? 0 : head_.latencySeek));
        if (!mp3_) mp3_ = std::make_unique<Mp3Decoder>();
        std::vector<int16_t> pcm;
        std::string error = mp3_->feed(std::span(d).subspan(4), pcm);
        // Until a frame yields a rate, the block's samples become silence.
        if (mp3_->sampleRate() == 0) {
            appendSilence(sampleCount, headRate, out);
            return error;
        }
        const Rate2 rate = Rate2::hz(mp3_->sampleRate());
        // Rebuilt when the decoded rate changes, which loses the interpolation state.
        if (!resampler_ || resampler_->source() != rate) resampler_.emplace(rate, 2);
        // A skip longer than this block's output carries into later blocks.
        const size_t skip = size_t(std::min<int64_t>(pendingSkip_, int64_t(pcm.size() / 2)));
        pendingSkip_ -= int64_t(skip);
        resampler_->process(std::span(pcm).subspan(skip * 2), out);
        return error;
    }

    // Undecodable formats still advance time with samplesPerBlock frames of silence.
    if (!canDecode(head_.format)) {
        appendSilence(head_.samplesPerBlock, headRate, out);
        return {};
    }
    if (isLibraryCodec(head_.format)) {
        const Rate2 rate = libraryCodecRate(head_.format, head_.rate);
        if (!codec_) codec_ = makeLibraryDecoder(head_.format, head_.rate);
        std::vector<int16_t> pcm;
        std::string error = codec_->feed(d, pcm);
        if (pcm.empty()) {
            appendSilence(head_.samplesPerBlock, rate, out);
            return error;
        }
        // The resampler is rebuilt only when the codec's channel count differs.
        if (!resampler_ || resampler_->channels() != codec_->channels()) resampler_.emplace(rate, codec_->channels());
        resampler_->process(pcm, out);
        return error;
    }
    DecodeResult r = SoundFormat(head_.format) == SoundFormat::Adpcm
                         ? decodeAdpcm(d, head_.stereo)
                         : decodePcm(d, head_.is16Bit, head_.stereo);
    // Any PCM or ADPCM error replaces the whole block with silence, even the samples that did
    // decode.
    if (!r.error.empty()) {
        appendSilence(head_.samplesPerBlock, headRate, out);
        return r.error;
    }
    if (!resampler_) resampler_.emplace(headRate, channels);
    resampler_->process(r.samples, out);
    return {};
}

} // namespace yx::audio

#pragma once
// From SWF sound records to output-rate stereo: whole event sounds and stream blocks.

#include "engine/audio/Decoders.h"
#include "engine/audio/LibraryAudio.h"
#include "engine/audio/Resampler.h"
#include "engine/format/SoundRecords.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace yx::audio {

// True for formats this build can decode: PCM, ADPCM and MP3 by the engine's own decoders,
// Nellymoser and Speex through the codec library.
bool canDecode(uint8_t swfFormat);

// The rate a Nellymoser or Speex sound decodes at: Speex and the two fixed-rate Nellymoser
// formats ignore the record's rate code.
Rate2 libraryCodecRate(uint8_t swfFormat, uint8_t rateCode);

struct DecodedSound {
    std::shared_ptr<const Clip> clip; // never null; empty when nothing decoded
    std::string error;                // set when data was damaged (what decoded is kept)
};

DecodedSound decodeDefineSound(const format::DefineSound& sound);
DecodedSound decodeMp3File(std::span<const uint8_t> file);

// One timeline's stream: keeps decoder and resampler state from block to block.
class StreamDecoder {
public:
    explicit StreamDecoder(const format::SoundStreamHead& head);

    // Starts afresh at the block given next; skips the samples its SeekSamples name
    // (plus the head's latency unless it is the stream's first block).
    void restart(bool atFirstBlock);
    // Appends the block's sound at the output rate. A damaged block is replaced by silence
    // of its nominal length, so the stream keeps time; the error text says what was wrong.
    std::string decode(const format::SoundStreamBlock& block, std::vector<int16_t>& stereoOut);

    const format::SoundStreamHead& head() const { return head_; }
    // Output frames a stream must be held back at its start so that it never runs dry:
    // MP3 blocks carry whole MP3 frames and so run up to one MP3 frame behind the ideal.
    uint64_t catchUpFrames() const;

private:
    void appendSilence(uint32_t sourceFrames, Rate2 rate, std::vector<int16_t>& out);

    format::SoundStreamHead head_;
    std::unique_ptr<Mp3Decoder> mp3_;
    std::unique_ptr<LibraryAudioDecoder> codec_; // Nellymoser, Speex
    std::optional<Resampler> resampler_;
    int64_t pendingSkip_ = 0; // source frames still to drop after a restart
    bool skipArmed_ = false;  // the next block's SeekSamples sets pendingSkip_
    bool atFirst_ = true;
    uint64_t silenceRemainder_ = 0;
};

} // namespace yx::audio

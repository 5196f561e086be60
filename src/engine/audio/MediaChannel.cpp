#include "engine/audio/MediaChannel.h"

#include <algorithm>
#include <cmath>

namespace yx::audio {
namespace {
// A tag further than this from where the sound queued so far ends is placed by its time
// (a gap in the stream); closer, it follows on (stamps are rounded, MP3 decodes a frame late).
constexpr uint64_t kGapFrames = kOutputRate / 10;
// Sound queued this far past a tag's time is cut back to it.
constexpr uint64_t kDriftFrames = kOutputRate / 50;

uint64_t framesAt(double ms) {
    return ms > 0 ? uint64_t(std::llround(ms * kOutputRate / 1000.0)) : 0;
}

bool isMp3(uint8_t format) { return format == 2 || format == 14; }
bool isPcm(uint8_t format) { return format == 0 || format == 3; }
bool isLibrary(uint8_t format) { return (format >= 4 && format <= 6) || format == 10 || format == 11; }

const char* codecName(uint8_t format) {
    switch (format) {
    case 4: case 5: case 6: return "Nellymoser";
    case 7: case 8: return "G.711";
    case 10: return "AAC";
    case 11: return "Speex";
    default: return "unknown";
    }
}
} // namespace

void MediaChannel::start(double streamMs) {
    originMs_ = streamMs;
    playing_ = true;
    placed_ = false;
    format_.reset();
    mp3_.reset();
    codec_.reset();
    resampler_.reset();
    queue_.clear();
    queueHead_ = 0;
    played_ = written_ = 0;
}

void MediaChannel::stop() {
    playing_ = false;
    queue_.clear();
    queueHead_ = 0;
}

std::string MediaChannel::decode(const format::FlvAudioHeader& h, std::span<const uint8_t> d,
                                 std::vector<int16_t>& out) {
    if (isMp3(h.format)) {
        if (!mp3_) mp3_ = std::make_unique<Mp3Decoder>();
        std::vector<int16_t> pcm;
        std::string error = mp3_->feed(d, pcm);
        if (mp3_->sampleRate() == 0) return error;
        const Rate2 rate = Rate2::hz(mp3_->sampleRate());
        if (!resampler_ || resampler_->source() != rate || resampler_->channels() != 2)
            resampler_.emplace(rate, 2);
        resampler_->process(pcm, out);
        return error;
    }
    if (isLibrary(h.format)) return decodeLibrary(h, d, out);
    DecodeResult r = h.format == 1 ? decodeAdpcm(d, h.stereo) : decodePcm(d, h.is16Bit, h.stereo);
    if (!r.error.empty()) return r.error;
    const Rate2 rate = Rate2::swfCode(h.rate);
    const int channels = h.stereo ? 2 : 1;
    if (!resampler_ || resampler_->source() != rate || resampler_->channels() != channels)
        resampler_.emplace(rate, channels);
    resampler_->process(r.samples, out);
    return {};
}

std::string MediaChannel::decodeLibrary(const format::FlvAudioHeader& h, std::span<const uint8_t> d,
                                        std::vector<int16_t>& out) {
    using Kind = LibraryAudioDecoder::Kind;
    Rate2 rate;
    if (h.format == 10) {
        // AAC: a packet type first; type 0 carries the configuration the decoder starts from.
        if (d.empty()) return "AAC tag without its packet type";
        if (d[0] == 0) {
            codec_ = std::make_unique<LibraryAudioDecoder>(Kind::Aac, 44100, 2, d.subspan(1));
            resampler_.reset();
            return codec_->openError();
        }
        if (!codec_) return "AAC sound before its configuration";
        d = d.subspan(1);
    } else if (!codec_) {
        // Speex is 16 kHz, Nellymoser the rate of its format or of the tag.
        const Kind kind = h.format == 11 ? Kind::Speex : Kind::Nellymoser;
        const Rate2 r = h.format == 11 ? Rate2::hz(16000)
                        : h.format == 4 ? Rate2::hz(16000)
                        : h.format == 5 ? Rate2::hz(8000)
                                        : Rate2::swfCode(h.rate);
        codec_ = std::make_unique<LibraryAudioDecoder>(kind, r.value / 2, 1);
    }
    std::vector<int16_t> pcm;
    std::string error = codec_->feed(d, pcm);
    if (pcm.empty()) return error;
    // The codec says its own rate, except the 5.5 kHz of the tag's rate code, kept exact.
    rate = h.format == 6 && h.rate == 0 ? Rate2::swfCode(0) : codec_->rate();
    if (!resampler_ || resampler_->source() != rate || resampler_->channels() != codec_->channels())
        resampler_.emplace(rate, codec_->channels());
    resampler_->process(pcm, out);
    return error;
}

std::string MediaChannel::packet(double ms, std::span<const uint8_t> tag) {
    if (!playing_) return {};
    if (tag.empty()) return "empty audio tag";
    const format::FlvAudioHeader h = format::readFlvAudioHeader(tag[0]);
    if (!isMp3(h.format) && !isPcm(h.format) && h.format != 1 && !isLibrary(h.format)) {
        if (toldUnsupported_) return {};
        toldUnsupported_ = true;
        return std::string("no decoder for ") + codecName(h.format) + " sound (format " +
               std::to_string(h.format) + "); the stream plays without it";
    }
    if (format_ && *format_ != h) { // the codec or its layout changed: start its decoding afresh
        mp3_.reset();
        codec_.reset();
        resampler_.reset();
    }
    format_ = h;
    std::vector<int16_t> pcm;
    std::string error = decode(h, tag.subspan(1), pcm);
    if (!error.empty() && pcm.empty()) {
        placed_ = false; // the next tag keeps its own time, not this one's missing length
        return error;
    }

    const uint64_t due = framesAt(ms - originMs_);
    uint64_t at = written_;
    if (!placed_ || due > written_ + kGapFrames) {
        at = due;
    } else if (written_ > due + kDriftFrames && written_ > std::max(due, played_)) {
        // Tags that decode longer than their spacing (ADPCM pad bits read as a sample) would
        // pull the sound behind the clock: the part queued past this tag's time gives way.
        const uint64_t keep = std::max(due, played_);
        queue_.resize(queue_.size() - size_t(written_ - keep) * 2);
        written_ = at = keep;
    }
    placed_ = true;
    // A tag that began before the start time (a seek landed inside it) loses its early part.
    if (ms < originMs_) {
        const size_t cut = std::min(pcm.size() / 2, size_t(framesAt(originMs_ - ms)));
        pcm.erase(pcm.begin(), pcm.begin() + std::ptrdiff_t(cut * 2));
    }
    append(pcm, at);
    return error;
}

void MediaChannel::append(const std::vector<int16_t>& stereo, uint64_t at) {
    if (queueHead_ > 0 && queueHead_ * 2 >= queue_.size() / 2) {
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(queueHead_ * 2));
        queueHead_ = 0;
    }
    // Where the queue ends; when it ran dry, the present.
    const uint64_t end = std::max(written_, played_);
    const size_t frames = stereo.size() / 2;
    // The part whose time has been played already is dropped.
    const size_t from = at < played_ ? size_t(std::min<uint64_t>(played_ - at, frames)) : 0;
    const uint64_t begin = std::max(at, played_);
    if (begin > end) queue_.insert(queue_.end(), size_t(begin - end) * 2, 0);
    written_ = std::max(begin, end) + (frames - from);
    queue_.insert(queue_.end(), stereo.begin() + std::ptrdiff_t(from * 2), stereo.end());
}

void MediaChannel::mixInto(int32_t* acc, size_t frames) {
    if (!playing_) return;
    queueHead_ += mixQueued(queue_, queueHead_, acc, frames);
    played_ += frames;
}

} // namespace yx::audio

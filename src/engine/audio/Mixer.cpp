/*
 * Sums event-sound voices, per-timeline stream channels and media channels into a 32-bit stereo
 * accumulator on each render call, then scales by the two channel gains and clamps to 16 bits.
 * Each source passes through a 2x2 matrix built from the kAllSounds transform and then its owner's
 * transform, and identity matrices skip the multiply. Voices that end or are stopped are retired
 * into a short history, so instanceState can still report their last position. Clips are stereo at
 * the output rate, so a clip frame position is also an output frame count.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>

namespace yx::audio {
namespace {

// Only the newest 256 retired instances stay queryable; older ones make instanceState return
// nullopt.
constexpr size_t kFinishedRemembered = 256;
constexpr int kFullLevel = 32768;

double framesToMs(size_t frames) {
    // Clip frames are output frames, e.g. 44100 frames gives 1000 ms.
    return double(frames) * 1000.0 / kOutputRate;
}

// Envelope levels at an output position: linear between points, held outside them.
void envelopeAt(const std::vector<format::EnvelopePoint>& env, uint64_t pos, int& l, int& r) {
    if (env.empty()) {
        l = r = kFullLevel;
        return;
    }
    if (pos <= env.front().pos44) {
        l = env.front().leftLevel;
        r = env.front().rightLevel;
        return;
    }
    // Needs points sorted by pos44, as play arranges. Reaching b means pos is at or past a.pos44,
    // so when pos < b.pos44 the span is positive and never zero, and points sharing a position are
    // stepped over. Example: levels 0 at 0 and 32768 at 44100, with pos 11025, give 8192.
    for (size_t i = 1; i < env.size(); ++i) {
        const auto& a = env[i - 1];
        const auto& b = env[i];
        if (pos < b.pos44) {
            const int64_t span = int64_t(b.pos44) - a.pos44;
            const int64_t t = int64_t(pos) - a.pos44;
            l = int(a.leftLevel + (int64_t(b.leftLevel) - a.leftLevel) * t / span);
            r = int(a.rightLevel + (int64_t(b.rightLevel) - a.rightLevel) * t / span);
            return;
        }
    }
    l = env.back().leftLevel;
    r = env.back().rightLevel;
}

} // namespace

void Mixer::setChannelGains(uint16_t left, uint16_t right) {
    left_ = left;
    right_ = right;
}

void Mixer::setWaveOutVolume(uint32_t value) {
    // E.g. 0x8000FFFF gives left 65535 and right 32768.
    setChannelGains(uint16_t(value & 0xFFFF), uint16_t(value >> 16));
}

void Mixer::setTransform(TimelineKey owner, const SoundTransform& t) {
    // Identity transforms are erased rather than stored, so matrixFor skips them and the mixing
    // fast paths stay taken.
    if (t == SoundTransform{})
        transforms_.erase(owner);
    else
        transforms_[owner] = t;
}

Mixer::Matrix Mixer::matrixFor(TimelineKey owner) const {
    // Percent pairs to 1/65536 units; a negative volume is silence, not a phase flip.
    auto toMatrix = [](const SoundTransform& t) {
        // v turns percent volume times percent routing into 1/65536 units: volume 100 with
        // leftToLeft 100 gives 65536, and volume 50 gives 32768. The clamp keeps the int64
        // conversion in range.
        const double v = std::max(t.volume, 0.0) / 100.0 * 65536.0 / 100.0;
        auto q = [&](double pc) { return int64_t(std::clamp(pc * v, -1e12, 1e12)); };
        return Matrix{q(t.leftToLeft), q(t.rightToLeft), q(t.leftToRight), q(t.rightToRight)};
    };
    Matrix m;
    // The kAllSounds transform applies first and the owner's second, each multiplied onto the
    // running matrix as t * m, with the 16-bit fraction shifted out.
    for (TimelineKey key : {player::kAllSounds, owner}) {
        auto it = transforms_.find(key);
        if (it == transforms_.end()) continue;
        const Matrix t = toMatrix(it->second);
        m = Matrix{(t.ll * m.ll + t.rl * m.lr) >> 16, (t.ll * m.rl + t.rl * m.rr) >> 16,
                   (t.lr * m.ll + t.rr * m.lr) >> 16, (t.lr * m.rl + t.rr * m.rr) >> 16};
    }
    return m;
}

SoundInstance Mixer::play(SoundId sound, std::shared_ptr<const Clip> clip,
                          const format::SoundInfo& info, TimelineKey owner) {
    Voice v;
    v.instance = nextInstance_++;
    v.owner = owner;
    v.sound = sound;
    // A null clip counts as zero frames, which empties the range and retires the voice at once. As
    // a result, voices_ only holds voices with a clip and begin < end.
    const size_t frames = clip ? clip->frames() : 0;
    v.clip = std::move(clip);
    v.begin = std::min<size_t>(info.inPoint.value_or(0), frames);
    v.end = info.outPoint ? std::min<size_t>(*info.outPoint, frames) : frames;
    v.end = std::max(v.end, v.begin);
    v.pos = v.begin;
    // loopCount counts total passes, and 0 or absent both mean a single pass; e.g. 3 leaves two
    // passes after the current one.
    v.passesLeft = info.loopCount.value_or(1) > 0 ? info.loopCount.value_or(1) - 1u : 0u;
    if (info.envelope) {
        v.envelope = *info.envelope;
        std::stable_sort(v.envelope.begin(), v.envelope.end(),
                         [](const auto& a, const auto& b) { return a.pos44 < b.pos44; });
    }
    if (v.begin == v.end) { // nothing to hear: finished at once
        retire(v);
        return v.instance;
    }
    // At the cap the oldest voice is retired and dropped to make room.
    if (voices_.size() >= kMaxVoices) {
        retire(voices_.front());
        voices_.erase(voices_.begin());
    }
    voices_.push_back(std::move(v));
    return voices_.back().instance;
}

bool Mixer::isPlaying(SoundId sound) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.sound == sound; });
}

void Mixer::retire(const Voice& v) {
    finished_.push_back({v.instance, {framesToMs(v.pos), false}});
    if (finished_.size() > kFinishedRemembered) finished_.pop_front();
}

void Mixer::stopSound(SoundId sound) {
    // Each matching voice is retired before removal, so its state stays queryable.
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.sound != sound) return false;
        retire(v);
        return true;
    });
}

void Mixer::stopInstance(SoundInstance instance) {
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.instance != instance) return false;
        retire(v);
        return true;
    });
}

void Mixer::stopEvents() {
    for (const Voice& v : voices_)
        retire(v);
    voices_.clear();
}

std::optional<SoundInstanceState> Mixer::instanceState(SoundInstance instance) const {
    // A live voice reports its current position as playing; otherwise the newest finished record
    // wins.
    for (const Voice& v : voices_)
        if (v.instance == instance) return SoundInstanceState{framesToMs(v.pos), true};
    for (auto it = finished_.rbegin(); it != finished_.rend(); ++it)
        if (it->first == instance) return it->second;
    return std::nullopt;
}

StreamChannel* Mixer::stream(TimelineKey timeline) {
    auto it = streams_.find(timeline);
    return it == streams_.end() ? nullptr : it->second.get();
}

StreamChannel& Mixer::setStream(TimelineKey timeline, const format::SoundStreamHead& head) {
    auto& slot = streams_[timeline];
    slot = std::make_unique<StreamChannel>(head);
    return *slot;
}

const StreamChannel* Mixer::stream(TimelineKey timeline) const {
    auto it = streams_.find(timeline);
    return it == streams_.end() ? nullptr : it->second.get();
}

void Mixer::removeStream(TimelineKey timeline) {
    streams_.erase(timeline);
}

void Mixer::stopStreams() {
    for (auto& [key, s] : streams_)
        s->stop();
}

void Mixer::setStreamFrameRate(double fps) {
    for (auto& [key, s] : streams_)
        s->setFrameRate(fps);
}

MediaChannel& Mixer::media(uint64_t stream) {
    auto& slot = media_[stream];
    if (!slot) slot = std::make_unique<MediaChannel>();
    return *slot;
}

void Mixer::removeMedia(uint64_t stream) {
    media_.erase(stream);
}

void Mixer::stopMedia() {
    for (auto& [key, m] : media_)
        m->stop();
}

void Mixer::clear() {
    // Voices are retired, so their final states remain in finished_; the gains and the instance
    // counter are left alone.
    stopEvents();
    streams_.clear();
    media_.clear();
    transforms_.clear();
}

void Mixer::mixVoice(Voice& v, int32_t* acc, size_t frames, const Matrix& m) {
    const bool plain = m.identity();
    const int16_t* data = v.clip->samples.data();
    for (size_t i = 0; i < frames; ++i) {
        // At the end of a pass the voice loops to begin while passes remain; after the last pass,
        // the rest of the buffer gets nothing from it.
        if (v.pos >= v.end) {
            if (v.passesLeft == 0) return;
            --v.passesLeft;
            v.pos = v.begin;
        }
        int l = kFullLevel, r = kFullLevel;
        // elapsed counts output frames across all passes, so the envelope spans the whole played
        // length instead of restarting with each loop.
        if (!v.envelope.empty()) envelopeAt(v.envelope, v.elapsed, l, r);
        const int64_t sl = int64_t(data[2 * v.pos]) * l / kFullLevel;
        const int64_t sr = int64_t(data[2 * v.pos + 1]) * r / kFullLevel;
        if (plain) {
            acc[2 * i] += int32_t(sl);
            acc[2 * i + 1] += int32_t(sr);
        } else {
            acc[2 * i] +=
                int32_t(std::clamp<int64_t>((m.ll * sl + m.rl * sr) >> 16, -(1 << 24), 1 << 24));
            acc[2 * i + 1] +=
                int32_t(std::clamp<int64_t>((m.lr * sl + m.rr * sr) >> 16, -(1 << 24), 1 << 24));
        }
        ++v.pos;
        ++v.elapsed;
    }
}

template <class Channel> void Mixer::mixChannel(Channel& c, size_t frames, const Matrix& m) {
    // An identity matrix lets the channel add straight into acc_; otherwise its samples go into
    // zeroed scratch_ first and are routed through m.
    if (m.identity()) {
        c.mixInto(acc_.data(), frames);
        return;
    }
    scratch_.assign(frames * 2, 0);
    c.mixInto(scratch_.data(), frames);
    for (size_t i = 0; i < frames; ++i) {
        const int64_t l = scratch_[2 * i], r = scratch_[2 * i + 1];
        acc_[2 * i] +=
            int32_t(std::clamp<int64_t>((m.ll * l + m.rl * r) >> 16, -(1 << 24), 1 << 24));
        acc_[2 * i + 1] +=
            int32_t(std::clamp<int64_t>((m.lr * l + m.rr * r) >> 16, -(1 << 24), 1 << 24));
    }
}

void Mixer::render(int16_t* out, size_t frames) {
    acc_.assign(frames * 2, 0);
    for (Voice& v : voices_)
        mixVoice(v, acc_.data(), frames, matrixFor(v.owner));
    // Voices that ran out of passes during this render are retired after mixing, so their recorded
    // position is the clip end.
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.pos < v.end || v.passesLeft > 0) return false;
        retire(v);
        return true;
    });
    for (auto& [key, s] : streams_)
        mixChannel(*s, frames, matrixFor(key));
    // A media stream's sound belongs to the movie.
    for (auto& [key, s] : media_)
        mixChannel(*s, frames, matrixFor(player::kRootTimeline));
    for (size_t i = 0; i < frames; ++i) {
        // Gain 65535 is unity, and e.g. 32768 roughly halves a channel. The summed result is
        // clamped to 16 bits only here.
        const int64_t l = int64_t(acc_[2 * i]) * left_ / 65535;
        const int64_t r = int64_t(acc_[2 * i + 1]) * right_ / 65535;
        out[2 * i] = int16_t(std::clamp<int64_t>(l, -32768, 32767));
        out[2 * i + 1] = int16_t(std::clamp<int64_t>(r, -32768, 32767));
    }
}

} // namespace yx::audio

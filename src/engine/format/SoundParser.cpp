// Sounds.
#include "engine/format/Parsers.h"
#include "engine/format/Tags.h"

namespace yx::format::detail {

SoundInfo readSoundInfo(BitReader& r) {
    SoundInfo s;
    // After two reserved bits come six flags. The optional fields then follow in the reverse order
    // of their flags: in point, out point, loop count, envelope.
    r.ub(2);
    s.syncStop = r.flag();
    s.syncNoMultiple = r.flag();
    bool hasEnvelope = r.flag();
    bool hasLoops = r.flag();
    bool hasOut = r.flag();
    bool hasIn = r.flag();
    if (hasIn) s.inPoint = r.u32();
    if (hasOut) s.outPoint = r.u32();
    if (hasLoops) s.loopCount = r.u16();
    if (hasEnvelope) {
        std::vector<EnvelopePoint> env;
        // The count is one byte, so there are at most 255 points of 8 bytes each. Reading stops at
        // a failure and keeps the points read so far.
        uint8_t n = r.u8();
        for (uint8_t i = 0; i < n && !r.failed(); ++i) {
            EnvelopePoint p;
            p.pos44 = r.u32();
            p.leftLevel = r.u16();
            p.rightLevel = r.u16();
            env.push_back(p);
        }
        s.envelope = std::move(env);
    }
    return s;
}

TagValue readSoundTag(BitReader& r, uint16_t code) {
    switch (TagCode(code)) {
    case TagCode::DefineSound: {
        DefineSound d;
        d.id = r.u16();
        // Format, rate, sample size and channels share one byte (4 + 2 + 1 + 1 bits).
        d.format = uint8_t(r.ub(4));
        d.rate = uint8_t(r.ub(2));
        d.is16Bit = r.flag();
        d.stereo = r.flag();
        d.sampleCount = r.u32();
        // The rest of the body is kept as sample data, undecoded.
        auto rest = r.rest();
        d.data.assign(rest.begin(), rest.end());
        return d;
    }
    case TagCode::StartSound:
    case TagCode::StartSound2: {
        StartSound s;
        if (code == uint16_t(TagCode::StartSound)) {
            s.soundId = r.u16();
        } else {
            s.version = 2;
            s.className = r.cstring();
        }
        s.info = readSoundInfo(r);
        return s;
    }
    case TagCode::SoundStreamHead:
    case TagCode::SoundStreamHead2: {
        SoundStreamHead h;
        h.version = code == uint16_t(TagCode::SoundStreamHead2) ? 2 : 1;
        // Four reserved bits, then the playback fields and the stream fields, fill two bytes.
        r.ub(4);
        h.playbackRate = uint8_t(r.ub(2));
        h.playback16Bit = r.flag();
        h.playbackStereo = r.flag();
        h.format = uint8_t(r.ub(4));
        h.rate = uint8_t(r.ub(2));
        h.is16Bit = r.flag();
        h.stereo = r.flag();
        h.samplesPerBlock = r.u16();
        // Some writers leave out the latency field of MP3 streams.
        if (h.format == uint8_t(SoundFormat::Mp3) && r.remaining() >= 2) h.latencySeek = r.s16();
        return h;
    }
    default: break;
    }
    // Any code not matched above is read as a SoundStreamBlock whose data is the whole body.
    SoundStreamBlock b;
    auto rest = r.rest();
    b.data.assign(rest.begin(), rest.end());
    return b;
}

} // namespace yx::format::detail

// libFuzzer entry over every video and sound decoder path: the engine's own decoders and the
// library ones (VP6, VP6 with alpha, H.264, Nellymoser, Speex, AAC), the MP4 container, and
// the sound paths that feed the mixer. The first byte picks the path; the rest is a run of
// packets, each with a 16-bit big-endian length in front (the MP4 path takes it whole).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Decoders.h"
#include "engine/audio/LibraryAudio.h"
#include "engine/audio/MediaChannel.h"
#include "engine/audio/SoundDecode.h"
#include "engine/format/Flv.h"
#include "engine/video/Decoder.h"
#include "engine/video/Mp4Container.h"

using namespace yx;

namespace {

std::vector<std::span<const uint8_t>> packets(std::span<const uint8_t> in) {
    std::vector<std::span<const uint8_t>> out;
    while (in.size() >= 2 && out.size() < 64) {
        const size_t n = std::min(size_t(in[0] << 8 | in[1]), in.size() - 2);
        out.push_back(in.subspan(2, n));
        in = in.subspan(2 + n);
    }
    return out;
}

void decodeVideo(int codec, video::Layout layout, std::span<const uint8_t> in) {
    auto d = video::makeDecoder(codec, layout);
    if (!d) return;
    d->setStreamSize(in.size() > 2 ? in[0] * 4 : 0, in.size() > 2 ? in[1] * 4 : 0);
    for (auto p : packets(in)) {
        (void)video::isKeyframe(codec, p, layout);
        (void)d->decode(p);
        const auto& pic = d->picture();
        if (!pic.empty() && pic.argb.size() != size_t(pic.width) * size_t(pic.height)) __builtin_trap();
    }
}

void libraryAudio(audio::LibraryAudioDecoder::Kind kind, std::span<const uint8_t> in) {
    auto list = packets(in);
    std::span<const uint8_t> config;
    if (kind == audio::LibraryAudioDecoder::Kind::Aac && !list.empty()) {
        config = list.front();
        list.erase(list.begin());
    }
    audio::LibraryAudioDecoder d(kind, 22050, 1, config);
    std::vector<int16_t> out;
    for (auto p : list) (void)d.feed(p, out);
}

void mediaChannel(std::span<const uint8_t> in) {
    audio::AudioEngine engine;
    engine.mediaStart(1, 0);
    double ms = 0;
    std::vector<int16_t> out(2 * 4410);
    for (auto p : packets(in)) {
        engine.mediaAudio(1, ms, p);
        ms += 10 + (p.empty() ? 0 : p[0] % 50);
        engine.render(out.data(), 441);
    }
}

void soundRecords(std::span<const uint8_t> in) {
    if (in.size() < 4) return;
    format::DefineSound s;
    s.format = in[0] >> 4;
    s.rate = (in[0] >> 2) & 3;
    s.is16Bit = in[0] & 2;
    s.stereo = in[0] & 1;
    s.sampleCount = uint32_t(in[1]) << 8 | in[2];
    s.data.assign(in.begin() + 3, in.end());
    (void)audio::decodeDefineSound(s);

    format::SoundStreamHead head;
    head.format = s.format;
    head.rate = s.rate;
    head.is16Bit = s.is16Bit;
    head.stereo = s.stereo;
    head.samplesPerBlock = uint16_t(s.sampleCount);
    audio::StreamDecoder stream(head);
    std::vector<int16_t> out;
    for (auto p : packets(in.subspan(3))) {
        format::SoundStreamBlock b;
        b.data.assign(p.begin(), p.end());
        (void)stream.decode(b, out);
        if (out.size() > (size_t(1) << 24)) out.clear();
    }
}

void mp4(std::span<const uint8_t> in) {
    const video::Mp4AsFlv r = video::mp4ToFlv(in);
    if (r.flv.empty()) return;
    const format::FlvTags tags = format::readFlvTags(r.flv);
    auto d = video::makeDecoder(int(video::Codec::H264), video::Layout::Flv);
    audio::MediaChannel sound;
    sound.start(0);
    for (const format::FlvTag& t : tags.tags) {
        const auto body = std::span<const uint8_t>(r.flv).subspan(t.offset, t.size);
        if (t.type == 9 && body.size() > 1) (void)d->decode(body.subspan(1));
        if (t.type == 8) (void)sound.packet(t.ms, body);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::span<const uint8_t> in(data + 1, size - 1);
    using Kind = audio::LibraryAudioDecoder::Kind;
    switch (data[0] % 14) {
    case 0: decodeVideo(2, video::Layout::Swf, in); break;
    case 1: decodeVideo(3, video::Layout::Swf, in); break;
    case 2: decodeVideo(4, video::Layout::Swf, in); break;
    case 3: decodeVideo(5, video::Layout::Swf, in); break;
    case 4: decodeVideo(4, video::Layout::Flv, in); break;
    case 5: decodeVideo(5, video::Layout::Flv, in); break;
    case 6: decodeVideo(7, video::Layout::Flv, in); break;
    case 7: libraryAudio(Kind::Nellymoser, in); break;
    case 8: libraryAudio(Kind::Speex, in); break;
    case 9: libraryAudio(Kind::Aac, in); break;
    case 10: mediaChannel(in); break;
    case 11: soundRecords(in); break;
    case 12: mp4(in); break;
    case 13: {
        audio::Mp3Decoder mp3;
        std::vector<int16_t> out;
        for (auto p : packets(in)) (void)mp3.feed(p, out);
        (void)audio::decodeAdpcm(in, data[0] & 0x80);
        break;
    }
    }
    return 0;
}

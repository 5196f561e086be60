/*
 * Supplies test fixtures from real files: it reads whole files, walks a corpus SWF's tags to
 * collect the payloads of every tag with code 61, cuts tags of one type out of an FLV, and appends
 * hand-built FLV tags to a byte buffer. It also measures recorded sound, giving a tone's frequency
 * from rising zero crossings and its root mean square level. The SWF walk relies on decodeSwf
 * giving the tag offset, and FLV slicing relies on readFlvTags giving body offsets and sizes into
 * the same buffer.
 */
#include "CodecFixtures.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/format/Container.h"
#include "engine/format/Flv.h"
#include "engine/format/TagReader.h"

namespace yx::video::testing {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file leaves the stream failed, so the result is an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string corpusDir() { return YX_CORPUS_DIR; }
std::string videoDataDir() { return YX_VIDEO_TEST_DATA; }
std::string audioDataDir() { return YX_AUDIO_TEST_DATA; }

std::vector<std::vector<uint8_t>> corpusVideoFrames(const std::string& caseDir) {
    const auto file = readFile(corpusDir() + "/" + caseDir + "/test.swf");
    auto swf = format::decodeSwf(file);
    if (!swf) return {};
    const auto& data = swf->data;
    // Tag reading starts at the header's tagsOffset, and that offset is also passed to the reader
    // alongside the cut span.
    format::TagReader reader(std::span<const uint8_t>(data).subspan(swf->header.tagsOffset), swf->header.tagsOffset);
    std::vector<std::vector<uint8_t>> frames;
    for (;;) {
        const format::TagStep step = reader.next();
        // Any step that is not a tag ends the walk, whether the tags ended or failed, and the
        // frames found so far are kept.
        if (step.kind != format::TagStep::Tag) break;
        // Only tags with code 61 count; the first four body bytes are dropped, and bodies of four
        // bytes or fewer are skipped.
        if (step.tag.code == 61 && step.tag.body.size() > 4)
            frames.emplace_back(step.tag.body.begin() + 4, step.tag.body.end());
    }
    return frames;
}

std::vector<std::vector<uint8_t>> flvTagBodies(const std::vector<uint8_t>& flv, uint8_t type) {
    std::vector<std::vector<uint8_t>> out;
    for (const format::FlvTag& t : format::readFlvTags(flv).tags)
        if (t.type == type)
            out.emplace_back(flv.begin() + std::ptrdiff_t(t.offset), flv.begin() + std::ptrdiff_t(t.offset + t.size));
    return out;
}

void FlvWriter::tag(uint8_t type, uint32_t ms, const std::vector<uint8_t>& body) {
    const size_t n = body.size();
    // Eleven header bytes: type, 24-bit big-endian size, the low 24 timestamp bits big-endian
    // followed by the top byte, and three zero bytes. Example: a 300-byte body at 70000 ms gives
    // 00 01 2C, then 01 11 70 00.
    bytes.insert(bytes.end(), {type, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), uint8_t(ms >> 16),
                               uint8_t(ms >> 8), uint8_t(ms), uint8_t(ms >> 24), 0, 0, 0});
    bytes.insert(bytes.end(), body.begin(), body.end());
    const size_t total = n + 11;
    // The trailing 32-bit big-endian size counts header and body, so a 300-byte body writes 311.
    bytes.insert(bytes.end(), {uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8), uint8_t(total)});
}

double toneHz(const std::vector<int16_t>& mono, double rate) {
    // With fewer than two samples there can be no crossing.
    if (mono.size() < 2) return 0;
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = 1; i < mono.size(); ++i)
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    // Fewer than two rising crossings span no whole period, so 0 is returned.
    if (crossings < 2) return 0;
    // Periods between the first and last crossing over their distance: crossings at 10, 110 and
    // 210 at 44100 Hz give 2 * 44100 / 200 = 441 Hz.
    return double(crossings - 1) * rate / double(last - first);
}

double rms(const std::vector<int16_t>& s) {
    // An empty run has level 0 instead of dividing by zero.
    if (s.empty()) return 0;
    double sum = 0;
    for (int16_t v : s) sum += double(v) * v;
    return std::sqrt(sum / double(s.size()));
}

} // namespace yx::video::testing

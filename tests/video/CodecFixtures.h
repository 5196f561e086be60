#pragma once
// Real codec bytes for the tests: VP6 frames from the corpus movies, FLV tags from the fixture
// files (tests/video/data/make_fixtures.sh names the tool that wrote them), and an FLV writer
// to put them together.

#include <cstdint>
#include <string>
#include <vector>

namespace yx::video::testing {

std::vector<uint8_t> readFile(const std::string& path);

// The VideoFrame payloads of a corpus movie's first video stream, in file order (empty when
// the corpus is not there).
std::vector<std::vector<uint8_t>> corpusVideoFrames(const std::string& caseDir);
std::string corpusDir();
std::string videoDataDir();
std::string audioDataDir();

// The bodies of an FLV file's tags of one type (8 audio, 9 video), header byte included.
std::vector<std::vector<uint8_t>> flvTagBodies(const std::vector<uint8_t>& flv, uint8_t type);

struct FlvWriter {
    std::vector<uint8_t> bytes = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
    void tag(uint8_t type, uint32_t ms, const std::vector<uint8_t>& body);
};

// The dominant frequency of a mono run of samples, by counting rising zero crossings.
double toneHz(const std::vector<int16_t>& mono, double rate);
// Root mean square level.
double rms(const std::vector<int16_t>& samples);

} // namespace yx::video::testing

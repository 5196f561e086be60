// FLV files as NetStream reads them: tag headers, damaged files, the audio header byte.

#include "engine/format/Flv.h"

#include <gtest/gtest.h>

namespace yx::format {
namespace {

std::vector<uint8_t> header() { return {'F', 'L', 'V', 1, 5, 0, 0, 0, 9}; }

void addTag(std::vector<uint8_t>& f, uint8_t type, uint32_t ms, std::vector<uint8_t> data) {
    for (int i = 0; i < 4; ++i) f.push_back(0); // previous tag size (not checked)
    const size_t n = data.size();
    f.insert(f.end(), {type, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), uint8_t(ms >> 16),
                       uint8_t(ms >> 8), uint8_t(ms), uint8_t(ms >> 24), 0, 0, 0});
    f.insert(f.end(), data.begin(), data.end());
}

TEST(Flv, TagsWithTheirTimesAndData) {
    auto f = header();
    addTag(f, 18, 0, {1, 2, 3});
    addTag(f, 9, 40, {0x12, 0});
    addTag(f, 8, 0x01ABCDEF, {0x2E}); // the extended byte is the timestamp's top byte
    addTag(f, 8, 60, {});
    f.insert(f.end(), {0, 0, 0, 14});  // the last tag's size ends the file
    const FlvTags r = readFlvTags(f);
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.tags.size(), 4u);
    EXPECT_EQ(r.tags[0].type, 18);
    EXPECT_EQ(r.tags[0].offset, 9u + 4 + 11);
    EXPECT_EQ(r.tags[0].size, 3u);
    EXPECT_EQ(r.tags[1].ms, 40u);
    EXPECT_EQ(f[r.tags[1].offset], 0x12);
    EXPECT_EQ(r.tags[2].ms, 0x01ABCDEFu);
    EXPECT_EQ(r.tags[3].size, 0u);
}

TEST(Flv, DamagedFilesKeepWhatCameBefore) {
    struct Case {
        const char* name;
        size_t cut; // bytes removed from the end of a two-tag file
        size_t tags;
        const char* error;
    };
    auto whole = header();
    addTag(whole, 8, 0, {0x2E, 1, 2, 3});
    addTag(whole, 9, 10, {0x12, 4, 5, 6});
    for (const Case c : {Case{"second tag's data cut", 2, 1, "runs past the end"},
                         Case{"second tag's header cut", 4 + 5, 1, "cut short"},
                         Case{"only the size before the second tag", 4 + 11, 1, ""}}) {
        const std::vector<uint8_t> f(whole.begin(), whole.end() - std::ptrdiff_t(c.cut));
        const FlvTags r = readFlvTags(f);
        EXPECT_EQ(r.tags.size(), c.tags) << c.name;
        if (*c.error) EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        else EXPECT_EQ(r.error, "") << c.name;
    }
    EXPECT_EQ(readFlvTags(std::vector<uint8_t>{'F', 'W', 'S', 1}).error, "not an FLV file");
    auto badOffset = header();
    badOffset[8] = 200;
    EXPECT_NE(readFlvTags(badOffset).error.find("out of the file"), std::string::npos);
}

TEST(Flv, AudioHeaderFields) {
    struct Case {
        uint8_t byte;
        FlvAudioHeader want;
    };
    for (const Case c : {Case{0x2E, {2, 3, true, false}},   // MP3 44 kHz 16-bit mono
                         Case{0x3F, {3, 3, true, true}},    // PCM little-endian stereo
                         Case{0x00, {0, 0, false, false}},  // PCM native, 5.5 kHz 8-bit mono
                         Case{0x15, {1, 1, false, true}},   // ADPCM 11 kHz
                         Case{0xAF, {10, 3, true, true}},   // AAC
                         Case{0xB6, {11, 1, true, false}}}) // Speex
        EXPECT_EQ(readFlvAudioHeader(c.byte), c.want) << int(c.byte);
}

} // namespace
} // namespace yx::format

// The container: plain, zlib and LZMA files, streaming, and files that lie about themselves.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "engine/format/Container.h"
#include "engine/format/TagReader.h"

namespace yx::format {
namespace {

// Builds a small movie with a background colour, one large raw tag of code 200 and two frames,
// packed with the given compression.
std::vector<uint8_t> sampleMovie(Compression c, uint8_t version = 8) {
    testing::SwfWriter w(version, {0, 11000, 0, 8000}, 30.5);
    w.tag(SetBackgroundColor{{1, 2, 3, 255}});
    // A tag long enough to need the long header, and not too compressible.
    std::vector<uint8_t> noise(5000);
    // i * 7919 % 251 stays below 251 and so fits a byte: i = 1 gives 138, and i = 2 gives 25.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 % 251);
    w.raw(200, noise);
    w.showFrame().showFrame();
    return w.bytes(c);
}

class Compressions : public ::testing::TestWithParam<Compression> {};

TEST_P(Compressions, DecodesHeaderAndTagsWholeAndByteByByte) {
    auto file = sampleMovie(GetParam());
    // The file is decoded once whole and then fed one byte at a time, and both must give the same
    // uncompressed data.
    auto whole = decodeSwf(file);
    ASSERT_TRUE(whole.ok()) << whole.error().describe();
    EXPECT_EQ(whole->header.compression, GetParam());
    EXPECT_EQ(whole->header.version, 8);
    EXPECT_EQ(whole->header.frameSize, (Rect{0, 11000, 0, 8000}));
    EXPECT_DOUBLE_EQ(whole->header.frameRate(), 30.5);
    EXPECT_EQ(whole->header.frameCount, 2);
    // data holds the whole uncompressed file, so its size equals the length the header declares.
    EXPECT_EQ(whole->data.size(), whole->header.fileLength);
    EXPECT_TRUE(whole->warnings.empty());

    SwfDecoder streamed;
    bool headerSeenEarly = false;
    for (size_t i = 0; i < file.size(); ++i) {
        ASSERT_TRUE(streamed.feed({&file[i], 1}).ok());
        // The header must become ready before the last byte, so it is read as soon as its bytes
        // have arrived rather than at finish().
        if (streamed.headerReady() && i + 1 < file.size()) headerSeenEarly = true;
    }
    ASSERT_TRUE(streamed.finish().ok());
    EXPECT_TRUE(headerSeenEarly);
    EXPECT_EQ(streamed.data(), whole->data);

    // Passing tagsOffset as the base makes tag offsets count from the start of the whole file.
    TagReader tags(std::span(whole->data).subspan(whole->header.tagsOffset), whole->header.tagsOffset);
    std::vector<uint16_t> codes;
    // The loop stops at the first step that is not a tag, so the end tag is not collected. That
    // leaves the background colour (9), the raw tag and two show-frame tags (1).
    for (TagStep s = tags.next(); s.kind == TagStep::Tag; s = tags.next()) codes.push_back(s.tag.code);
    EXPECT_EQ(codes, (std::vector<uint16_t>{9, 200, 1, 1}));
    EXPECT_TRUE(tags.ended());
}

INSTANTIATE_TEST_SUITE_P(All, Compressions,
                         ::testing::Values(Compression::None, Compression::Zlib, Compression::Lzma));

TEST(Container, RejectsWhatIsNotAMovie) {
    struct Bad {
        std::vector<uint8_t> bytes;
        const char* why;
    } bad[] = {
        {{}, "empty"},
        {{'F', 'W'}, "two bytes"},
        {{'G', 'W', 'S', 8, 20, 0, 0, 0}, "bad signature"},
        {{'F', 'W', 'S', 8, 9, 0, 0, 0, 0x78}, "header cut inside the rectangle"},
        {{'C', 'W', 'S', 8, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6}, "not zlib data"},
        {{'Z', 'W', 'S', 8, 100, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1}, "bad LZMA properties"},
        {{'F', 'W', 'S', 8, 0xFF, 0xFF, 0xFF, 0xFF, 0}, "declared length beyond the cap"},
    };
    // Each input must fail with a non-empty message, and error() is read only when decoding
    // failed.
    for (const auto& b : bad) {
        auto r = decodeSwf(b.bytes);
        EXPECT_FALSE(r.ok()) << b.why;
        if (!r.ok()) {
            EXPECT_FALSE(r.error().message.empty()) << b.why;
        }
    }
}

TEST(Container, ReportsLengthThatDisagreesButKeepsTheMovie) {
    auto file = sampleMovie(Compression::None);
    // The file is 100 bytes short of its declared length; the movie still decodes, with one
    // warning.
    auto shortFile = std::vector<uint8_t>(file.begin(), file.end() - 100);
    auto cut = decodeSwf(shortFile);
    ASSERT_TRUE(cut.ok());
    ASSERT_EQ(cut->warnings.size(), 1u);
    EXPECT_NE(cut->warnings[0].message.find("ends early"), std::string::npos);

    auto longFile = file;
    // Ten zero bytes past the declared length give one "runs long" warning.
    longFile.insert(longFile.end(), 10, 0);
    auto longer = decodeSwf(longFile);
    ASSERT_TRUE(longer.ok());
    ASSERT_EQ(longer->warnings.size(), 1u);
    EXPECT_NE(longer->warnings[0].message.find("runs long"), std::string::npos);

    // A compressed stream cut in the middle keeps what was inflated before the cut.
    auto z = sampleMovie(Compression::Zlib);
    z.resize(z.size() / 2);
    SwfDecoder d;
    // The results of feed and finish are not checked. What counts is that the header and more than
    // the 8 uncompressed leading bytes came through.
    d.feed(z);
    d.finish();
    EXPECT_TRUE(d.headerReady());
    EXPECT_GT(d.data().size(), 8u);
}

TEST(Container, LzmaDictionaryIsBoundedByTheMovie) {
    // Properties that ask for a 4 GiB dictionary must not make the decoder reserve it.
    auto file = sampleMovie(Compression::Lzma);
    auto expected = decodeSwf(file);
    ASSERT_TRUE(expected.ok());
    // The decode must still succeed and give the same data as with the original properties.
    for (int i = 13; i < 17; ++i) file[i] = 0xFF;
    auto patched = decodeSwf(file);
    ASSERT_TRUE(patched.ok()) << patched.error().describe();
    EXPECT_EQ(patched->data, expected->data);
}

TEST(Container, CorruptZlibInTheMiddleStopsWithAnError) {
    auto z = sampleMovie(Compression::Zlib);
    // XOR with 0xA5 changes 20 bytes past the 8 uncompressed leading bytes, inside the zlib
    // stream.
    for (size_t i = 20; i < 40; ++i) z[i] ^= 0xA5;
    auto r = decodeSwf(z);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("zlib"), std::string::npos);
}

TEST(TagReaderTest, ShortLongTruncatedAndGrowingPrefix) {
    std::vector<uint8_t> stream;
    auto add = [&](const std::vector<uint8_t>& t) { stream.insert(stream.end(), t.begin(), t.end()); };
    // Tag 1 takes a 2-byte short header, tag 9 a forced 6-byte long one, and tag 0 ends the
    // stream.
    add(testing::encodeTag(1, {}));
    add(testing::encodeTag(9, {1, 2, 3}, /*forceLong=*/true));
    add(testing::encodeTag(0, {}));

    // Only the first 3 bytes are visible: all of tag 1 and one byte of tag 9's header. Offsets
    // count from 1000.
    TagReader r(std::span<const uint8_t>(stream).first(3), 1000);
    TagStep s = r.next();
    ASSERT_EQ(s.kind, TagStep::Tag);
    EXPECT_EQ(s.tag.code, 1);
    EXPECT_EQ(s.tag.offset, 1000u);
    EXPECT_EQ(r.next().kind, TagStep::Truncated); // long header cut after one byte
    EXPECT_EQ(r.position(), 2u);                  // the reader waits before the tag

    // rebase hands over the full buffer, and reading resumes at position 2.
    r.rebase(stream);
    s = r.next();
    ASSERT_EQ(s.kind, TagStep::Tag);
    EXPECT_EQ(s.tag.code, 9);
    // 1000, plus 2 for tag 1, plus 6 for the long header, gives 1008.
    EXPECT_EQ(s.tag.bodyOffset, 1008u);
    EXPECT_EQ(std::vector<uint8_t>(s.tag.body.begin(), s.tag.body.end()), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(r.next().kind, TagStep::EndTag);
    // A further call after the end tag reports it again.
    EXPECT_EQ(r.next().kind, TagStep::EndTag);

    // A length that points far past the data is a truncated tag, not a read out of bounds.
    std::vector<uint8_t> lying = {0xFF, 0x02, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    TagReader l(lying, 0);
    // A declared length larger than the remaining data gives Truncated.
    EXPECT_EQ(l.next().kind, TagStep::Truncated);
    TagReader empty({}, 0);
    // With no bytes at all, the reader reports EndOfData rather than EndTag.
    EXPECT_EQ(empty.next().kind, TagStep::EndOfData);
}

} // namespace
} // namespace yx::format

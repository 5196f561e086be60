// Bit-level reading, strings, and the errors malformed records produce.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/format/BitReader.h"
#include "engine/format/Strings.h"
#include "engine/format/Tag.h"

namespace yx::format {
namespace {

TEST(BitReaderTest, SignedFieldsAndFixedPoint) {
    struct Case {
        std::vector<uint8_t> bytes;
        unsigned bits;
        int32_t expected;
    } cases[] = {
        {{0b11100000}, 3, -1}, {{0b01100000}, 3, 3}, {{0b10000000}, 3, -4},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 32, -1}, {{0x80, 0, 0, 0}, 32, INT32_MIN}, {{0}, 0, 0},
    };
    for (const auto& c : cases) {
        BitReader r(c.bytes);
        EXPECT_EQ(r.sb(c.bits), c.expected) << c.bits;
        EXPECT_FALSE(r.failed());
    }
    const uint8_t fixed[] = {0x80, 0xFF, 0x00, 0x80, 0x01, 0x00, 0x00, 0x3C};
    BitReader f(fixed);
    EXPECT_DOUBLE_EQ(f.fixed8(), -0.5);     // 0xFF80
    EXPECT_DOUBLE_EQ(f.ufixed8(), 128.0);   // 0x8000 / 256
    EXPECT_FLOAT_EQ(BitReader(std::span(fixed).subspan(6)).f16(), 1.0f); // 0x3C00
    const uint8_t u32enc[] = {0xE5, 0x8E, 0x26};
    EXPECT_EQ(BitReader(u32enc).encodedU32(), 624485u);
    // Doubles in action records: high word first.
    const uint8_t dbl[] = {0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00};
    EXPECT_DOUBLE_EQ(BitReader(dbl).f64(), 1.0);
}

TEST(BitReaderTest, ReadingPastTheEndFailsOnceAndStays) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03};
    BitReader r(bytes);
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.cstring().empty());

    BitReader noNul(bytes);
    noNul.cstring();
    EXPECT_TRUE(noNul.failed());

    BitReader big(bytes);
    EXPECT_FALSE(big.canHold(4, 1));
    EXPECT_TRUE(big.failed());
    BitReader wide(bytes);
    EXPECT_EQ(wide.ub(33), 0u);
    EXPECT_TRUE(wide.failed());
}

TEST(BitReaderTest, ByteReadsDropAPartlyReadByte) {
    const uint8_t bytes[] = {0xFF, 0x42};
    BitReader r(bytes);
    r.ub(3);
    EXPECT_EQ(r.u8(), 0x42);
}

TEST(Strings, VersionDependentDecoding) {
    EXPECT_EQ(decodeString("plain", 5), "plain");
    EXPECT_EQ(decodeString("\xE4\xB8\xAD", 8), "\xE4\xB8\xAD");   // UTF-8 from SWF 6 on
    EXPECT_EQ(decodeString("\xD6\xD0\xCE\xC4", 5), "\xE4\xB8\xAD\xE6\x96\x87"); // GBK 中文
    EXPECT_EQ(decodeString("caf\xE9", 5), "caf\xC3\xA9");        // not GBK: Windows-1252
    EXPECT_EQ(decodeString("a\xFF" "b", 8), "a\xEF\xBF\xBD" "b"); // invalid UTF-8: U+FFFD
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));                       // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));                   // surrogate
}

TEST(MalformedRecords, ErrorsNameTheTagAndOffset) {
    // A fill style of an unknown type cannot be skipped: the shape is reported.
    std::vector<uint8_t> shape = {0x01, 0x00, 0x00, 0x01, 0x77};
    auto r = parseTag(RawTag{2, 4242, 4248, shape}, 6);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().tagCode, 2);
    EXPECT_EQ(r.error().offset, 4242u);
    EXPECT_NE(r.error().describe().find("DefineShape/2 at offset 4242"), std::string::npos);

    // Counts that ask for more than the tag holds fail without allocating for them.
    std::vector<uint8_t> font = {0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_FALSE(parseTag(RawTag{48, 0, 6, font}, 6).ok());
    std::vector<uint8_t> exports = {0xFF, 0xFF, 0x01, 0x00};
    EXPECT_FALSE(parseTag(RawTag{56, 0, 6, exports}, 6).ok());
    // Glyph offsets pointing outside the tag.
    std::vector<uint8_t> font1 = {0x01, 0x00, 0x04, 0x00, 0xF0, 0x00};
    EXPECT_FALSE(parseTag(RawTag{10, 0, 6, font1}, 6).ok());
}

TEST(PlaceObject3, ClassNameOnlyUnderItsOwnFlag) {
    // Image and character flags without the class-name flag: depth 1, character 1, an empty matrix.
    std::vector<uint8_t> body = {0x06, 0x10, 0x01, 0x00, 0x01, 0x00, 0x00};
    auto tag = parseTag(RawTag{70, 0, 6, body}, 10);
    ASSERT_TRUE(tag.ok()) << tag.error().describe();
    const auto& p = std::get<PlaceObject>(tag->value);
    EXPECT_TRUE(p.hasImage);
    EXPECT_EQ(p.characterId, std::optional<uint16_t>(1));
    EXPECT_FALSE(p.className.has_value());
    ASSERT_TRUE(p.matrix.has_value());

    // With the flag, the name comes first.
    std::vector<uint8_t> named = {0x02, 0x18, 0x01, 0x00, 'C', 0x00, 0x01, 0x00};
    auto tag2 = parseTag(RawTag{70, 0, 6, named}, 10);
    ASSERT_TRUE(tag2.ok()) << tag2.error().describe();
    EXPECT_EQ(std::get<PlaceObject>(tag2->value).className, std::optional<std::string>("C"));
}

} // namespace
} // namespace yx::format

// Bit-level reading, strings, and the errors malformed records produce.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/format/BitReader.h"
#include "engine/format/Strings.h"
#include "engine/format/Tag.h"
#include "engine/format/TagReader.h"
#include "SwfWriter.h"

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
    setLegacyCodePage(CodePage::Gbk);
    EXPECT_EQ(decodeString("plain", 5), "plain");
    EXPECT_EQ(decodeString("\xE4\xB8\xAD", 8), "\xE4\xB8\xAD");   // UTF-8 from SWF 6 on
    EXPECT_EQ(decodeString("\xD6\xD0\xCE\xC4", 5), "\xE4\xB8\xAD\xE6\x96\x87"); // GBK 中文
    EXPECT_EQ(decodeString("\xD6\xD0\xCE\xC4", 6), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    setLegacyCodePage(CodePage::Western);
    EXPECT_EQ(decodeString("caf\xE9", 5), "caf\xC3\xA9");        // Windows-1252
    EXPECT_EQ(decodeString("a\xFF" "b", 8), "a\xEF\xBF\xBD" "b"); // invalid UTF-8: U+FFFD
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));                       // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));                   // surrogate
}

// Which code page a system locale stood for (Windows' "language for non-Unicode programs").
struct LocaleCase {
    const char* locale;
    CodePage page;
};

class LocaleCodePage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleCodePage, FollowsLanguageAndRegion) {
    EXPECT_EQ(int(codePageForLocale(GetParam().locale)), int(GetParam().page))
        << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(
    Strings, LocaleCodePage,
    ::testing::Values(LocaleCase{"", CodePage::Gbk}, LocaleCase{"C", CodePage::Gbk},
                      LocaleCase{"POSIX", CodePage::Gbk}, LocaleCase{"C.UTF-8", CodePage::Gbk},
                      LocaleCase{"zh_CN.UTF-8", CodePage::Gbk}, LocaleCase{"zh", CodePage::Gbk},
                      LocaleCase{"zh_SG.GB2312", CodePage::Gbk},
                      LocaleCase{"zh_TW.UTF-8", CodePage::Big5}, LocaleCase{"zh_HK", CodePage::Big5},
                      LocaleCase{"zh-MO", CodePage::Big5}, LocaleCase{"ja_JP.eucJP", CodePage::ShiftJis},
                      LocaleCase{"ko_KR.UTF-8", CodePage::EucKr}, LocaleCase{"th_TH", CodePage::Thai},
                      LocaleCase{"vi_VN", CodePage::Vietnamese},
                      LocaleCase{"cs_CZ.UTF-8", CodePage::CentralEurope},
                      LocaleCase{"hu_HU", CodePage::CentralEurope},
                      LocaleCase{"sr_RS@latin", CodePage::CentralEurope},
                      LocaleCase{"sr_RS", CodePage::Cyrillic}, LocaleCase{"RU_ru", CodePage::Cyrillic},
                      LocaleCase{"uk_UA", CodePage::Cyrillic}, LocaleCase{"el_GR", CodePage::Greek},
                      LocaleCase{"tr_TR.UTF-8", CodePage::Turkish},
                      LocaleCase{"az_AZ", CodePage::Turkish}, LocaleCase{"he_IL", CodePage::Hebrew},
                      LocaleCase{"fa_IR", CodePage::Arabic}, LocaleCase{"ar_SA", CodePage::Arabic},
                      LocaleCase{"lv_LV", CodePage::Baltic}, LocaleCase{"en_US", CodePage::Western},
                      LocaleCase{"pt_BR.UTF-8", CodePage::Western},
                      LocaleCase{"de_DE@euro", CodePage::Western}));

// Bytes a code page leaves undefined, and double-byte sequences cut off, do not stop the rest.
TEST(Strings, UndefinedBytesDoNotStopDecoding) {
    EXPECT_EQ(decodeCodePage("a\x81" "b", CodePage::Western), "a\xC2\x81" "b");
    EXPECT_EQ(decodeCodePage("\xD6\xD0\xD6", CodePage::Gbk), "\xE4\xB8\xAD\xEF\xBF\xBD");
    EXPECT_EQ(decodeCodePage("x\xFFy", CodePage::ShiftJis), "x\xEF\xBF\xBDy");
}

// Glyphs are kept as the tag's bytes and read one at a time: a damaged glyph reads as empty
// without costing its neighbours, and all read the same as when built in memory.
TEST(FontGlyphs, ReadOneAtATimeFromTheTagsBytes) {
    StyleChangeRecord start;
    start.moveTo = Point{0, -400};
    start.fillStyle1 = 1;
    Shape square;
    square.records = {start, StraightEdgeRecord{400, 0}, StraightEdgeRecord{0, 400},
                      StraightEdgeRecord{-400, 0}, StraightEdgeRecord{0, -400}};
    DefineFont f;
    f.id = 3;
    f.version = 3;
    f.wideOffsets = true;
    f.wideCodes = true;
    f.glyphs = {square, Shape{}, square};
    f.codeTable = {'a', ' ', 'b'};
    auto parsed = parseTag(RawTag{75, 0, 0, yx::testing::encodeTagBody(f, 10)}, 10);
    ASSERT_TRUE(parsed.ok());
    const auto& font = std::get<DefineFont>(parsed.value().value);
    ASSERT_EQ(font.glyphs.size(), 3u);
    EXPECT_EQ(font.glyphs.at(0), square);
    EXPECT_TRUE(font.glyphs.at(1).records.empty());
    EXPECT_EQ(font.glyphs.at(2), square);
    EXPECT_TRUE(font.glyphs.at(3).records.empty()); // past the end

    // The first glyph's bytes cut to one byte of its records: that glyph reads as empty.
    std::vector<uint8_t> body = yx::testing::encodeTagBody(f, 10);
    // Offsets start after id (2), flags (1), language (1), name length (1), count (2).
    const size_t table = 7 + f.name.size();
    auto u32 = [&](size_t at) {
        return uint32_t(body[at]) | uint32_t(body[at + 1]) << 8 | uint32_t(body[at + 2]) << 16 |
               uint32_t(body[at + 3]) << 24;
    };
    const uint32_t second = u32(table + 4);
    const uint32_t first = u32(table);
    ASSERT_GT(second, first + 1);
    for (uint32_t i = first + 1; i < second; ++i) body[table + i] = 0xFF; // garbage records
    auto damaged = parseTag(RawTag{75, 0, 0, body}, 10);
    ASSERT_TRUE(damaged.ok());
    const auto& d = std::get<DefineFont>(damaged.value().value);
    EXPECT_EQ(d.glyphs.size(), 3u);
    EXPECT_EQ(d.glyphs.at(2), square);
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

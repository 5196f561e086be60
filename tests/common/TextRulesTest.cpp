/*
 * Checks the text helpers used on paths and names: splitting a path into its file name and
 * extension, trimming, ASCII-only case changes, recognising the swf extension, and ordering names.
 * The path cases are table-driven, each named after the rule it pins down.
 */
#include "common/TextRules.h"

#include <gtest/gtest.h>

using namespace yx::text;

namespace {

struct PathCase {
    const char* name;
    QString path;
    QString fileName;
    QString fileExt;
};

class PathRules : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRules, NameAndExtension) {
    const PathCase& c = GetParam();
    EXPECT_EQ(fileName(c.path), c.fileName);
    EXPECT_EQ(fileExt(c.path), c.fileExt);
}

// Only '/' separates folders, so colons and backslashes stay in the name. The extension runs from
// the last dot of the name, keeps its dot and case, and is empty after a trailing separator.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathRules,
    ::testing::Values(PathCase{"plain", "/m/a.swf", "a.swf", ".swf"},
                      PathCase{"noSeparator", "a.swf", "a.swf", ".swf"},
                      PathCase{"url", "http://host/dir/b.SWF", "b.SWF", ".SWF"},
                      PathCase{"dotInFolderOnly", "/a.b/c", "c", ""},
                      PathCase{"lastDotWins", "/x/a.tar.gz", "a.tar.gz", ".gz"},
                      PathCase{"trailingSeparator", "/x/dir/", "", ""},
                      PathCase{"hiddenFile", "/x/.swf", ".swf", ".swf"},
                      PathCase{"colonIsNoSeparator", "C:a.swf", "C:a.swf", ".swf"},
                      PathCase{"backslashIsNoSeparator", "a\\b.swf", "a\\b.swf", ".swf"},
                      PathCase{"wideCharacters", "/影片/动画.swf", "动画.swf", ".swf"},
                      PathCase{"empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Characters with codes 0 to 32 go from both ends, while DEL, the no-break space and the
// ideographic space stay.
TEST(TextRules, TrimRemovesControlAndBlankOnly) {
    EXPECT_EQ(trim(QString(" \t\r\n\x01/a b.swf \x1f ")), "/a b.swf");
    const QString kept = QString::fromUtf16(u"\u007fa\u00a0"); // codes above 32 stay
    EXPECT_EQ(trim(kept), kept);
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(QString::fromUtf16(u"\u3000x\u3000")), QString::fromUtf16(u"\u3000x\u3000"));
}

TEST(TextRules, CaseChangesTouchAsciiOnly) {
    EXPECT_EQ(lowerAscii(QString::fromUtf16(u"A.SWF\u00c4\u0130")),
              QString::fromUtf16(u"a.swf\u00c4\u0130"));
    EXPECT_EQ(upperAscii(QString::fromUtf16(u"a.swf\u00e4")), QString::fromUtf16(u"A.SWF\u00e4"));
}

TEST(TextRules, SwfExtensionIgnoresCase) {
    EXPECT_TRUE(hasSwfExt("/m/a.SwF"));
    EXPECT_TRUE(hasSwfExt("http://h/x.swf"));
    // The extension must be exactly .swf, so a longer extension or a dot in a folder name does not
    // count.
    EXPECT_FALSE(hasSwfExt("/m/a.swf2"));
    EXPECT_FALSE(hasSwfExt("/m.swf/a"));
    EXPECT_FALSE(hasSwfExt("/m/swf"));
}

TEST(TextRules, NamesSortAsTheWindowsFileSystemLists) {
    QStringList names{"b.swf", "_a.swf", "A.swf", "a.swf", "c.swf", "B2.swf"};
    // 'b.swf' comes before 'B2.swf' because, once upper-cased, '.' (0x2E) sorts before '2' (0x32).
    sortNames(names);
    // Upper-cased comparison puts "_" (0x5F) after the letters.
    EXPECT_EQ(names, (QStringList{"A.swf", "a.swf", "b.swf", "B2.swf", "c.swf", "_a.swf"}));
}

} // namespace

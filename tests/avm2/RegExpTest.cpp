// RegExp: ECMAScript patterns matched by PCRE2 where the two read the same text differently,
// exec and lastIndex, and String's match/replace/search/split with patterns.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeTestUtil.h"

namespace yx::avm2::test {
namespace {

// exec's result as "match|group1|...@index", or "null".
std::string execText(Machine& m, const std::string& pattern, const std::string& flags, const std::string& input) {
    Value re = m.make(m.vm.classes.regexp, {m.str(pattern), m.str(flags)});
    Value r = m.call(re, "exec", {m.str(input)});
    if (r.isNull()) return "null";
    std::string out;
    uint32_t n = m.vm.toUint32(m.get(r, "length"));
    for (uint32_t i = 0; i < n; ++i) out += (i ? "|" : "") + m.text(m.at(r, Value::integer(int32_t(i))));
    return out + "@" + m.text(m.get(r, "index"));
}

struct ExecCase {
    const char* label;
    const char* pattern;
    const char* flags;
    const char* input;
    const char* expected;
};

class RegExpExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(RegExpExec, MatchesAsECMAScriptReadsThePattern) {
    const ExecCase& c = GetParam();
    Machine m;
    EXPECT_EQ(execText(m, c.pattern, c.flags, c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegExpExec,
    ::testing::Values(
        ExecCase{"dot_skips_line_ends", "a.c", "", "a\nc a\rc a\xE2\x80\xA8" "c abc", "abc@12"},
        ExecCase{"dotall_flag", "a.c", "s", "a\nc", "a\nc@0"},
        ExecCase{"negated_empty_class_is_any", "x[^]y", "", "x\ny", "x\ny@0"},
        ExecCase{"empty_class_never_matches", "a[]", "", "a", "null"},
        ExecCase{"backreference_before_its_group", "\\1(a)", "", "a", "a|a@0"},
        ExecCase{"unmatched_group_backreference", "(a)?\\1b", "", "b", "b|undefined@0"},
        ExecCase{"v_is_vertical_tab_only", "\\v", "", "\n\x0B", "\x0B@1"},
        ExecCase{"identity_escape_letter", "\\q\\y", "", "qy", "qy@0"},
        ExecCase{"backreference_to_missing_group_is_octal", "\\101", "", "zA", "A@1"},
        ExecCase{"eight_is_a_digit", "\\8", "", "88", "8@0"},
        ExecCase{"unicode_escape", "\\u0041\\x42", "", "AB", "AB@0"},
        ExecCase{"posix_bracket_is_plain", "[[:a]+", "", "b:[a", ":[a@1"},
        ExecCase{"dollar_is_end_of_input", "a$", "", "a\n", "null"},
        ExecCase{"dollar_multiline", "a$", "m", "a\nb", "a@0"},
        ExecCase{"caret_multiline", "^b", "m", "a\nb", "b@2"},
        ExecCase{"ignore_case", "ABC", "i", "xabc", "abc@1"},
        ExecCase{"extended_ignores_spaces", "a b  c", "x", "abc", "abc@0"},
        ExecCase{"unknown_flags_ignored", "a", "qgz", "ba", "a@1"},
        ExecCase{"bad_pattern_never_matches", "(", "", "(", "null"},
        ExecCase{"trailing_backslash", "a\\", "", "a\\", "a\\@0"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RegExp, NamedGroupsArePropertiesOfTheResult) {
    Machine m;
    Value re = m.make(m.vm.classes.regexp, {m.str("(?P<year>\\d{4})-(?P<tag>x)?"), m.str("")});
    Value r = m.call(re, "exec", {m.str("in 2009-")});
    EXPECT_EQ(m.text(m.get(r, "year")), "2009");
    EXPECT_EQ(m.text(m.get(r, "tag")), ""); // unmatched
    EXPECT_EQ(m.text(m.get(r, "input")), "in 2009-");
}

TEST(RegExp, GlobalExecWalksWithLastIndexAndResetsAtTheEnd) {
    Machine m;
    Value re = m.make(m.vm.classes.regexp, {m.str("a"), m.str("g")});
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        Value r = m.call(re, "exec", {m.str("aXa")});
        seen.push_back((r.isNull() ? std::string("null") : m.text(m.get(r, "index"))) + "/" + m.text(m.get(re, "lastIndex")));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0/1", "2/3", "null/0"}));
    // A pattern without g starts at 0 whatever lastIndex says, and leaves it.
    Value plain = m.make(m.vm.classes.regexp, {m.str("a"), m.str("")});
    m.set(plain, "lastIndex", Value::integer(2));
    EXPECT_EQ(m.text(m.get(m.call(plain, "exec", {m.str("aXa")}), "index")), "0");
    EXPECT_EQ(m.text(m.get(plain, "lastIndex")), "2");
}

TEST(RegExp, PropertiesAndText) {
    Machine m;
    Value re = m.make(m.vm.classes.regexp, {m.str("a/b"), m.str("xsmig")});
    EXPECT_EQ(m.text(re), "/a/b/gimsx");
    EXPECT_EQ(m.text(m.get(re, "source")), "a/b");
    for (const char* f : {"global", "ignoreCase", "multiline", "dotall", "extended"})
        EXPECT_EQ(m.text(m.get(re, f)), "true") << f;
    Value copy = m.make(m.vm.classes.regexp, {re});
    EXPECT_EQ(m.text(copy), "/a/b/gimsx");
    EXPECT_EQ(m.error([&] { m.make(m.vm.classes.regexp, {re, m.str("g")}); }), "TypeError #1100");
}

// ---- String methods with patterns -----------------------------------------------------------

struct StringCase {
    const char* label;
    const char* subject;
    const char* method;
    const char* pattern;
    const char* flags;
    const char* arg; // replacement text / split limit ("" for none)
    const char* expected;
};

class StringPattern : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringPattern, GivesFlashPlayersResult) {
    const StringCase& c = GetParam();
    Machine m;
    Value re = m.make(m.vm.classes.regexp, {m.str(c.pattern), m.str(c.flags)});
    std::vector<Value> args{re};
    if (*c.arg) args.push_back(std::string(c.method) == "split" ? Value::integer(std::stoi(c.arg)) : m.str(c.arg));
    Value r = m.call(m.str(c.subject), c.method, args);
    std::string text = r.isNull() ? "null" : m.text(r);
    if (std::string(c.method) == "split") text += "#" + m.text(m.get(r, "length"));
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringPattern,
    ::testing::Values(
        StringCase{"replace_first", "a-b-c", "replace", "-", "", "+", "a+b-c"},
        StringCase{"replace_global_with_empty_match_at_end", "123", "replace", ".*", "g", "x", "xx"},
        StringCase{"replace_empty_pattern_everywhere", "aaa", "replace", "", "g", "x", "xaxaxax"},
        StringCase{"replace_group", "abc", "replace", "(b)", "", "<$1>", "a<b>c"},
        StringCase{"replace_dollar_forms", "abc", "replace", "b", "", "[$$|$&|$`|$']", "a[$|b|a|c]c"},
        StringCase{"replace_group_zero_is_text", "abc", "replace", "(b)", "", "<$0>", "a<$0>c"},
        StringCase{"replace_leading_zero_group", "abc", "replace", "(b)", "", "<$01>", "a<b1>c"},
        StringCase{"replace_two_digits_fall_back_to_one", "abc", "replace", "(b)", "", "<$10>", "a<b0>c"},
        StringCase{"replace_missing_group_is_text", "abc", "replace", "(b)", "", "<$2>", "a<$2>c"},
        StringCase{"replace_unmatched_group_is_empty", "ac", "replace", "a(x)?", "", "[$1]", "[]c"},
        StringCase{"match_global_list", "matchablemat", "match", "ma*t|a[a-z]*e", "g", "", "mat,able,mat"},
        StringCase{"match_global_no_empty_tail", "AAA", "match", "(...)*", "g", "", "AAA"},
        StringCase{"match_global_none_is_empty", "abc", "match", "x", "g", "", ""},
        StringCase{"match_single_is_exec", "AAA", "match", "(A)(A)", "", "", "AA,A,A"},
        StringCase{"search", "abcabc", "search", "c", "g", "", "2"},
        StringCase{"search_none", "abc", "search", "x", "", "", "-1"},
        StringCase{"split_by_digits", "a1b22c", "split", "\\d+", "", "", "a,b,c#3"},
        StringCase{"split_keeps_captures", "a1b", "split", "(\\d)", "", "", "a,1,b#3"},
        StringCase{"split_limit_counts_captures", "a1b2c", "split", "(\\d)", "", "2", "a,1#2"},
        StringCase{"split_empty_pattern", "abc", "split", "", "", "", "a,b,c#3"},
        StringCase{"split_empty_subject_matching", "", "split", "x*", "", "", "#0"},
        StringCase{"split_empty_subject_not_matching", "", "split", "x", "", "", "#1"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StringPattern, ReplaceFunctionGetsGroupsIndexAndInput) {
    Machine m;
    // A function listing its arguments: match, groups, index, input.
    MethodRef ref;
    ref.native = [](Vm& vm, Value, std::span<const Value> args) {
        return Value::object(vm.newArray(std::vector<Value>(args.begin(), args.end())));
    };
    Value list = Value::object(m.vm.newFunction(ref, 0));
    Value re = m.make(m.vm.classes.regexp, {m.str("(a)(b)?|(c)"), m.str("g")});
    Value r = m.call(m.str("xac"), "replace", {re, list});
    EXPECT_EQ(m.text(r), "x" "a,a,,,1,xac" "c,,,c,2,xac");
}

TEST(StringPattern, MatchAndReplaceLeaveLastIndexAsFlashPlayerDoes) {
    Machine m;
    Value g = m.make(m.vm.classes.regexp, {m.str("^\\b[A-Za-z]{1,2}"), m.str("ig")});
    m.call(m.str("v1"), "match", {g});
    EXPECT_EQ(m.text(m.get(g, "lastIndex")), "1");
    Value r = m.make(m.vm.classes.regexp, {m.str("a"), m.str("g")});
    m.set(r, "lastIndex", Value::integer(1));
    EXPECT_EQ(m.text(m.call(m.str("aaaa"), "replace", {r, m.str("x")})), "xxxx");
    EXPECT_EQ(m.text(m.get(r, "lastIndex")), "1");
}

} // namespace
} // namespace yx::avm2::test

#pragma once
// RegExp instances (compiled by PCRE2's UTF-16 library) and the pattern operations String
// shares with RegExp.

#include <string>
#include <vector>

#include "engine/avm2/Vm.h"

struct pcre2_real_code_16;

namespace yx::avm2 {

// One match: the start and end of the whole match and of each group (-1: group unmatched).
struct RegExpMatch {
    std::vector<std::pair<long, long>> groups;
    long start() const { return groups[0].first; }
    long end() const { return groups[0].second; }
};

class RegExpObject final : public Object {
public:
    using Object::Object;
    ~RegExpObject() override;
    std::u16string source;
    bool global = false, ignoreCase = false, multiline = false, dotall = false, extended = false;
    double lastIndex = 0;
    pcre2_real_code_16* code = nullptr; // null when the pattern did not compile: never matches
    std::vector<std::u16string> groupNames; // by group number; empty when unnamed

    // Compiles `pattern` with `flags` ("gimsx"; other letters are ignored).
    void compile(const std::u16string& pattern, const std::u16string& flags);
    // The first match at or after `from`, if any.
    bool matchAt(const std::u16string& s, size_t from, RegExpMatch& m) const;
    size_t groupCount() const { return groupNames.size(); }
    std::u16string flagText() const;
    const char* nativeKind() const override { return "RegExp"; }
};

RegExpObject* asRegExp(const Value& v);
RegExpObject* newRegExp(Vm& vm, const std::u16string& pattern, const std::u16string& flags);
// exec(): the result array (with index and input) or null; moves lastIndex of global patterns.
Value regExpExec(Vm& vm, RegExpObject* re, String* input);

// ECMAScript pattern text rewritten for PCRE2 where the two read the same text differently.
std::u16string translatePattern(std::u16string_view pattern, bool dotall);

// String.prototype.match / replace / search / split with a RegExp.
Value stringMatch(Vm& vm, String* s, RegExpObject* re);
Value stringReplace(Vm& vm, String* s, RegExpObject* re, const Value& replacement);
int32_t stringSearch(Vm& vm, String* s, RegExpObject* re);
Value stringSplit(Vm& vm, String* s, RegExpObject* re, uint32_t limit);
// Expands $$, $&, $`, $', $n and $nn of a replacement text for one match.
std::u16string expandReplacement(const std::u16string& text, const std::u16string& subject,
                                 const std::vector<std::pair<long, long>>& groups);

} // namespace yx::avm2

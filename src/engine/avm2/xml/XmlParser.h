#pragma once
// XML 1.0 markup read for E4X: a fragment (any number of top-level nodes) parsed into a flat
// list in document order, each node naming its parent by index, so neither parsing nor
// building objects from the result recurses on deep documents. Names stay as written
// (prefix:local); namespaces are resolved by the caller, which knows the scope it builds in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yx::avm2::xml {

enum class NodeKind : uint8_t { Element, Text, CData, Comment, Instruction };

struct ParsedAttr {
    std::u16string name;
    std::u16string value;
};

struct ParsedNode {
    NodeKind kind = NodeKind::Text;
    int32_t parent = -1;     // index of the enclosing element; -1 at the top level
    std::u16string name;     // element name or instruction target
    std::u16string value;    // text, comment, instruction body
    std::vector<ParsedAttr> attrs;
};

struct ParseOptions {
    bool ignoreComments = true;
    bool ignoreInstructions = true;
    bool ignoreWhitespace = true; // drop blank text, trim the ends of other text
};

struct ParseResult {
    std::vector<ParsedNode> nodes;
    int error = 0;               // Flash Player's error number (TypeError), 0 when well formed
    std::u16string arg1, arg2;   // message arguments
};

ParseResult parse(std::u16string_view text, const ParseOptions& options);

// XML 1.0 name rules (no colon for NCName).
bool isNameStart(char16_t c);
bool isNameChar(char16_t c);
bool isNCName(std::u16string_view s);
bool isXmlSpace(char16_t c);

} // namespace yx::avm2::xml

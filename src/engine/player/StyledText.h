#pragma once
// The content of a dynamic text field: UTF-16 text (paragraphs end with \r) and, for every
// character, its complete format. Reads and writes the HTML subset of htmlText the way Flash
// Player wrote it (<P ALIGN><FONT FACE SIZE COLOR LETTERSPACING KERNING>, <TEXTFORMAT>, ...).

#include <string>
#include <string_view>
#include <vector>

#include "engine/format/TextFormat.h"

namespace yx::player {

using format::TextAlign;
using format::TextFormat;

struct TextSpan {
    size_t length = 0; // UTF-16 units
    TextFormat format;
};

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

class StyledText {
public:
    const std::u16string& text() const { return text_; }
    const std::vector<TextSpan>& spans() const { return spans_; }
    size_t size() const { return text_.size(); }

    // All text replaced by `s` in one format.
    void setPlain(std::u16string s, const TextFormat& format);
    // Characters [begin, end) replaced by `s` in `format`.
    void replace(size_t begin, size_t end, std::u16string_view s, const TextFormat& format);
    // The attributes `format` sets, applied to [begin, end).
    void applyFormat(size_t begin, size_t end, const TextFormat& format);
    // The format of the character at i (the last character's when past the end; `fallback`
    // when empty), and what all characters of [begin, end) share.
    TextFormat formatAt(size_t i, const TextFormat& fallback) const;
    TextFormat formatOver(size_t begin, size_t end) const;

    // Markup as Flash Player's htmlText wrote it.
    std::string html() const;
    // Parses the HTML subset; text outside any tag takes `base` (the field's new-text format).
    // condenseWhite collapses runs of white space and drops line breaks in the source; a
    // multiline field keeps the line break that ends the last paragraph.
    // From SWF 7 a single-line field keeps paragraphs on its one line; up to SWF 7 white
    // space alone between tags is dropped.
    void setHtml(std::string_view markup, const TextFormat& base, bool condenseWhite,
                 bool multiline = false, int swfVersion = 8);

private:
    void merge();

    std::u16string text_;
    std::vector<TextSpan> spans_; // lengths add up to text_.size()
};

// Numbers as htmlText prints them (integers without a decimal point).
std::string htmlNumber(double v);

} // namespace yx::player

#pragma once
// Text field content as paragraphs of styled runs: from plain text, or from the HTML subset
// Flash text fields understand.

#include <vector>

#include <QString>

#include "engine/format/Geometry.h"

namespace yx::render::detail {

struct TextStyle {
    QString face;        // font name
    double size = 240;   // em height in twips
    format::RGBA color;
    bool bold = false, italic = false, underline = false;
    double letterSpacing = 0; // twips added after each character
};

struct TextRun {
    QString text;
    TextStyle style;
};

enum class Align { Left, Right, Center, Justify };

struct TextParagraph {
    std::vector<TextRun> runs;
    TextStyle style; // for an empty paragraph's height
    Align align = Align::Left;
    double leftMargin = 0, rightMargin = 0, indent = 0, blockIndent = 0, leading = 0; // twips
    bool bullet = false;
};

// Plain text: each \r, \n or \r\n starts a paragraph.
std::vector<TextParagraph> plainParagraphs(const QString& text, const TextParagraph& base);

// HTML: <p align>, <br>, <b>, <i>, <u>, <font face size color letterSpacing>, <textformat
// leading indent leftmargin rightmargin blockindent>, <li>, entities; unknown tags are
// skipped, their text kept.
std::vector<TextParagraph> htmlParagraphs(const QString& html, const TextParagraph& base);

} // namespace yx::render::detail

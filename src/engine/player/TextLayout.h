#pragma once
// Lines of a text field as Flash Player measured them for scripts (textWidth, textHeight,
// scrolling): advances and heights from the movie's font of the format's name (device text
// uses the embedded outlines of the same name when the movie has them), in twips.

#include <vector>

#include "engine/player/StyledText.h"

namespace yx::player {

class EditText;

struct TextLine {
    size_t start = 0, end = 0;   // UTF-16 range, without the line break
    double width = 0;            // twips, without trailing spaces
    double height = 0;           // ascent + descent, twips
    double leading = 0;          // twips after the line
};

struct FieldMetrics {
    std::vector<TextLine> lines;
    double textWidth = 0, textHeight = 0; // twips
};

FieldMetrics measureField(const EditText& field);

// TextFormat.getTextExtent: whole pixels as Flash Player reported them; lines wrap within
// wrapWidth pixels (the field's width, gutter included) when it is positive.
struct TextExtent {
    double ascent = 0, descent = 0, width = 0, height = 0;
};
class Runtime;
TextExtent measureExtent(const Runtime& rt, const TextFormat& format, std::u16string_view text,
                         double wrapWidth);

} // namespace yx::player

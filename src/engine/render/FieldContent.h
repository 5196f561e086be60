#pragma once
// A text field's styled text as the player keeps it (every character with its complete
// format), turned into the paragraphs of styled runs the field drawing lays out.

#include <vector>

#include <QPainter>
#include <QTransform>

#include "engine/player/StyledText.h"
#include "engine/render/ColorTransform.h"
#include "engine/render/HtmlText.h"
#include "engine/render/RenderContext.h"

namespace yx::player {
class EditText;
}

namespace yx::render {

// A text field of the display list as scripts left it: its box, settings and styled text;
// fonts named by the text are found in the field's movie by name and style.
void drawFieldObject(QPainter& painter, const player::EditText& field, const QTransform& toDevice,
                     const ColorTransform& color, const RenderContext& context);

} // namespace yx::render

namespace yx::render::detail {

// Paragraphs end at \r or \n; each takes its alignment, margins, indents, leading and bullet
// from its first character (an empty one from its line break, or `fallback` at the end).
// `password` shows every character as '*'.
std::vector<TextParagraph> styledParagraphs(const player::StyledText& content,
                                            const format::TextFormat& fallback, bool password);

// One character format as a run style: unset attributes take Flash Player's defaults.
TextStyle styleOf(const format::TextFormat& f);

} // namespace yx::render::detail

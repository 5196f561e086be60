// Text fields: paragraphs of styled runs laid out in lines (wrapping, alignment, margins,
// leading) inside the field's gutter, then drawn glyph by glyph.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "engine/render/HtmlText.h"
#include "engine/render/Text.h"
#include "engine/render/TextGlyphs.h"

namespace yx::render {

namespace {

using detail::Align;
using detail::TextParagraph;
using detail::TextStyle;

constexpr double kGutter = 40; // 2 pixels between the field's edge and its text

// Device fonts made for styles the movie does not embed, kept for the process's life.
const CompiledFont* deviceFont(const QString& name, bool bold, bool italic) {
    static thread_local std::map<std::tuple<QString, bool, bool>, std::unique_ptr<CompiledFont>>
        cache;
    auto& slot = cache[{name, bold, italic}];
    if (!slot)
        slot = std::make_unique<CompiledFont>(deviceFontNamed(name, bold, italic));
    return slot.get();
}

// One laid-out character.
struct Glyph {
    detail::GlyphRef ref;
    double x = 0, advance = 0, size = 0;
    const TextStyle* style = nullptr;
    bool space = false;
};

struct Line {
    std::vector<Glyph> glyphs;
    double width = 0; // without trailing spaces
    double ascent = 0, descent = 0;
    const TextParagraph* paragraph = nullptr;
    bool lastOfParagraph = false, first = false;
};

class FieldLayout {
public:
    FieldLayout(const format::DefineEditText& field, const RenderContext& context)
        : field_(field), context_(context) {
        const CompiledFont* own =
            field.hasFont && context.fonts ? context.fonts(field.fontId) : nullptr;
        ownFont_ = own;
        // A field's own font without outlines is a device font whatever the flag says.
        useGlyphs_ = field.useOutlines && !(own && !own->hasGlyphs());
    }

    // The font for a style: the movie's embedded font of that name and style when the field
    // uses outlines, otherwise a device font.
    bool usesEmbeddedGlyphs() const { return useGlyphs_; }

    const CompiledFont* fontFor(const TextStyle& s) const {
        if (useGlyphs_) {
            if (context_.fontsByName)
                if (const CompiledFont* f = context_.fontsByName(s.face, s.bold, s.italic))
                    return f;
            if (ownFont_ && s.bold == ownFont_->bold && s.italic == ownFont_->italic)
                return ownFont_;
            return nullptr; // not embedded: Flash shows nothing
        }
        return deviceFont(s.face, s.bold, s.italic);
    }

    std::vector<Line> layout(const std::vector<TextParagraph>& paragraphs, double width) const {
        std::vector<Line> lines;
        for (const TextParagraph& p : paragraphs) {
            const double avail = width - p.leftMargin - p.rightMargin - p.blockIndent;
            Line line = newLine(p, true);
            double x = 0;
            int lastSpace = -1;
            for (const auto& run : p.runs) {
                const CompiledFont* font = fontFor(run.style);
                const auto m = font ? detail::metricsOf(*font) : detail::EmMetrics{};
                for (const char32_t ch : run.text.toUcs4()) {
                    Glyph g;
                    g.style = &run.style;
                    g.size = run.style.size;
                    g.space = ch == ' ' || ch == 0xA0 || ch == '\t';
                    if (font) {
                        const auto cg = detail::glyphForChar(*font, ch);
                        g.ref = cg.glyph;
                        g.advance = std::floor(cg.advanceEm * g.size) + run.style.letterSpacing;
                    }
                    if (field_.wordWrap && field_.multiline && !g.space && !line.glyphs.empty() &&
                        x + g.advance > avail - (line.first ? p.indent : 0)) {
                        // Break at the last space; a word longer than the line breaks anywhere.
                        const size_t cut = lastSpace >= 0 ? size_t(lastSpace) : line.glyphs.size();
                        Line rest = newLine(p, false);
                        if (cut < line.glyphs.size()) {
                            rest.glyphs.assign(line.glyphs.begin() + cut + 1, line.glyphs.end());
                            line.glyphs.resize(cut);
                        }
                        finishLine(line);
                        lines.push_back(std::move(line));
                        line = std::move(rest);
                        const double shift = line.glyphs.empty() ? x : line.glyphs.front().x;
                        for (Glyph& r : line.glyphs)
                            r.x -= shift;
                        x -= shift;
                        lastSpace = -1;
                    }
                    if (g.space)
                        lastSpace = int(line.glyphs.size());
                    g.x = x;
                    x += g.advance;
                    line.ascent = std::max(line.ascent, m.ascent * g.size);
                    line.descent = std::max(line.descent, m.descent * g.size);
                    line.glyphs.push_back(g);
                }
            }
            finishLine(line);
            lines.push_back(std::move(line));
            lines.back().lastOfParagraph = true;
        }
        return lines;
    }

private:
    Line newLine(const TextParagraph& p, bool first) const {
        Line l;
        l.paragraph = &p;
        l.first = first;
        // An empty line still takes the height of its paragraph's font.
        if (const CompiledFont* f = fontFor(p.style)) {
            const auto m = detail::metricsOf(*f);
            l.ascent = m.ascent * p.style.size;
            l.descent = m.descent * p.style.size;
        }
        return l;
    }
    static void finishLine(Line& line) {
        size_t end = line.glyphs.size();
        while (end > 0 && line.glyphs[end - 1].space)
            --end;
        line.width = end ? line.glyphs[end - 1].x + line.glyphs[end - 1].advance : 0;
    }

    const format::DefineEditText& field_;
    const RenderContext& context_;
    const CompiledFont* ownFont_ = nullptr;
    bool useGlyphs_ = false;
};

// `corner`: how much of the border's bottom-right corner pixel Flash Player covered.
void drawBox(QPainter& painter, const QRectF& bounds, const QTransform& toDevice,
             const ColorTransform& color, const FieldLook& look, bool clipLayer, double corner) {
    if (!look.border && !look.background)
        return;
    const QColor fill = clipLayer ? QColor(Qt::black) : color.apply(look.backgroundColor);
    const QColor edge = clipLayer ? QColor(Qt::black) : color.apply(look.borderColor);
    painter.save();
    if (toDevice.type() <= QTransform::TxScale) {
        // Axis-aligned: the top-left corner and the size each snap to whole pixels (halves
        // round down); the background covers the pixels inside, the border's hairline runs
        // on the pixels right of and below each edge, so it reaches one pixel past the
        // background on the far sides.
        const QRectF r = toDevice.mapRect(bounds);
        auto snap = [](double v) { return int(std::ceil(v - 0.5)); };
        const int l = snap(r.left()), t = snap(r.top());
        const int rr = l + snap(r.width()), b = t + snap(r.height());
        painter.setTransform(QTransform());
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (look.background)
            painter.fillRect(QRect(l, t, rr - l, b - t), fill);
        if (look.border) {
            painter.fillRect(QRect(l, t, rr - l + 1, 1), edge);
            painter.fillRect(QRect(l, t, 1, b - t + 1), edge);
            painter.fillRect(QRect(rr, t, 1, b - t), edge);
            painter.fillRect(QRect(l, b, rr - l, 1), edge);
            if (corner > 0) {
                QColor c = edge;
                c.setAlphaF(float(edge.alphaF() * corner));
                painter.fillRect(QRect(rr, b, 1, 1), c);
            }
        }
    } else {
        painter.setTransform(toDevice);
        if (look.background)
            painter.fillRect(bounds, fill);
        if (look.border) {
            QPen pen(edge, 1);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(bounds);
        }
    }
    painter.restore();
}

} // namespace

std::optional<QTransform> deviceTextTransform(const QTransform& m) {
    // Flash Player kept device text upright up to about a third of a degree.
    constexpr double kMaxSlant = 0.006;
    if (std::abs(m.m12()) > kMaxSlant * std::abs(m.m11()) ||
        std::abs(m.m21()) > kMaxSlant * std::abs(m.m22()))
        return std::nullopt;
    return QTransform(m.m11(), 0, 0, m.m22(), m.dx(), m.dy());
}

FieldLook FieldLook::of(const format::DefineEditText& field) {
    FieldLook look;
    look.border = look.background = field.border;
    return look;
}

void drawEditText(QPainter& painter, const format::DefineEditText& field, const QString& content,
                  const QTransform& toDevice, const ColorTransform& color,
                  const RenderContext& context) {
    drawEditText(painter, field, content, toDevice, color, context, FieldLook::of(field));
}

void drawEditText(QPainter& painter, const format::DefineEditText& field, const QString& content,
                  const QTransform& toDevice, const ColorTransform& color,
                  const RenderContext& context, const FieldLook& look) {
    TextParagraph base;
    base.style.size = field.fontHeight;
    base.style.color = field.hasTextColor ? field.textColor : format::RGBA{0, 0, 0, 255};
    const CompiledFont* own =
        field.hasFont && context.fonts ? context.fonts(field.fontId) : nullptr;
    base.style.face = own ? own->name : QString("_sans");
    base.style.bold = own && own->bold;
    base.style.italic = own && own->italic;
    if (field.hasLayout) {
        base.align = Align(std::min<uint8_t>(field.align, 3));
        base.leftMargin = field.leftMargin;
        base.rightMargin = field.rightMargin;
        base.indent = field.indent;
        base.leading = field.leading;
    }
    QString text = content;
    if (field.password && !field.html)
        text = QString(text.size(), '*');
    const auto paragraphs = field.html ? detail::htmlParagraphs(text, base)
                                       : detail::plainParagraphs(text, base);
    drawEditText(painter, field, paragraphs, toDevice, color, context, look);
}

void drawEditText(QPainter& painter, const format::DefineEditText& field,
                  const std::vector<detail::TextParagraph>& paragraphs,
                  const QTransform& fieldToDevice, const ColorTransform& color,
                  const RenderContext& context, const FieldLook& look) {
    const QRectF bounds(QPointF(field.bounds.xMin, field.bounds.yMin),
                        QPointF(field.bounds.xMax, field.bounds.yMax));
    FieldLayout layout(field, context);
    QTransform toDevice = fieldToDevice;
    if (!layout.usesEmbeddedGlyphs()) {
        // Device text cannot turn or slant: a field turned or slanted by a hair is drawn
        // upright, one turned further is not drawn at all.
        const auto upright = deviceTextTransform(toDevice);
        if (!upright)
            return;
        toDevice = *upright;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, context.antialias);
    // The bottom-right corner pixel of the border: left out by a device-font field from the
    // movie's DefineEditText, closed by one made by script, and five-eighths covered when the
    // field draws embedded outlines.
    const double corner = layout.usesEmbeddedGlyphs() ? 0.625 : look.scripted ? 1 : 0;
    drawBox(painter, bounds, toDevice, color, look, context.clipLayer, corner);

    const double width = bounds.width() - 2 * kGutter;
    const auto lines = layout.layout(paragraphs, width);

    painter.setTransform(toDevice);
    painter.setClipRect(bounds, Qt::IntersectClip);
    double y = bounds.top() + kGutter;
    for (const Line& line : lines) {
        const TextParagraph& p = *line.paragraph;
        y += line.ascent;
        const double indent = line.first ? p.indent : 0;
        double x = bounds.left() + kGutter + p.leftMargin + p.blockIndent + indent;
        const double avail = width - p.leftMargin - p.rightMargin - p.blockIndent - indent;
        const double free = avail - line.width;
        double spaceExtra = 0;
        if (p.align == Align::Right)
            x += free;
        else if (p.align == Align::Center)
            x += free / 2;
        else if (p.align == Align::Justify && !line.lastOfParagraph) {
            int spaces = 0;
            for (const Glyph& g : line.glyphs)
                spaces += g.space && g.x + g.advance < line.width;
            if (spaces > 0)
                spaceExtra = std::max(0.0, free) / spaces;
        }
        double extra = 0;
        for (const Glyph& g : line.glyphs) {
            if (g.ref.path && !g.space) {
                const QColor c =
                    context.clipLayer ? QColor(Qt::black) : color.apply(g.style->color);
                if (c.alpha() > 0)
                    detail::fillGlyph(painter, g.ref, g.size, QPointF(x + g.x + extra, y),
                                      toDevice, QBrush(c));
            }
            if (g.style->underline && !context.clipLayer) {
                painter.setTransform(toDevice);
                const double thickness = std::max(20.0, g.size / 16);
                painter.fillRect(QRectF(x + g.x + extra, y + thickness, g.advance, thickness),
                                 color.apply(g.style->color));
            }
            if (g.space)
                extra += spaceExtra;
        }
        y += line.descent + p.leading;
    }
    painter.restore();
}

} // namespace yx::render

#include "engine/render/Text.h"

#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>

#include "engine/format/Strings.h"
#include "engine/render/Paint.h"
#include "engine/render/Shape.h"

namespace yx::render {

namespace {

// Device fonts are outlined at this pixel size (one em) and scaled to the text height.
constexpr int kDeviceEm = 1024;

QFont deviceFont(const CompiledFont& font) {
    QString family = font.name;
    QFont f;
    if (family == "_sans" || family.isEmpty()) {
        f.setFamilies({"Noto Sans", "DejaVu Sans", "Arial"});
        f.setStyleHint(QFont::SansSerif);
    } else if (family == "_serif") {
        f.setFamilies({"Noto Serif", "DejaVu Serif", "Times New Roman"});
        f.setStyleHint(QFont::Serif);
    } else if (family == "_typewriter") {
        f.setFamilies({"Noto Sans Mono", "DejaVu Sans Mono", "Courier New"});
        f.setStyleHint(QFont::TypeWriter);
    } else {
        if (family == QString::fromUtf8("宋体"))
            family = "SimSun";
        f.setFamilies({family, "Noto Sans", "Noto Sans CJK SC"});
    }
    f.setPixelSize(kDeviceEm);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

const QPainterPath& deviceGlyph(const CompiledFont& font, char32_t ch) {
    auto it = font.deviceGlyphs.find(ch);
    if (it == font.deviceGlyphs.end()) {
        QPainterPath path;
        path.addText(0, 0, deviceFont(font), QString::fromUcs4(&ch, 1));
        it = font.deviceGlyphs.emplace(ch, std::move(path)).first;
    }
    return it->second;
}

// Where a character of a font is found: an embedded glyph, or a device-font outline.
struct GlyphRef {
    const QPainterPath* path = nullptr;
    double unitsPerEm = 1024;
};

GlyphRef glyphByIndex(const CompiledFont& font, uint32_t index) {
    if (font.hasGlyphs())
        return index < font.glyphs.size() ? GlyphRef{&font.glyphs[index], font.emSize}
                                          : GlyphRef{};
    if (index < font.codes.size())
        return {&deviceGlyph(font, font.codes[index]), double(kDeviceEm)};
    return {};
}

void fillGlyph(QPainter& painter, const GlyphRef& g, double height, QPointF origin,
               const QTransform& toDevice, const QBrush& brush) {
    if (!g.path || g.path->isEmpty())
        return;
    const double s = height / g.unitsPerEm;
    painter.setTransform(QTransform(s, 0, 0, s, origin.x(), origin.y()) * toDevice);
    painter.fillPath(*g.path, brush);
}

} // namespace

CompiledFont compileFont(const format::DefineFont& font, const format::DefineFontInfo* info,
                         uint8_t swfVersion) {
    CompiledFont out;
    out.emSize = font.version >= 3 ? 20480 : 1024;
    out.glyphs.reserve(font.glyphs.size());
    for (const auto& g : font.glyphs)
        out.glyphs.push_back(compileOutline(g.records));
    out.codes = info ? info->codeTable : font.codeTable;
    std::string name = info ? info->name : font.name;
    while (!name.empty() && name.back() == '\0')
        name.pop_back();
    out.name = QString::fromStdString(format::decodeString(name, swfVersion));
    out.bold = info ? info->bold : font.bold;
    out.italic = info ? info->italic : font.italic;
    if (font.layout) {
        out.ascent = font.layout->ascent;
        out.descent = font.layout->descent;
        out.leading = font.layout->leading;
        out.advances.assign(font.layout->advances.begin(), font.layout->advances.end());
    }
    return out;
}

void drawText(QPainter& painter, const format::DefineText& text, const QTransform& toDevice,
              const ColorTransform& color, const RenderContext& context) {
    const QTransform textToDevice = detail::toQTransform(text.matrix) * toDevice;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, context.antialias);
    const CompiledFont* font = nullptr;
    double height = 0, x = 0, y = 0;
    QBrush brush(Qt::black);
    for (const auto& record : text.records) {
        if (record.fontId) {
            font = context.fonts ? context.fonts(*record.fontId) : nullptr;
            height = record.textHeight;
        }
        if (record.color)
            brush = QBrush(context.clipLayer ? QColor(Qt::black) : color.apply(*record.color));
        if (record.xOffset)
            x = *record.xOffset;
        if (record.yOffset)
            y = *record.yOffset;
        for (const auto& glyph : record.glyphs) {
            if (font && brush.color().alpha() > 0)
                fillGlyph(painter, glyphByIndex(*font, glyph.index), height, QPointF(x, y),
                          textToDevice, brush);
            x += glyph.advance;
        }
    }
    painter.restore();
}

namespace {

QString plainFromHtml(QString html) {
    static const QRegularExpression breaks(QStringLiteral("<\\s*(br|/p|/li)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    html.replace(breaks, QStringLiteral("\n"));
    html.remove(tags);
    if (html.endsWith('\n'))
        html.chop(1);
    html.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"")
        .replace("&apos;", "'").replace("&nbsp;", QString(QChar(0xA0))).replace("&amp;", "&");
    return html;
}

// One laid-out character of an edit text field.
struct Placed {
    GlyphRef glyph;
    double x;
};

} // namespace

void drawEditText(QPainter& painter, const format::DefineEditText& field, const QString& content,
                  const QTransform& toDevice, const ColorTransform& color,
                  const RenderContext& context) {
    const QRectF bounds(QPointF(field.bounds.xMin, field.bounds.yMin),
                        QPointF(field.bounds.xMax, field.bounds.yMax));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, context.antialias);
    if (field.border) {
        painter.setTransform(toDevice);
        painter.fillRect(bounds, color.apply(format::RGBA{255, 255, 255, 255}));
        QPen pen(color.apply(format::RGBA{0, 0, 0, 255}), 0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds.adjusted(10, 10, -10, -10));
    }
    const CompiledFont* font =
        field.hasFont && context.fonts ? context.fonts(field.fontId) : nullptr;
    CompiledFont fallback; // a field with no usable font shows a device sans font
    const bool useGlyphs = font && font->hasGlyphs() && field.useOutlines;
    if (!font || (font->hasGlyphs() && !useGlyphs)) {
        if (font) {
            fallback.name = font->name;
            fallback.bold = font->bold;
            fallback.italic = font->italic;
        }
        font = &fallback;
    }
    const double height = field.fontHeight;
    QString text = field.html ? plainFromHtml(content) : content;
    text.replace("\r\n", "\n").replace('\r', '\n');
    if (field.password)
        text = QString(text.size(), '*');

    double ascent, descent;
    QFontMetricsF metrics(deviceFont(*font));
    if (useGlyphs && font->ascent + font->descent > 0) {
        ascent = font->ascent * height / font->emSize;
        descent = font->descent * height / font->emSize;
    } else {
        ascent = metrics.ascent() * height / kDeviceEm;
        descent = metrics.descent() * height / kDeviceEm;
    }
    const double leading = field.leading;
    constexpr double gutter = 40; // 2 pixels around the text
    const double left = bounds.left() + gutter + field.leftMargin;
    const double right = bounds.right() - gutter - field.rightMargin;

    auto charGlyph = [&](QChar ch, double& advance) -> GlyphRef {
        if (useGlyphs) {
            for (size_t i = 0; i < font->codes.size(); ++i)
                if (font->codes[i] == ch.unicode()) {
                    const double units = i < font->advances.size() ? font->advances[i] : 0;
                    advance = units * height / font->emSize;
                    return {&font->glyphs[i], font->emSize};
                }
            advance = 0;
            return {};
        }
        advance = metrics.horizontalAdvance(ch) * height / kDeviceEm;
        return {&deviceGlyph(*font, ch.unicode()), double(kDeviceEm)};
    };

    // Lay out lines, wrapping at spaces when the field wraps.
    std::vector<std::vector<Placed>> lines;
    std::vector<double> widths;
    for (const QString& paragraph : text.split('\n')) {
        std::vector<Placed> line;
        double x = 0;
        int lastSpace = -1;
        for (QChar ch : paragraph) {
            double advance = 0;
            const GlyphRef g = charGlyph(ch, advance);
            if (field.wordWrap && field.multiline && x + advance > right - left && !line.empty() &&
                !ch.isSpace()) {
                const size_t cut = lastSpace >= 0 ? size_t(lastSpace) : line.size();
                const double headWidth = cut < line.size() ? line[cut].x : x;
                std::vector<Placed> rest;
                if (cut < line.size())
                    rest.assign(line.begin() + cut + 1, line.end());
                line.resize(cut);
                lines.push_back(std::move(line));
                widths.push_back(headWidth);
                const double shift = rest.empty() ? x : rest.front().x;
                for (Placed& p : rest)
                    p.x -= shift;
                line = std::move(rest);
                x -= shift;
                lastSpace = -1;
            }
            if (ch.isSpace())
                lastSpace = int(line.size());
            line.push_back({g, x});
            x += advance;
        }
        widths.push_back(x);
        lines.push_back(std::move(line));
    }

    const QBrush brush(context.clipLayer ? QColor(Qt::black) : color.apply(field.textColor));
    painter.setTransform(toDevice);
    painter.setClipRect(bounds);
    double baseline = bounds.top() + gutter + ascent;
    for (size_t i = 0; i < lines.size(); ++i) {
        double x = left;
        const double free = (right - left) - widths[i];
        if (field.hasLayout && field.align == uint8_t(format::TextAlign::Right))
            x += free;
        else if (field.hasLayout && field.align == uint8_t(format::TextAlign::Center))
            x += free / 2;
        if (i == 0)
            x += field.indent;
        for (const Placed& p : lines[i])
            fillGlyph(painter, p.glyph, height, QPointF(x + p.x, baseline), toDevice, brush);
        baseline += ascent + descent + leading;
        if (!field.multiline)
            break;
    }
    painter.restore();
}

} // namespace yx::render

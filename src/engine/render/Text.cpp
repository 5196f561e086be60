#include "engine/render/Text.h"

#include <QFontMetricsF>

#include "engine/format/Strings.h"
#include "engine/render/Paint.h"
#include "engine/render/Shape.h"
#include "engine/render/TextGlyphs.h"

namespace yx::render {

namespace detail {

QFont deviceQFont(const CompiledFont& font) {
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

namespace {

const QPainterPath& deviceGlyph(const CompiledFont& font, char32_t ch) {
    auto it = font.deviceGlyphs.find(ch);
    if (it == font.deviceGlyphs.end()) {
        QPainterPath path;
        path.addText(0, 0, deviceQFont(font), QString::fromUcs4(&ch, 1));
        it = font.deviceGlyphs.emplace(ch, std::move(path)).first;
    }
    return it->second;
}

} // namespace

GlyphRef glyphByIndex(const CompiledFont& font, uint32_t index) {
    if (font.hasGlyphs()) {
        const QPainterPath* path = font.glyph(index);
        return path ? GlyphRef{path, font.emSize} : GlyphRef{};
    }
    if (index < font.codes.size())
        return {&deviceGlyph(font, font.codes[index]), double(kDeviceEm)};
    return {};
}

CharGlyph glyphForChar(const CompiledFont& font, char32_t ch) {
    if (font.hasGlyphs()) {
        if (font.glyphIndex.empty())
            for (size_t i = 0; i < font.codes.size() && i < font.glyphCount(); ++i)
                font.glyphIndex.emplace(font.codes[i], uint32_t(i));
        const auto it = font.glyphIndex.find(ch);
        if (it == font.glyphIndex.end())
            return {};
        const uint32_t i = it->second;
        const QPainterPath* path = font.glyph(i);
        double advance;
        if (i < font.advances.size())
            advance = font.advances[i];
        else // no layout: the outline's extent stands in for the advance
            advance = std::max(0.0, path->boundingRect().right());
        return {{path, font.emSize}, advance / font.emSize};
    }
    auto it = font.deviceAdvances.find(ch);
    if (it == font.deviceAdvances.end()) {
        const QFontMetricsF metrics(deviceQFont(font));
        it = font.deviceAdvances
                 .emplace(ch, metrics.horizontalAdvance(QString::fromUcs4(&ch, 1)) / kDeviceEm)
                 .first;
    }
    return {{&deviceGlyph(font, ch), double(kDeviceEm)}, it->second};
}

EmMetrics metricsOf(const CompiledFont& font) {
    if (font.hasGlyphs()) {
        if (font.ascent + font.descent <= 0)
            return {};
        return {font.ascent / font.emSize, font.descent / font.emSize, font.leading / font.emSize};
    }
    if (!font.deviceMetricsKnown) {
        const QFontMetricsF metrics(deviceQFont(font));
        font.deviceAscent = metrics.ascent();
        font.deviceDescent = metrics.descent();
        font.deviceMetricsKnown = true;
    }
    return {font.deviceAscent / kDeviceEm, font.deviceDescent / kDeviceEm, 0};
}

void fillGlyph(QPainter& painter, const GlyphRef& g, double height, QPointF origin,
               const QTransform& toDevice, const QBrush& brush) {
    if (!g.path || g.path->isEmpty())
        return;
    const double s = height / g.unitsPerEm;
    painter.setTransform(QTransform(s, 0, 0, s, origin.x(), origin.y()) * toDevice);
    painter.fillPath(*g.path, brush);
}

} // namespace detail

const QPainterPath* CompiledFont::glyph(size_t i) const {
    if (i >= source.size())
        return nullptr;
    if (outlines.size() != source.size()) {
        outlines.assign(source.size(), QPainterPath());
        outlineBuilt.assign(source.size(), false);
    }
    if (!outlineBuilt[i]) {
        outlines[i] = compileOutline(source.at(i).records);
        outlineBuilt[i] = true;
    }
    return &outlines[i];
}

CompiledFont compileFont(const format::DefineFont& font, const format::DefineFontInfo* info,
                         uint8_t swfVersion) {
    CompiledFont out;
    out.emSize = font.version >= 3 ? 20480 : 1024;
    out.source = font.glyphs;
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

CompiledFont deviceFontNamed(const QString& name, bool bold, bool italic) {
    CompiledFont f;
    f.name = name;
    f.bold = bold;
    f.italic = italic;
    return f;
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
                detail::fillGlyph(painter, detail::glyphByIndex(*font, glyph.index), height,
                                  QPointF(x, y), textToDevice, brush);
            x += glyph.advance;
        }
    }
    painter.restore();
}

} // namespace yx::render

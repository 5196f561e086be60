#pragma once
// A character format of dynamic text as scripts see it (TextFormat): every attribute may be
// unset, which for a range of text means "differs within the range". Shared by the player's
// text fields and the script machine.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/format/TextRecords.h"

namespace yx::format {

struct TextFormat {
    std::optional<std::string> font, url, target; // UTF-8
    std::optional<double> size;                   // points
    std::optional<uint32_t> color;                // 0xRRGGBB
    std::optional<bool> bold, italic, underline, bullet, kerning;
    std::optional<TextAlign> align;
    std::optional<double> leftMargin, rightMargin, indent, blockIndent, leading; // pixels
    std::optional<double> letterSpacing;
    std::optional<std::vector<double>> tabStops;

    bool operator==(const TextFormat&) const = default;

    // The attributes `o` sets replace these.
    void apply(const TextFormat& o) {
        auto take = [](auto& mine, const auto& theirs) {
            if (theirs) mine = theirs;
        };
        take(font, o.font), take(url, o.url), take(target, o.target), take(size, o.size);
        take(color, o.color), take(bold, o.bold), take(italic, o.italic);
        take(underline, o.underline), take(bullet, o.bullet), take(kerning, o.kerning);
        take(align, o.align), take(leftMargin, o.leftMargin), take(rightMargin, o.rightMargin);
        take(indent, o.indent), take(blockIndent, o.blockIndent), take(leading, o.leading);
        take(letterSpacing, o.letterSpacing), take(tabStops, o.tabStops);
    }
    // Keeps only the attributes both formats agree on.
    void intersect(const TextFormat& o) {
        auto keep = [](auto& mine, const auto& theirs) {
            if (mine != theirs) mine.reset();
        };
        keep(font, o.font), keep(url, o.url), keep(target, o.target), keep(size, o.size);
        keep(color, o.color), keep(bold, o.bold), keep(italic, o.italic);
        keep(underline, o.underline), keep(bullet, o.bullet), keep(kerning, o.kerning);
        keep(align, o.align), keep(leftMargin, o.leftMargin), keep(rightMargin, o.rightMargin);
        keep(indent, o.indent), keep(blockIndent, o.blockIndent), keep(leading, o.leading);
        keep(letterSpacing, o.letterSpacing), keep(tabStops, o.tabStops);
    }
};

} // namespace yx::format

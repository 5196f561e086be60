#pragma once
// What a clip's drawing methods (beginFill, lineStyle, lineTo, ...) have drawn: fills and
// lines kept in the order they are finished, drawn below the clip's children.
//
// Flash Player finishes a fill when the next fill begins or the fill ends (closing it back to
// where it started, its line included); lines drawn while a fill is open go on top of that
// fill. A fill still open when the clip is drawn shows as if it were ended then.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/format/ShapeRecords.h"
#include "engine/player/BitmapPixels.h"
#include "engine/player/Character.h"
#include "engine/player/Transform.h"

namespace yx::player {

struct DrawingCommand {
    enum class Kind : uint8_t { Move, Line, Curve };
    Kind kind = Kind::Move;
    Point2 control, to; // twips; control only for curves
};

// One finished fill or line: its style and its path.
struct DrawingItem {
    bool isFill = false;
    format::FillStyle fill;
    format::LineStyle line;
    std::vector<DrawingCommand> commands;
    std::shared_ptr<const BitmapPixels> bitmap; // a bitmap fill's pixels
};

class Drawing {
public:
    Drawing() = default;
    // Copies the drawing (duplicateMovieClip), not what a drawing layer keeps with it.
    Drawing(const Drawing& other);
    Drawing& operator=(const Drawing&) = delete;
    ~Drawing();
    // `onChange` runs whenever the pixels of one of its bitmap fills change (a copy of the
    // drawing watches nothing until told).
    void watchBitmaps(std::function<void()> onChange);

    // Fills: a new fill ends the open one and starts at the pen. A bitmap fill shows
    // `bitmap` (its style's bitmap id is not used).
    void beginFill(const format::FillStyle& style, std::shared_ptr<const BitmapPixels> bitmap = nullptr);
    void endFill();
    // Lines: nullopt draws no line from here on.
    void lineStyle(std::optional<format::LineStyle> style);
    // The current line's style, to change its fill (lineGradientStyle); null without a line.
    format::LineStyle* currentLineStyle() { return line_ ? &*line_ : nullptr; }
    // Pen moves in twips.
    void moveTo(Point2 p);
    void lineTo(Point2 p);
    void curveTo(Point2 control, Point2 anchor);
    void clear();

    // What is drawn, in drawing order, an open fill shown as ended.
    const std::vector<DrawingItem>& items() const;
    bool empty() const { return items_.empty() && !fill_ && pendingLines_.empty(); }
    // Twips in the clip's space, lines' widths included.
    Bounds bounds() const;
    // Whether `p` (twips, the clip's space) lies in a fill or on a line.
    bool contains(Point2 p) const;
    // Grows with every change, for whatever a drawing layer keeps.
    uint64_t version() const { return version_; }
    // Whatever a drawing layer wants to keep with the drawing (compiled paths).
    mutable std::unique_ptr<CharacterCache> cache;

private:
    void changed();
    // Ends the open fill into `out` (the kept items, or a view of them).
    void closeFill(std::vector<DrawingItem>& out, std::optional<DrawingItem>& fill,
                   std::vector<DrawingItem>& lines) const;
    DrawingItem* lineItem(); // the item the current line adds to, made on first use
    void unwatchBitmaps();

    std::vector<DrawingItem> items_;
    std::optional<DrawingItem> fill_;        // the open fill
    Point2 fillStart_;
    std::vector<DrawingItem> pendingLines_;  // lines drawn while the fill is open
    std::optional<format::LineStyle> line_;
    bool lineOpen_ = false; // the last line item takes the current line's edges
    Point2 pen_;
    uint64_t version_ = 1;
    std::function<void()> onBitmapChange_;
    std::vector<std::shared_ptr<const BitmapPixels>> watched_; // pixels told to call it
    void watch(const std::shared_ptr<const BitmapPixels>& bitmap);
    mutable std::vector<DrawingItem> view_;
    mutable uint64_t viewVersion_ = 0;
};

} // namespace yx::player

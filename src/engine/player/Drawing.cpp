#include "engine/player/Drawing.h"

#include <algorithm>
#include <cmath>

#include "engine/player/HitTest.h"

namespace yx::player {

namespace {

bool samePoint(Point2 a, Point2 b) { return a.x == b.x && a.y == b.y; }

bool hasEdges(const DrawingItem& item) {
    return std::any_of(item.commands.begin(), item.commands.end(),
                       [](const DrawingCommand& c) { return c.kind != DrawingCommand::Kind::Move; });
}

} // namespace

Drawing::Drawing(const Drawing& other)
    : items_(other.items_), fill_(other.fill_), fillStart_(other.fillStart_),
      pendingLines_(other.pendingLines_), line_(other.line_), lineOpen_(other.lineOpen_),
      pen_(other.pen_) {}

Drawing::~Drawing() { unwatchBitmaps(); }

void Drawing::changed() { ++version_; }

// Watching leaves a note on the pixels, taken back when the drawing forgets them.
void Drawing::watch(const std::shared_ptr<const BitmapPixels>& bitmap) {
    if (!bitmap || !onBitmapChange_) return;
    const_cast<BitmapPixels&>(*bitmap).watchers.push_back({this, onBitmapChange_});
    watched_.push_back(bitmap);
}

void Drawing::unwatchBitmaps() {
    for (const auto& bitmap : watched_) const_cast<BitmapPixels&>(*bitmap).unwatch(this);
    watched_.clear();
}

void Drawing::watchBitmaps(std::function<void()> onChange) {
    unwatchBitmaps();
    onBitmapChange_ = std::move(onChange);
    for (const DrawingItem& item : items_) watch(item.bitmap);
    if (fill_) watch(fill_->bitmap);
}

void Drawing::closeFill(std::vector<DrawingItem>& out, std::optional<DrawingItem>& fill,
                        std::vector<DrawingItem>& lines) const {
    if (!fill) return;
    // An open outline is closed straight back to where the fill began, and so is its line.
    Point2 end = fill->commands.empty() ? fillStart_ : fill->commands.back().to;
    if (!samePoint(end, fillStart_) && hasEdges(*fill)) {
        fill->commands.push_back({DrawingCommand::Kind::Line, {}, fillStart_});
        if (line_) {
            if (!lineOpen_ || lines.empty())
                lines.push_back({false, {}, *line_, {{DrawingCommand::Kind::Move, {}, end}}});
            lines.back().commands.push_back({DrawingCommand::Kind::Line, {}, fillStart_});
        }
    }
    if (hasEdges(*fill)) out.push_back(std::move(*fill));
    for (DrawingItem& line : lines) out.push_back(std::move(line));
    fill.reset();
    lines.clear();
}

void Drawing::beginFill(const format::FillStyle& style, std::shared_ptr<const BitmapPixels> bitmap) {
    endFill();
    watch(bitmap);
    fill_ = DrawingItem{true, style, {}, {{DrawingCommand::Kind::Move, {}, pen_}}, std::move(bitmap)};
    fillStart_ = pen_;
    lineOpen_ = false;
    changed();
}

void Drawing::endFill() {
    if (!fill_) return;
    const bool closes = hasEdges(*fill_);
    closeFill(items_, fill_, pendingLines_);
    if (closes) pen_ = fillStart_;
    lineOpen_ = false;
    changed();
}

void Drawing::lineStyle(std::optional<format::LineStyle> style) {
    line_ = std::move(style);
    lineOpen_ = false;
    changed();
}

DrawingItem* Drawing::lineItem() {
    std::vector<DrawingItem>& target = fill_ ? pendingLines_ : items_;
    if (!lineOpen_ || target.empty() || target.back().isFill) {
        target.push_back({false, {}, *line_, {{DrawingCommand::Kind::Move, {}, pen_}}});
        lineOpen_ = true;
    }
    return &target.back();
}

void Drawing::moveTo(Point2 p) {
    // A fill's outline starts afresh here; the one before is closed straight back to its
    // start, and so is the line drawn along it.
    if (fill_) {
        if (!samePoint(pen_, fillStart_)) {
            fill_->commands.push_back({DrawingCommand::Kind::Line, {}, fillStart_});
            if (line_) lineItem()->commands.push_back({DrawingCommand::Kind::Line, {}, fillStart_});
        }
        fill_->commands.push_back({DrawingCommand::Kind::Move, {}, p});
        fillStart_ = p;
    }
    pen_ = p;
    // The line's next edge starts a new piece at the new pen position.
    lineOpen_ = false;
    changed();
}

void Drawing::lineTo(Point2 p) {
    if (fill_) fill_->commands.push_back({DrawingCommand::Kind::Line, {}, p});
    if (line_) lineItem()->commands.push_back({DrawingCommand::Kind::Line, {}, p});
    pen_ = p;
    changed();
}

void Drawing::curveTo(Point2 control, Point2 anchor) {
    if (fill_) fill_->commands.push_back({DrawingCommand::Kind::Curve, control, anchor});
    if (line_) lineItem()->commands.push_back({DrawingCommand::Kind::Curve, control, anchor});
    pen_ = anchor;
    changed();
}

void Drawing::clear() {
    unwatchBitmaps();
    items_.clear();
    fill_.reset();
    pendingLines_.clear();
    line_.reset();
    lineOpen_ = false;
    pen_ = {};
    fillStart_ = {};
    changed();
}

const std::vector<DrawingItem>& Drawing::items() const {
    if (!fill_) return items_;
    if (viewVersion_ != version_) {
        view_ = items_;
        std::optional<DrawingItem> fill = fill_;
        std::vector<DrawingItem> lines = pendingLines_;
        closeFill(view_, fill, lines);
        viewVersion_ = version_;
    }
    return view_;
}

Bounds Drawing::bounds() const {
    Bounds b;
    for (const DrawingItem& item : items()) {
        if (!hasEdges(item)) continue;
        const double half = item.isFill ? 0 : item.line.width / 2.0;
        Point2 pen;
        for (const DrawingCommand& c : item.commands) {
            // A move alone adds nothing; the edges it starts add their start.
            if (c.kind == DrawingCommand::Kind::Move) {
                pen = c.to;
                continue;
            }
            Bounds e;
            e.add(pen.x, pen.y);
            e.add(c.to.x, c.to.y);
            if (c.kind == DrawingCommand::Kind::Curve) {
                // The curve's turning points, where it bulges past its ends.
                auto extreme = [](double p0, double c1, double p1, double& t) {
                    const double d = p0 - 2 * c1 + p1;
                    if (d == 0) return false;
                    t = (p0 - c1) / d;
                    return t > 0 && t < 1;
                };
                auto at = [&](double t) {
                    const double u = 1 - t;
                    e.add(u * u * pen.x + 2 * u * t * c.control.x + t * t * c.to.x,
                          u * u * pen.y + 2 * u * t * c.control.y + t * t * c.to.y);
                };
                double t = 0;
                if (extreme(pen.x, c.control.x, c.to.x, t)) at(t);
                if (extreme(pen.y, c.control.y, c.to.y, t)) at(t);
            }
            b.add(e.xMin - half, e.yMin - half);
            b.add(e.xMax + half, e.yMax + half);
            pen = c.to;
        }
    }
    return b;
}

bool Drawing::contains(Point2 p) const {
    // Each fill or line as a style group of its own, in shape records, with every outline of
    // a fill closed.
    std::vector<format::ShapeRecord> records;
    auto twip = [](double v) { return int32_t(std::lround(v)); };
    for (const DrawingItem& item : items()) {
        format::StyleChangeRecord first;
        first.newStyles.emplace();
        if (item.isFill) {
            first.newStyles->fillStyles.push_back(item.fill);
            first.fillStyle1 = 1;
        } else {
            first.newStyles->lineStyles.push_back(item.line);
            first.lineStyle = 1;
        }
        records.push_back(first);
        Point2 pen, start;
        auto edgeTo = [&](Point2 to) {
            records.push_back(format::StraightEdgeRecord{twip(to.x) - twip(pen.x), twip(to.y) - twip(pen.y)});
            pen = to;
        };
        for (const DrawingCommand& c : item.commands) {
            switch (c.kind) {
            case DrawingCommand::Kind::Move: {
                if (item.isFill && !samePoint(pen, start)) edgeTo(start);
                format::StyleChangeRecord move;
                move.moveTo = format::Point{twip(c.to.x), twip(c.to.y)};
                records.push_back(move);
                pen = start = c.to;
                break;
            }
            case DrawingCommand::Kind::Line: edgeTo(c.to); break;
            case DrawingCommand::Kind::Curve:
                records.push_back(format::CurvedEdgeRecord{
                    twip(c.control.x) - twip(pen.x), twip(c.control.y) - twip(pen.y),
                    twip(c.to.x) - twip(c.control.x), twip(c.to.y) - twip(c.control.y)});
                pen = c.to;
                break;
            }
        }
        if (item.isFill && !samePoint(pen, start)) edgeTo(start);
    }
    return !records.empty() && recordsContain(records, {}, p);
}

} // namespace yx::player

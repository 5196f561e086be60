#include "engine/player/MovieClip.h"

#include <algorithm>

#include "engine/format/Strings.h"
#include "engine/player/Button.h"
#include "engine/player/EditText.h"
#include "engine/player/Runtime.h"
#include "engine/player/SoundControl.h"

namespace yx::player {

namespace {

bool isGraphic(DisplayType t) {
    return t == DisplayType::Shape || t == DisplayType::MorphShape ||
           t == DisplayType::StaticText || t == DisplayType::Bitmap;
}

bool isGraphicKind(CharacterKind k) {
    return k == CharacterKind::Shape || k == CharacterKind::MorphShape ||
           k == CharacterKind::StaticText || k == CharacterKind::Bitmap;
}

// Fields present in `src` overwrite those of `dst`.
void mergePlace(format::PlaceObject& dst, const format::PlaceObject& src) {
    if (src.characterId) dst.characterId = src.characterId;
    if (src.matrix) dst.matrix = src.matrix;
    if (src.colorTransform) dst.colorTransform = src.colorTransform;
    if (src.ratio) dst.ratio = src.ratio;
    if (src.name) dst.name = src.name;
    if (src.clipDepth) dst.clipDepth = src.clipDepth;
    if (src.filters) dst.filters = src.filters;
    if (src.blendMode) dst.blendMode = src.blendMode;
    if (src.bitmapCache) dst.bitmapCache = src.bitmapCache;
    if (src.visible) dst.visible = src.visible;
    if (src.backgroundColor) dst.backgroundColor = src.backgroundColor;
    if (src.clipActions) dst.clipActions = src.clipActions;
}

} // namespace

MovieClip::MovieClip(Runtime& rt, const Character* character, const TimelineDef* timeline)
    : DisplayObject(rt, DisplayType::MovieClip, character), timeline_(timeline) {}

MovieClip::~MovieClip() = default;

std::vector<DisplayObject*> MovieClip::children() const {
    std::vector<DisplayObject*> out;
    out.reserve(children_.size());
    for (const auto& [depth, child] : children_) out.push_back(child.get());
    return out;
}

DisplayObject* MovieClip::childAtDepth(int depth) const {
    auto it = children_.find(depth);
    return it == children_.end() ? nullptr : it->second.get();
}

DisplayObject* MovieClip::childByName(std::string_view name, bool caseSensitive) const {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (const auto& [depth, child] : children_) {
        const std::string& n = child->name();
        if (n.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i)
            same = caseSensitive ? n[i] == name[i] : lower(n[i]) == lower(name[i]);
        if (same) return child.get();
    }
    return nullptr;
}

int MovieClip::totalFrames() const { return timeline_ ? timeline_->totalFrames() : 1; }

int MovieClip::framesLoaded() const { return timeline_ ? timeline_->framesLoaded() : 1; }

void MovieClip::play() {
    playing_ = true;
    reachedEnd_ = false;
}

void MovieClip::stop() {
    if (playing_) streamSoundStop(*this);
    playing_ = false;
}

uint64_t MovieClip::timelineKey() const {
    return this == runtime().root() ? kRootTimeline : serial();
}

int MovieClip::frameForLabel(std::string_view label) const {
    return timeline_ ? timeline_->frameForLabel(label) : 0;
}

void MovieClip::gotoFrame(int frame, bool andPlay) {
    playing_ = andPlay;
    reachedEnd_ = false;
    frame = std::clamp(frame, 1, std::max(1, framesLoaded()));
    if (framesLoaded() < 1 || frame == current_) return;
    gotoInternal(frame);
}

bool MovieClip::gotoLabel(std::string_view label, bool andPlay) {
    int frame = frameForLabel(label);
    if (frame < 1) return false;
    gotoFrame(frame, andPlay);
    return true;
}

void MovieClip::nextFrame() {
    if (current_ < std::min(totalFrames(), framesLoaded())) gotoFrame(current_ + 1, false);
    else playing_ = false;
}

void MovieClip::prevFrame() {
    if (current_ > 1) gotoFrame(current_ - 1, false);
    else playing_ = false;
}

void MovieClip::runFrame() {
    if (!initialized_) {
        initialized_ = true;
        runtime().queueClipEvent(*this, format::ClipEvent::Load);
    } else {
        runtime().queueClipEvent(*this, format::ClipEvent::EnterFrame);
    }
    if (playing_) step();
}

void MovieClip::step() {
    int total = totalFrames();
    if (current_ < total) {
        int next = current_ + 1;
        if (next > framesLoaded()) return; // not streamed in yet: wait for it
        current_ = next;
        runCommands(next);
        return;
    }
    if (total <= 1) return; // a one-frame timeline stays, its frame is not run again
    if (holdAtEnd_) {
        playing_ = false;
        reachedEnd_ = true;
        return;
    }
    gotoInternal(1);
}

void MovieClip::runCommands(int frame) {
    if (!timeline_) return;
    const auto& cmds = timeline_->commands(frame);
    for (size_t i = 0; i < cmds.size(); ++i) {
        const FrameCommand& cmd = cmds[i];
        if (auto* p = std::get_if<format::PlaceObject>(&cmd)) {
            DisplayObject* existing = childAtDepth(p->depth);
            if (p->move) {
                if (existing) moveFromTimeline(*existing, *p);
                else if (p->characterId) placeFromTimeline(*p, frame);
            } else {
                placeFromTimeline(*p, frame);
            }
        } else if (auto* r = std::get_if<format::RemoveObject>(&cmd)) {
            removeAtDepth(r->depth);
        } else if (auto* s = std::get_if<format::SoundStreamBlock>(&cmd)) {
            streamSoundBlock(*this, *s);
        } else {
            // Actions and sounds: the same as when a goto lands on the frame.
            runNonDisplayCommand(cmd);
        }
    }
}

void MovieClip::runNonDisplayCommand(const FrameCommand& cmd) {
    Runtime& rt = runtime();
    if (auto* a = std::get_if<format::DoAction>(&cmd)) {
        rt.queueActions(*this, a->actions, ActionOrigin::Frame);
    } else if (auto* ia = std::get_if<format::DoInitAction>(&cmd)) {
        if (rt.markInitActionsRun(ia->spriteId, movie_.get()))
            rt.queueActions(*this, ia->actions, ActionOrigin::Init);
    } else if (auto* s = std::get_if<format::StartSound>(&cmd)) {
        startSound(*this, *s);
    } else if (auto* abc = std::get_if<format::DoAbc>(&cmd)) {
        if (ScriptEngine* e = rt.script()) e->loadAbc(*this, *abc);
    } else if (auto* sc = std::get_if<format::SymbolClass>(&cmd)) {
        if (ScriptEngine* e = rt.script()) e->symbolClasses(*this, *sc);
    }
}

void MovieClip::runNonDisplayCommands(int frame) {
    if (!timeline_) return;
    for (const FrameCommand& cmd : timeline_->commands(frame)) {
        if (std::holds_alternative<format::PlaceObject>(cmd) ||
            std::holds_alternative<format::RemoveObject>(cmd) ||
            std::holds_alternative<format::SoundStreamBlock>(cmd))
            continue;
        runNonDisplayCommand(cmd);
    }
}

DisplayObject* MovieClip::placeFromTimeline(const format::PlaceObject& place, int frame) {
    Runtime& rt = runtime();
    if (!place.characterId) return nullptr;
    if (childAtDepth(place.depth)) {
        rt.warn("Failed to place object at depth " + std::to_string(place.depth) + ".");
        return nullptr;
    }
    if (tooDeep()) return nullptr;
    const Character* c = library().get(*place.characterId);
    if (!c) {
        rt.log("PlaceObject: no character " + std::to_string(*place.characterId));
        return nullptr;
    }
    auto obj = rt.instantiate(*c);
    if (!obj) return nullptr;
    auto imported = library().importedFrom(c);
    obj->movie_ = imported ? std::move(imported) : movie_;
    obj->applyPlace(place);
    obj->placedByTimeline_ = true;
    obj->placeFrame_ = frame;
    DisplayObject* raw = insertChild(std::move(obj), place.depth);
    rt.objectPlaced(*raw);
    return raw;
}

void MovieClip::moveFromTimeline(DisplayObject& obj, const format::PlaceObject& place) {
    if (place.characterId && *place.characterId != obj.characterId() && isGraphic(obj.type())) {
        // Replacing swaps the drawing of shapes and text in place; clips and buttons keep
        // their own character.
        const Character* c = library().get(*place.characterId);
        if (c && isGraphicKind(c->kind)) {
            obj.setCharacter(c);
            switch (c->kind) {
            case CharacterKind::Shape: obj.type_ = DisplayType::Shape; break;
            case CharacterKind::MorphShape: obj.type_ = DisplayType::MorphShape; break;
            case CharacterKind::StaticText: obj.type_ = DisplayType::StaticText; break;
            default: obj.type_ = DisplayType::Bitmap; break;
            }
        }
    }
    obj.applyPlace(place);
}

void MovieClip::removeAtDepth(int depth) {
    auto it = children_.find(depth);
    if (it == children_.end()) return;
    auto obj = std::move(it->second);
    children_.erase(it);
    changed();
    runtime().retire(std::move(obj));
}

bool MovieClip::tooDeep() {
    if (nesting() + 1 < kMaxNesting) return false;
    runtime().log("objects nest more than " + std::to_string(kMaxNesting) + " deep; not placed");
    return true;
}

DisplayObject* MovieClip::insertChild(std::unique_ptr<DisplayObject> child, int depth) {
    child->parent_ = this;
    child->depth_ = depth;
    if (!child->movie_) {
        auto imported = child->character_ ? library().importedFrom(child->character_) : nullptr;
        child->movie_ = imported ? std::move(imported) : movie_;
    }
    DisplayObject* raw = child.get();
    children_[depth] = std::move(child);
    changed();
    return raw;
}

// What the timeline says should stand at one depth of the goto's target frame.
struct MovieClip::Slot {
    uint16_t placeCharId = 0; // character of the placement
    int placeFrame = 0;
    int lastFrame = 0;        // frame of the last command that touched it
    size_t order = 0;         // position of that command among all replayed ones
    format::PlaceObject place;
    bool touched = false;
    DisplayObject* existing = nullptr; // kept object, or null: create one
};

void MovieClip::gotoInternal(int target) {
    const bool backward = target < current_;
    std::map<int, Slot> slots;
    if (!backward) {
        for (const auto& [depth, child] : children_) {
            if (!child->placedByTimeline_) continue;
            Slot s;
            s.placeCharId = child->characterId();
            s.placeFrame = child->placeFrame_;
            s.existing = child.get();
            slots[depth] = std::move(s);
        }
    }

    // Replay the display commands up to the target without creating anything.
    size_t order = 0;
    for (int f = backward ? 1 : current_ + 1; f <= target; ++f) {
        if (!timeline_) break;
        for (const FrameCommand& cmd : timeline_->commands(f)) {
            if (auto* p = std::get_if<format::PlaceObject>(&cmd)) {
                auto it = slots.find(p->depth);
                if (p->move && it != slots.end()) {
                    mergePlace(it->second.place, *p);
                    it->second.lastFrame = f;
                    it->second.order = order++;
                    it->second.touched = true;
                } else if (it == slots.end() && p->characterId) {
                    Slot s;
                    s.placeCharId = *p->characterId;
                    s.placeFrame = f;
                    s.lastFrame = f;
                    s.order = order++;
                    s.place = *p;
                    s.place.move = false;
                    s.touched = true;
                    slots[p->depth] = std::move(s);
                }
            } else if (auto* r = std::get_if<format::RemoveObject>(&cmd)) {
                slots.erase(r->depth);
            }
        }
    }
    current_ = target;

    // Keep the objects the target frame still has from the same placement; remove the rest.
    std::vector<int> doomed;
    for (const auto& [depth, child] : children_) {
        if (!child->placedByTimeline_) {
            // Going back rebuilds the timeline's depths: what a script put there (made there,
            // or swapped in) goes too. Script depths are the script's own.
            if (backward && depth < kScriptDepthBase) doomed.push_back(depth);
            continue;
        }
        auto it = slots.find(depth);
        bool keep = false;
        if (it != slots.end()) {
            Slot& s = it->second;
            if (s.existing == child.get()) {
                keep = true;
            } else if (backward && s.placeFrame == child->placeFrame_ &&
                       (isGraphic(child->type()) || s.placeCharId == child->characterId())) {
                s.existing = child.get();
                keep = true;
            }
        }
        if (!keep) doomed.push_back(depth);
    }
    for (int depth : doomed) removeAtDepth(depth);

    if (backward) {
        // A kept object goes back to the placement as the frame describes it.
        for (auto& [depth, s] : slots) {
            if (!s.existing) continue;
            if (!s.place.matrix) s.place.matrix = format::Matrix{};
            if (!s.place.colorTransform) s.place.colorTransform = format::CxForm{};
            if (!s.place.ratio) s.place.ratio = 0;
            if (!s.place.blendMode) s.place.blendMode = format::BlendMode::Normal;
            if (!s.place.filters) s.place.filters = std::vector<format::Filter>{};
            s.place.clipActions.reset(); // kept objects keep their events
            s.place.name.reset();
        }
    }

    std::vector<std::pair<int, Slot*>> ordered;
    for (auto& [depth, s] : slots)
        if (s.touched) ordered.emplace_back(depth, &s);
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.second->order < b.second->order; });

    auto apply = [&](int depth, Slot& s) {
        if (s.existing) {
            moveFromTimeline(*s.existing, s.place);
        } else if (!childAtDepth(depth)) {
            placeFromTimeline(s.place, s.placeFrame);
        }
    };
    // Objects from earlier frames first, then the target frame's own code, then what the
    // target frame itself places: the order a normal visit of the frame queues things in.
    for (auto& [depth, s] : ordered)
        if (s->lastFrame < target) apply(depth, *s);
    runNonDisplayCommands(target);
    for (auto& [depth, s] : ordered)
        if (s->lastFrame >= target) apply(depth, *s);
}

MovieClip* MovieClip::createEmptyClip(std::string name, int depth) {
    Runtime& rt = runtime();
    if (tooDeep()) return nullptr;
    removeAtDepth(depth);
    auto clip = std::make_unique<MovieClip>(rt, nullptr, nullptr);
    clip->setName(std::move(name));
    auto* raw = static_cast<MovieClip*>(insertChild(std::move(clip), depth));
    rt.objectPlaced(*raw);
    return raw;
}

DisplayObject* MovieClip::attachObject(std::unique_ptr<DisplayObject> obj, std::string name,
                                       int depth) {
    if (!obj || tooDeep()) return nullptr;
    removeAtDepth(depth);
    obj->setName(std::move(name));
    DisplayObject* raw = insertChild(std::move(obj), depth);
    runtime().objectPlaced(*raw);
    return raw;
}

DisplayObject* MovieClip::attachCharacter(const Character& character, std::string name, int depth) {
    Runtime& rt = runtime();
    if (tooDeep()) return nullptr;
    auto obj = rt.instantiate(character);
    if (!obj) return nullptr;
    removeAtDepth(depth);
    obj->setName(std::move(name));
    DisplayObject* raw = insertChild(std::move(obj), depth);
    rt.objectPlaced(*raw);
    return raw;
}

DisplayObject* MovieClip::duplicateChild(const DisplayObject& original, std::string name, int depth) {
    Runtime& rt = runtime();
    if (original.parent() != this || tooDeep()) return nullptr;
    std::unique_ptr<DisplayObject> copy;
    if (const EditText* field = original.asEditText()) copy = field->duplicateObject();
    else if (original.character()) copy = rt.instantiate(*original.character());
    else if (original.asMovieClip()) copy = std::make_unique<MovieClip>(rt, nullptr, nullptr);
    if (!copy) return nullptr;
    copy->matrix_ = original.matrix_;
    copy->xScale_ = original.xScale_;
    copy->yScale_ = original.yScale_;
    copy->rotation_ = original.rotation_;
    copy->skew_ = original.skew_;
    copy->cxform_ = original.cxform_;
    copy->ratio_ = original.ratio_;
    copy->clipDepth_ = original.clipDepth_;
    copy->blend_ = original.blend_;
    copy->filters_ = original.filters_;
    copy->visible_ = original.visible_;
    copy->clipActions_ = original.clipActions_;
    copy->scriptTransformed_ = original.scriptTransformed_;
    copy->setName(std::move(name));
    // A duplicate starts with what the original has drawn.
    if (const MovieClip* from = original.asMovieClip(); from && from->drawing_)
        if (MovieClip* to = copy->asMovieClip()) {
            to->drawing_ = std::make_unique<Drawing>(*from->drawing_);
            to->drawing_->watchBitmaps([to] { to->changed(); });
        }
    if (&original == childAtDepth(depth)) return nullptr;
    removeAtDepth(depth);
    DisplayObject* raw = insertChild(std::move(copy), depth);
    rt.objectPlaced(*raw);
    return raw;
}

bool MovieClip::swapChildDepth(DisplayObject& child, int depth) {
    if (child.parent() != this) return false;
    int from = child.depth();
    if (from == depth) return true;
    auto mine = std::move(children_[from]);
    children_.erase(from);
    auto it = children_.find(depth);
    if (it != children_.end()) {
        auto other = std::move(it->second);
        children_.erase(it);
        other->depth_ = from;
        other->placedByTimeline_ = false;
        children_[from] = std::move(other);
    }
    mine->depth_ = depth;
    mine->placedByTimeline_ = false; // the timeline no longer manages a swapped object
    children_[depth] = std::move(mine);
    changed();
    return true;
}

bool MovieClip::removeChild(DisplayObject& child) {
    if (child.parent() != this) return false;
    auto it = children_.find(child.depth());
    if (it == children_.end() || it->second.get() != &child) return false;
    removeAtDepth(child.depth());
    return true;
}

std::unique_ptr<DisplayObject> MovieClip::takeChild(DisplayObject& child) {
    auto it = children_.find(child.depth());
    if (child.parent() != this || it == children_.end() || it->second.get() != &child) return nullptr;
    auto out = std::move(it->second);
    children_.erase(it);
    out->parent_ = nullptr;
    changed();
    return out;
}

bool MovieClip::adoptChild(std::unique_ptr<DisplayObject>& child, int depth) {
    if (!child || children_.count(depth) || tooDeep()) return false;
    child->removed_ = false;
    child->placedByTimeline_ = false;
    insertChild(std::move(child), depth);
    return true;
}

int MovieClip::nextHighestDepth() const {
    if (children_.empty()) return kScriptDepthBase;
    return std::max(kScriptDepthBase, children_.rbegin()->first + 1);
}

Drawing& MovieClip::editDrawing() {
    if (!drawing_) {
        drawing_ = std::make_unique<Drawing>();
        drawing_->watchBitmaps([this] { changed(); });
    }
    return *drawing_;
}

Bounds MovieClip::localBounds() const {
    Bounds b;
    if (drawing_) b.add(drawing_->bounds());
    for (const auto& [depth, child] : children_) b.add(child->matrix().apply(child->localBounds()));
    return b;
}

bool MovieClip::hitTest(Point2 stageTwips, bool shapeFlag) const {
    if (!shapeFlag) return DisplayObject::hitTest(stageTwips, false);
    if (drawing_ && !drawing_->empty()) {
        bool ok = false;
        const Matrix inv = concatenatedMatrix().inverted(&ok);
        if (ok && drawing_->contains(inv.apply(stageTwips))) return true;
    }
    for (const auto& [depth, child] : children_)
        if (child->hitTest(stageTwips, true)) return true;
    return false;
}

} // namespace yx::player

namespace yx::player {

MovieClip* MovieClip::replaceChildWithMovie(DisplayObject& child, std::shared_ptr<Movie> movie,
                                            const TimelineDef* timeline) {
    auto it = children_.find(child.depth());
    if (it == children_.end() || it->second.get() != &child) return nullptr;
    auto clip = std::make_unique<MovieClip>(runtime(), child.character_, timeline);
    MovieClip& c = *clip;
    c.movie_ = std::move(movie);
    c.name_ = child.name_;
    c.matrix_ = child.matrix_;
    c.xScale_ = child.xScale_;
    c.yScale_ = child.yScale_;
    c.rotation_ = child.rotation_;
    c.skew_ = child.skew_;
    c.cxform_ = child.cxform_;
    c.visible_ = child.visible_;
    c.clipDepth_ = child.clipDepth_;
    c.blend_ = child.blend_;
    c.filters_ = child.filters_;
    c.clipActions_ = child.clipActions_;
    c.scriptTransformed_ = child.scriptTransformed_;
    c.placedByTimeline_ = child.placedByTimeline_;
    c.placeFrame_ = child.placeFrame_;
    c.lockRoot_ = child.lockRoot_;
    c.depth_ = child.depth_;
    auto old = std::move(it->second);
    children_.erase(it);
    runtime().retire(std::move(old));
    c.parent_ = this;
    children_[c.depth_] = std::move(clip);
    changed();
    if (ScriptEngine* s = runtime().script()) s->objectCreated(c);
    return &c;
}

std::unique_ptr<MovieClip> MovieClip::makeLevelRoot(Runtime& rt, int level,
                                                    std::shared_ptr<Movie> movie,
                                                    const TimelineDef* timeline) {
    auto clip = std::make_unique<MovieClip>(rt, nullptr, timeline);
    clip->movie_ = std::move(movie);
    clip->depth_ = level;
    return clip;
}

} // namespace yx::player

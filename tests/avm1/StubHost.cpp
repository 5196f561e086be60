#include "StubHost.h"

#include "engine/avm1/Convert.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace yx::avm1::testing {

StubClip::StubClip(StubHost& host, StubClip* parent, std::string name, int depth, DisplayKind kind)
    : kind_(kind), host_(host), parent_(parent), name_(std::move(name)), depth_(depth) {
    // Every clip starts with these values, whatever its kind; properties not set here keep a
    // default-constructed Value.
    props_[int(PropIndex::X)] = 0.0;
    props_[int(PropIndex::Y)] = 0.0;
    props_[int(PropIndex::XScale)] = 100.0;
    props_[int(PropIndex::YScale)] = 100.0;
    props_[int(PropIndex::Alpha)] = 100.0;
    props_[int(PropIndex::Visible)] = true;
    props_[int(PropIndex::Width)] = 0.0;
    props_[int(PropIndex::Height)] = 0.0;
    props_[int(PropIndex::Rotation)] = 0.0;
    props_[int(PropIndex::Url)] = "file:///test.swf";
    props_[int(PropIndex::HighQuality)] = 1.0;
    props_[int(PropIndex::FocusRect)] = true;
    props_[int(PropIndex::SoundBufTime)] = 5.0;
    props_[int(PropIndex::Quality)] = "HIGH";
    props_[int(PropIndex::XMouse)] = 0.0;
    props_[int(PropIndex::YMouse)] = 0.0;
}

DisplayObject* StubClip::childByName(std::string_view name, bool caseSensitive) const {
    for (auto& c : children_)
        if (caseSensitive ? c->name_ == name : equalsFolded(c->name_, name)) return c.get();
    return nullptr;
}

std::vector<DisplayObject*> StubClip::children() const {
    std::vector<DisplayObject*> out;
    for (auto& c : children_) out.push_back(c.get());
    return out;
}

DisplayObject* StubClip::childAtDepth(int depth) const {
    for (auto& c : children_)
        if (c->depth_ == depth) return c.get();
    return nullptr;
}

Value StubClip::property(PropIndex p) const { return props_[int(p)]; }

// Visible is coerced to bool and Quality to string; all others are coerced to number, and a NaN
// result is ignored, so setting _x to "abc" leaves _x at its old value.
void StubClip::setProperty(PropIndex p, const Value& v) {
    Vm& vm = host_.vm();
    switch (p) {
    case PropIndex::Visible:
        props_[int(p)] = vm.toBool(v);
        break;
    case PropIndex::Quality:
        props_[int(p)] = vm.toString(v);
        break;
    default: {
        double d = vm.toNumber(v);
        if (!std::isnan(d)) props_[int(p)] = d;
    }
    }
}

void StubClip::removeChild(size_t index) {
    // The host is told first because erase destroys the child and its subtree, while clipRemoved
    // still needs those pointers to recurse and purge the queue.
    host_.clipRemoved(children_[index].get());
    children_.erase(children_.begin() + static_cast<long>(index));
}

void StubClip::removeTimelineChildren() {
    // Walks backwards so each erase shifts only indices already visited.
    for (size_t i = children_.size(); i-- > 0;)
        if (children_[i]->placedByTimeline) removeChild(i);
}

void StubClip::applyCommands(int frame) {
    // Out-of-range frames are ignored; a remove takes only the first child at that depth, and a
    // move only renames.
    if (frame < 1 || frame > static_cast<int>(timeline->frames.size())) return;
    for (const auto& c : timeline->frames[frame - 1].commands) {
        if (c.remove) {
            for (size_t i = 0; i < children_.size(); ++i)
                if (children_[i]->depth_ == c.depth) {
                    removeChild(i);
                    break;
                }
            continue;
        }
        if (c.move) {
            if (!c.name.empty())
                if (auto* k = static_cast<StubClip*>(childAtDepth(c.depth))) k->name_ = c.name;
            continue;
        }
        auto it = host_.library.find(c.characterId);
        // An unknown characterId still places a child, as a Shape; unnamed placements get a
        // host-wide counter, so the first becomes "instance1".
        DisplayKind kind = it == host_.library.end() ? DisplayKind::Shape : it->second.kind;
        std::string name = c.name;
        if (name.empty()) name = "instance" + std::to_string(++host_.instanceCounter);
        StubClip* k = addChild(name, c.depth, kind);
        k->placedByTimeline = true;
        int nesting = 0;
        // Counts this clip and its ancestors, so a child of the root sees 1.
        for (StubClip* p = this; p; p = p->parent_) ++nesting;
        // A sprite may place itself; stop the recursion like a real player's limits.
        if (it != host_.library.end() && it->second.timeline && nesting < 64) {
            k->timeline = it->second.timeline;
            k->enterFrame(1);
        }
    }
}

void StubClip::enterFrame(int frame) {
    // current_ is set even when the frame has no content, so currentFrame reports the jump.
    current_ = frame;
    // The frame's scripts run before those of children it places.
    for (auto& code : frameActions(frame)) host_.queue(this, code);
    applyCommands(frame);
}

void StubClip::gotoFrame(int frame, bool play) {
    // Going backwards clears timeline-placed children and replays frames 1 to frame-1; going
    // forwards replays only the frames in between. Either way, only the target frame's scripts are
    // queued. From 5 to 2: clear, apply frame 1, enter 2. From 2 to 5: apply 3 and 4, enter 5.
    frame = std::clamp(frame, 1, totalFrames());
    playing_ = play;
    if (frame == current_) return;
    if (frame < current_) {
        removeTimelineChildren();
        for (int f = 1; f < frame; ++f) applyCommands(f);
    } else {
        for (int f = current_ + 1; f < frame; ++f) applyCommands(f);
    }
    enterFrame(frame);
}

// Labels match case-insensitively; 0 means not found, since frames start at 1.
int StubClip::frameForLabel(std::string_view label) const {
    for (auto& [name, frame] : timeline->labels)
        if (equalsFolded(name, label)) return frame;
    return 0;
}

bool StubClip::gotoLabel(std::string_view label, bool play) {
    int f = frameForLabel(label);
    if (f <= 0) return false;
    gotoFrame(f, play);
    return true;
}

std::vector<std::shared_ptr<const Code>> StubClip::frameActions(int frame) const {
    if (frame < 1 || frame > static_cast<int>(timeline->frames.size())) return {};
    return timeline->frames[frame - 1].actions;
}

void StubClip::advance() {
    // A snapshot is taken first, so children placed by this frame (already at frame 1) are not
    // advanced again this tick.
    std::vector<StubClip*> kids;
    for (auto& c : children_) kids.push_back(c.get());
    // One-frame timelines never move; at the last frame playback wraps to 1 after clearing
    // timeline children.
    if (playing_ && timeline->frames.size() > 1) {
        if (current_ >= totalFrames()) {
            removeTimelineChildren();
            enterFrame(1);
        } else {
            enterFrame(current_ + 1);
        }
    }
    for (StubClip* k : kids) {
        bool alive = false;
        // Skips children that were removed by commands run during this tick.
        for (auto& c : children_) alive |= c.get() == k;
        if (alive) k->advance();
    }
}

StubClip* StubClip::addChild(std::string name, int depth, DisplayKind kind) {
    // Any child already at the depth is replaced, with full removal notification; the new child
    // takes its parent's version.
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->depth_ == depth) {
            removeChild(i);
            break;
        }
    auto c = std::make_unique<StubClip>(host_, this, std::move(name), depth, kind);
    c->version = version;
    StubClip* raw = c.get();
    children_.push_back(std::move(c));
    std::stable_sort(children_.begin(), children_.end(),
                     [](auto& a, auto& b) { return a->depth_ < b->depth_; });
    return raw;
}

DisplayObject* StubClip::createEmptyChild(std::string_view name, int depth) {
    return addChild(std::string(name), depth);
}

DisplayObject* StubClip::duplicate(std::string_view newName, int depth) {
    if (!parent_) return nullptr;
    // The copy shares the timeline and restarts at frame 1, but its properties start from the
    // defaults. The root cannot be duplicated.
    StubClip* c = parent_->addChild(std::string(newName), depth, kind_);
    c->timeline = timeline;
    c->enterFrame(1);
    return c;
}

DisplayObject* StubClip::attachSymbol(std::string_view exportName, std::string_view newName,
                                      int depth) {
    // The export name maps to a character id and then to the library; if either lookup fails,
    // nothing is attached. A character without a timeline gets an empty one.
    auto e = host_.exports.find(std::string(exportName));
    if (e == host_.exports.end()) return nullptr;
    auto it = host_.library.find(e->second);
    if (it == host_.library.end()) return nullptr;
    StubClip* c = addChild(std::string(newName), depth, it->second.kind);
    if (it->second.timeline) {
        c->timeline = it->second.timeline;
        c->enterFrame(1);
    }
    return c;
}

bool StubClip::removeSelf() {
    if (!parent_) return false;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) {
            // Returns right away because this object no longer exists.
            parent_->removeChild(i); // deletes this
            return true;
        }
    return false;
}

bool StubClip::swapDepths(int depth) {
    if (!parent_) return false;
    // A sibling at the target depth takes this clip's old depth; if no sibling is there, the clip
    // simply moves.
    for (auto& c : parent_->children_)
        if (c->depth_ == depth && c.get() != this) c->depth_ = depth_;
    depth_ = depth;
    std::stable_sort(parent_->children_.begin(), parent_->children_.end(),
                     [](auto& a, auto& b) { return a->depth_ < b->depth_; });
    return true;
}

int StubClip::nextHighestDepth() const {
    int d = 0;
    // The result is one above the highest child depth but never below 0: children at -5 and 3 give
    // 4, while only -5 gives 0.
    for (auto& c : children_) d = std::max(d, c->depth_ + 1);
    return d;
}

// ---- host ----

StubHost::StubHost(int swfVersion) {
    vm_ = std::make_unique<Vm>(*this, swfVersion);
    // The root sits at depth -16384 and is level 0.
    root_ = std::make_unique<StubClip>(*this, nullptr, "", -16384);
    root_->levelNumber = 0;
    root_->version = swfVersion;
}

StubHost::~StubHost() {
    // The VM goes first so no script object outlives its display object's owner.
    vm_.reset();
}

void StubHost::clipRemoved(StubClip* clip) {
    // Depth-first, so descendants are reported before the clip itself.
    for (DisplayObject* c : clip->children()) clipRemoved(static_cast<StubClip*>(c));
    vm_->displayObjectDestroyed(clip);
    std::erase_if(pending_, [&](auto& p) { return p.first == clip; });
}

void StubHost::queue(StubClip* clip, std::shared_ptr<const Code> code) {
    pending_.emplace_back(clip, std::move(code));
}

void StubHost::runPending() {
    size_t guard = 0;
    // Scripts queued while running are drained in the same call; the guard caps a call at 100000
    // scripts, and fsCommand "quit" stops it.
    while (!pending_.empty() && guard++ < 100000 && !quit) {
        // Copied out before erase, because the script may queue more or remove clips.
        auto [clip, code] = pending_.front();
        pending_.erase(pending_.begin());
        vm_->runScript(code, clip);
    }
}

void StubHost::trace(std::string_view line) {
    output.append(line);
    output.push_back('\n');
}

double StubHost::nowUtcMs() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double StubHost::localOffsetMinutes(double utcMs) {
    std::time_t t = static_cast<std::time_t>(std::floor(utcMs / 1000.0));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    // tm_gmtoff is in seconds east of UTC; if the conversion fails, the offset is 0.
    return static_cast<double>(tm.tm_gmtoff) / 60.0;
}

uint32_t StubHost::random(uint32_t n) {
    // Xorshift step; the state advances even when n is 0, which returns 0.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 7;
    seed_ ^= seed_ << 17;
    return n ? static_cast<uint32_t>(seed_ % n) : 0;
}

void StubHost::scriptAborted(std::string_view reason) {
    aborts.emplace_back(reason);
    // Reasons are always recorded; they are printed to stderr only when the variable is set.
    if (std::getenv("YX_AVM1_DEBUG")) std::fprintf(stderr, "aborted: %.*s\n", int(reason.size()), reason.data());
}

void StubHost::fsCommand(std::string_view command, std::string_view) {
    // Only "quit" is acted on, matched case-insensitively.
    if (equalsFolded(command, "quit")) quit = true;
}

} // namespace yx::avm1::testing

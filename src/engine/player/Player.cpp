#include "engine/player/Player.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <optional>

#include "engine/player/Backends.h"
#include "engine/player/Button.h"
#include "engine/player/Character.h"
#include "engine/player/FrameClock.h"
#include "engine/player/Input.h"
#include "engine/player/LoadService.h"
#include "engine/player/Movie.h"
#include "engine/player/MovieClip.h"
#include "engine/player/MovieLoader.h"
#include "engine/player/Runtime.h"
#include "engine/player/ScriptEngine.h"
#include "engine/player/SoundControl.h"

namespace yx::player {

struct Player::Impl {
    explicit Impl(Player& self)
        : self(self), rt(self, backends), loader(rt), input(rt),
          loads(std::make_unique<LoadService>(self)) {}
    ~Impl() {
        loads.reset(); // its listeners call into the script engine
        // Tell the script engine about every object before anything is freed.
        for (auto& [n, level] : levels) rt.retire(std::move(level));
        levels.clear();
        if (root) {
            auto doomed = std::move(root);
            rt.setRoot(nullptr);
            rt.retire(std::move(doomed));
        }
        rt.clearQueue();
        rt.destroyRetired();
        rt.setScript(nullptr);
        script.reset();
    }

    void ensureRoot();
    void runFrame();

    Player& self;
    Backends backends;
    Runtime rt;
    MovieLoader loader;
    Input input;
    std::unique_ptr<MovieClip> root;
    std::unique_ptr<ScriptEngine> script;
    ScriptEngineFactory scriptFactory;
    FrameClock clock;
    bool holdAtEnd = true;
    bool yieldWhenLate = false;
    bool playRequested = true; // before the root exists
    double timerMs = 0;
    Quality quality = Quality::High;
    std::string url;
    mutable std::unique_ptr<CharacterCache> drawCache;
    std::map<int, std::unique_ptr<MovieClip>> levels; // loading: levels 1 and up
    std::unique_ptr<LoadService> loads;
};

void Player::Impl::ensureRoot() {
    if (root || !(loader.state() == LoadState::FirstFrame || loader.state() == LoadState::Complete))
        return;
    root = std::make_unique<MovieClip>(rt, nullptr, loader.rootTimeline());
    root->setHoldAtEnd(holdAtEnd);
    if (!playRequested) root->stop();
    rt.setRoot(root.get());
    backends.audio().setFrameRate(loader.stage().frameRate > 0 ? loader.stage().frameRate : 60);
    if (!script && scriptFactory) {
        script = scriptFactory(self);
        rt.setScript(script.get());
    }
    if (script) {
        script->attach(self);
        script->objectCreated(*root);
    }
}

namespace {

void collectClips(DisplayObject& obj, std::vector<MovieClip*>& out) {
    if (auto* clip = obj.asMovieClip()) {
        out.push_back(clip);
        for (const auto& [depth, child] : clip->childMap()) collectClips(*child, out);
    } else if (auto* button = obj.asButton()) {
        for (const auto& [depth, child] : button->stateChildren()) collectClips(*child, out);
    }
}

} // namespace

// Every clip runs its frame, newest first (the order Flash Player keeps its clips in for
// ActionScript 1/2 movies), so children created later act before their parents; then the
// code all of that queued runs.
void Player::Impl::runFrame() {
    std::vector<MovieClip*> clips;
    collectClips(*root, clips);
    for (auto& [n, level] : levels) collectClips(*level, clips);
    std::sort(clips.begin(), clips.end(),
              [](const MovieClip* a, const MovieClip* b) { return a->serial() > b->serial(); });
    bool wasPlaying = root->isPlaying();
    if (script) script->frameStarting();
    for (MovieClip* clip : clips)
        if (!clip->removed()) clip->runFrame();
    rt.runQueue();
    if (script) script->frameEnded();
    loads->afterFrame();
    rt.runQueue();
    rt.destroyRetired();
    if (wasPlaying && !root->isPlaying()) streamSoundStop(*root);
}

Player::Player() : d(std::make_unique<Impl>(*this)) {}
Player::~Player() = default;

void Player::appendBytes(std::span<const uint8_t> bytes) {
    d->loader.feed(bytes);
    if (d->loader.state() != LoadState::Empty) d->clock.setFrameRate(d->loader.stage().frameRate);
}

void Player::finishLoading() {
    d->loader.finish();
    if (d->loader.state() != LoadState::Failed) d->clock.setFrameRate(d->loader.stage().frameRate);
}

void Player::load(std::vector<uint8_t> wholeFile) {
    appendBytes(wholeFile);
    finishLoading();
}

LoadState Player::loadState() const { return d->loader.state(); }
const std::string& Player::errorMessage() const { return d->loader.error(); }
const StageInfo& Player::stage() const {
    // A movie loaded into level 0 brings its own stage.
    if (const Movie* m = d->root ? d->root->movie() : nullptr;
        m && !m->isImage && m->loader.state() != LoadState::Empty && m->loader.state() != LoadState::Failed)
        return m->loader.stage();
    return d->loader.stage();
}

int Player::currentFrame() const {
    return d->root ? std::max(0, d->root->currentFrame() - 1) : 0;
}

int Player::frameCount() const {
    const TimelineDef* t = d->loader.rootTimeline();
    return t ? t->totalFrames() : d->loader.stage().frameCount;
}

bool Player::isPlaying() const { return d->root ? d->root->isPlaying() : d->playRequested; }
bool Player::reachedEnd() const { return d->root && d->root->reachedEnd(); }

void Player::play() {
    d->playRequested = true;
    if (!d->root) return;
    if (d->root->reachedEnd()) {
        // Playing an ended movie starts it over.
        d->root->gotoFrame(1, true);
        runQueuedScripts();
    } else {
        d->root->play();
    }
}

void Player::stop() {
    d->playRequested = false;
    if (!d->root) return;
    d->root->stop();
    streamSoundStop(*d->root);
}

void Player::gotoFrame(int frame) {
    d->playRequested = false;
    d->ensureRoot();
    if (!d->root) return;
    frame = std::clamp(frame, 0, std::max(0, frameCount() - 1));
    d->root->gotoFrame(frame + 1, false);
    streamSoundStop(*d->root);
    runQueuedScripts();
}

void Player::rewind() { gotoFrame(0); }

void Player::advanceFrame() {
    if (d->rt.halted()) return;
    d->ensureRoot();
    if (!d->root) return;
    d->runFrame();
    // Loads asked for during the frame are served after it; what they bring runs from the
    // next frame on.
    d->loads->serve();
}

void Player::advanceTime(double elapsedMs) {
    if (elapsedMs > 0 && std::isfinite(elapsedMs)) d->timerMs += elapsedMs;
    if (d->script && !d->rt.halted()) {
        d->script->advanceTime(d->timerMs);
        runQueuedScripts();
    }
}

double Player::timerMs() const { return d->timerMs; }

int Player::tick(double elapsedMs) {
    if (d->rt.halted()) return 0;
    int due = d->clock.advance(elapsedMs);
    if (elapsedMs > 0 && std::isfinite(elapsedMs)) d->timerMs += elapsedMs;
    // With an owner's event loop to serve, frames that fell due run back to back only while
    // they are quick: once this tick has worked longer than one frame interval the rest are
    // dropped, so a slow movie leaves the loop a turn (repaint, input) between frames.
    const bool yield = d->yieldWhenLate;
    const double started = yield ? d->backends.monotonicMs() : 0;
    const double budgetMs = d->clock.intervalMs();
    auto overBudget = [&] { return yield && d->backends.monotonicMs() - started > budgetMs; };
    int ran = 0;
    for (; ran < due && !d->rt.halted(); ++ran) {
        if (ran > 0 && overBudget()) break;
        advanceFrame();
    }
    due = ran;
    // A root stream sound leads the picture: when the sound device has moved more than a
    // frame ahead of the timeline, run frames (undrawn) until the picture catches up.
    constexpr int kMaxCatchUp = 8;
    for (int extra = 0; d->root && d->root->isPlaying() && extra < kMaxCatchUp; ++extra) {
        if (d->rt.halted() || overBudget()) break;
        std::optional<double> heard = d->backends.audio().streamFrame(kRootTimeline);
        if (!heard || *heard - (d->root->currentFrame() - 1) <= 1.0) break;
        advanceFrame();
        ++due;
    }
    if (d->script && !d->rt.halted()) {
        d->script->advanceTime(d->timerMs);
        runQueuedScripts();
    }
    return due;
}

double Player::frameIntervalMs() const { return d->clock.intervalMs(); }

// A stopped movie takes no more input: its handlers would run scripts.
void Player::mouseMove(double x, double y) {
    if (!d->rt.halted()) d->input.mouseMove({x * 20, y * 20});
}
void Player::mouseDown(double x, double y) {
    if (!d->rt.halted()) d->input.mouseDown({x * 20, y * 20});
}
void Player::mouseUp(double x, double y) {
    if (!d->rt.halted()) d->input.mouseUp({x * 20, y * 20});
}
void Player::keyDown(int code, char32_t ch) {
    if (!d->rt.halted()) d->input.keyDown(code, ch);
}
void Player::keyUp(int code, char32_t ch) {
    if (!d->rt.halted()) d->input.keyUp(code, ch);
}

void Player::setYieldWhenLate(bool yield) { d->yieldWhenLate = yield; }

bool Player::halted() const { return d->rt.halted(); }
const std::string& Player::haltReason() const { return d->rt.haltReason(); }
MemoryBudget& Player::memory() { return d->rt.memory(); }
const DisplayObject* Player::mouseTarget() const { return d->input.hover(); }
double Player::mouseX() const { return d->input.mouse().x / 20; }
double Player::mouseY() const { return d->input.mouse().y / 20; }
void Player::startDrag(DisplayObject& object, bool lockCenter, const Bounds* constraint) {
    d->input.startDrag(object, lockCenter, constraint);
}
void Player::stopDrag() { d->input.stopDrag(); }
DisplayObject* Player::draggedObject() const { return d->input.dragged(); }
const MovieClip* Player::dropTarget(const DisplayObject* dragged) const {
    return d->input.dropTarget(dragged);
}
const std::string& Player::url() const { return d->url; }
void Player::setUrl(std::string url) { d->url = std::move(url); }

Backends& Player::backends() { return d->backends; }

void Player::setHoldAtEnd(bool hold) {
    d->holdAtEnd = hold;
    if (d->root) d->root->setHoldAtEnd(hold);
}

void Player::setScriptEngine(std::unique_ptr<ScriptEngine> engine) {
    d->loads->dropListeners(); // they belong to the engine going away
    d->script = std::move(engine);
    d->rt.setScript(d->script.get());
    if (d->script && d->root) {
        d->script->attach(*this);
        d->script->objectCreated(*d->root);
    }
}

void Player::setScriptEngineFactory(ScriptEngineFactory factory) { d->scriptFactory = std::move(factory); }

ScriptEngine* Player::scriptEngine() const { return d->script.get(); }

void Player::queueActions(DisplayObject& target, std::span<const uint8_t> code, ActionOrigin origin) {
    d->rt.queueActions(target, code, origin);
}

void Player::queueHandler(DisplayObject& target, std::string name) {
    d->rt.queueHandler(target, std::move(name));
}

void Player::runQueuedScripts() {
    d->rt.runQueue();
    d->rt.destroyRetired();
}

MovieClip* Player::root() { return d->root.get(); }
const MovieClip* Player::root() const { return d->root.get(); }
const Library& Player::library() const { return d->rt.library(); }

CharacterCache* Player::drawCache() const { return d->drawCache.get(); }
void Player::setDrawCache(std::unique_ptr<CharacterCache> cache) const { d->drawCache = std::move(cache); }

Quality Player::quality() const { return d->quality; }
void Player::setQuality(Quality q) { d->quality = q; }

// ---- loading: levels ----

MovieClip* Player::level(int n) const {
    if (n == 0) return d->root.get();
    auto it = d->levels.find(n);
    return it == d->levels.end() ? nullptr : it->second.get();
}

std::vector<MovieClip*> Player::levels() const {
    std::vector<MovieClip*> out;
    if (d->root) out.push_back(d->root.get());
    for (auto& [n, level] : d->levels) out.push_back(level.get());
    return out;
}

void Player::setLevel(int n, std::unique_ptr<MovieClip> clip) {
    if (n < 0) return;
    if (n == 0) {
        if (!clip) return; // the first level always holds a movie
        clip->setHoldAtEnd(d->holdAtEnd);
        // Loading into level 0 replaces everything: the other levels go too.
        for (auto& [k, level] : d->levels) d->rt.retire(std::move(level));
        d->levels.clear();
        if (d->root) d->rt.retire(std::move(d->root));
        d->root = std::move(clip);
        d->rt.setRoot(d->root.get());
        if (d->script) d->script->objectCreated(*d->root);
        return;
    }
    if (auto it = d->levels.find(n); it != d->levels.end()) {
        d->rt.retire(std::move(it->second));
        d->levels.erase(it);
    }
    if (!clip) return;
    MovieClip& raw = *clip;
    d->levels[n] = std::move(clip);
    if (d->script) d->script->objectCreated(raw);
}

LoadService& Player::loadService() { return *d->loads; }
Runtime& Player::runtime() { return d->rt; }
size_t Player::bytesTotal() const {
    return d->loader.state() == LoadState::Empty ? 0 : d->loader.header().fileLength;
}

DisplayObject* Player::findByPath(std::string_view path) const {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    };
    size_t dot = path.find('.');
    std::string head = lower(path.substr(0, dot));
    if (head.rfind("_level", 0) != 0 || head.size() == 6) return nullptr;
    int n = 0;
    for (char c : head.substr(6)) {
        if (c < '0' || c > '9' || n > 100000) return nullptr;
        n = n * 10 + (c - '0');
    }
    DisplayObject* obj = level(n);
    while (obj && dot != std::string_view::npos) {
        size_t next = path.find('.', dot + 1);
        std::string_view name = path.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1);
        MovieClip* clip = obj->asMovieClip();
        obj = clip ? clip->childByName(name, false) : nullptr;
        dot = next;
    }
    return obj;
}

} // namespace yx::player

#include "engine/player/Runtime.h"

#include "engine/player/Button.h"
#include "engine/player/DisplayObject.h"
#include "engine/player/EditText.h"
#include "engine/player/MovieClip.h"
#include "engine/player/SoundControl.h"
#include "engine/player/Video.h"

namespace yx::player {

namespace {

template <class F> void forEachChild(DisplayObject& obj, F&& f) {
    if (auto* clip = obj.asMovieClip()) {
        for (const auto& [depth, child] : clip->childMap()) f(*child);
    } else if (auto* button = obj.asButton()) {
        for (const auto& [depth, child] : button->stateChildren()) f(*child);
    }
}

const char* handlerFor(uint32_t event) {
    namespace E = format::ClipEvent;
    switch (event) {
    case E::Load: return "onLoad";
    case E::EnterFrame: return "onEnterFrame";
    case E::Unload: return "onUnload";
    case E::MouseDown: return "onMouseDown";
    case E::MouseUp: return "onMouseUp";
    case E::MouseMove: return "onMouseMove";
    case E::KeyDown: return "onKeyDown";
    case E::KeyUp: return "onKeyUp";
    case E::Data: return "onData";
    default: return nullptr;
    }
}

} // namespace

Runtime::Runtime(Player& player, Backends& backends) : player_(player), backends_(backends) {}
Runtime::~Runtime() = default;

void Runtime::queueActions(DisplayObject& target, std::span<const uint8_t> code,
                           ActionOrigin origin, Priority priority, bool evenIfRemoved) {
    if (!script_ || code.empty() || halted()) return;
    if (origin == ActionOrigin::Init) priority = Priority::Init;
    Job job{&target, code, {}, origin, evenIfRemoved};
    (priority == Priority::Init ? init_ : priority == Priority::Construct ? construct_ : normal_)
        .push_back(std::move(job));
}

void Runtime::queueHandler(DisplayObject& target, std::string name, Priority priority,
                           bool evenIfRemoved) {
    if (!script_ || halted()) return;
    Job job{&target, {}, std::move(name), ActionOrigin::ClipEvent, evenIfRemoved};
    (priority == Priority::Init ? init_ : priority == Priority::Construct ? construct_ : normal_)
        .push_back(std::move(job));
}

void Runtime::queueClipEvent(DisplayObject& target, uint32_t event) {
    if (!script_) return;
    namespace E = format::ClipEvent;
    Priority priority = event == E::Initialize  ? Priority::Init
                        : event == E::Construct ? Priority::Construct
                                                : Priority::Normal;
    bool evenIfRemoved = event == E::Unload;
    // The player asks the placement's summary of events first: a handler whose event the
    // summary leaves out never runs.
    const auto& actions = target.clipActions();
    for (const auto& rec : actions.records)
        if ((rec.events & event) && (actions.allEvents & event))
            queueActions(target, rec.actions, ActionOrigin::ClipEvent, priority, evenIfRemoved);
    if (const char* method = handlerFor(event))
        if (target.type() == DisplayType::MovieClip)
            queueHandler(target, method, priority, evenIfRemoved);
}

void Runtime::runQueue() {
    if (running_) return; // the outer call keeps going until everything queued has run
    running_ = true;
    for (;;) {
        std::deque<Job>* q = !init_.empty()        ? &init_
                             : !construct_.empty() ? &construct_
                             : !normal_.empty()    ? &normal_
                                                   : nullptr;
        if (!q) break;
        Job job = std::move(q->front());
        q->pop_front();
        runJob(job);
    }
    running_ = false;
}

void Runtime::clearQueue() {
    init_.clear();
    construct_.clear();
    normal_.clear();
}

void Runtime::runJob(const Job& job) {
    if (!script_ || (job.target->removed() && !job.evenIfRemoved)) return;
    if (!job.code.empty()) script_->runActions(*job.target, job.code, job.origin);
    else script_->callHandler(*job.target, job.handler);
}

bool Runtime::markSoundRegistered(uint16_t soundId, const AudioBackend* audio) {
    if (audio != soundBackend_) {
        soundsRegistered_.clear();
        soundBackend_ = audio;
    }
    return soundsRegistered_.insert(soundId).second;
}

bool Runtime::markStreamStarted(uint64_t key, const AudioBackend* audio) {
    if (audio != streamBackend_) {
        streamsStarted_.clear();
        streamBackend_ = audio;
    }
    return streamsStarted_.insert(key).second;
}

std::unique_ptr<DisplayObject> Runtime::instantiate(const Character& c) {
    switch (c.kind) {
    case CharacterKind::Shape: return std::make_unique<Graphic>(*this, DisplayType::Shape, &c);
    case CharacterKind::MorphShape:
        return std::make_unique<Graphic>(*this, DisplayType::MorphShape, &c);
    case CharacterKind::StaticText:
        return std::make_unique<Graphic>(*this, DisplayType::StaticText, &c);
    case CharacterKind::Bitmap: return std::make_unique<Graphic>(*this, DisplayType::Bitmap, &c);
    case CharacterKind::EditText: return std::make_unique<EditText>(*this, &c);
    case CharacterKind::Button: return std::make_unique<Button>(*this, &c);
    case CharacterKind::Sprite:
        return std::make_unique<MovieClip>(*this, &c, c.as<SpriteDef>()->timeline.get());
    case CharacterKind::Video: return std::make_unique<VideoObject>(*this, &c);
    case CharacterKind::Font:
    case CharacterKind::Sound: break;
    }
    return nullptr;
}

std::string Runtime::nextInstanceName() { return "instance" + std::to_string(++instanceCounter_); }

void Runtime::halt(std::string reason) {
    if (halted()) return;
    haltReason_ = reason.empty() ? std::string("stopped") : std::move(reason);
    log(haltReason_);
    clearQueue();
}

void Runtime::objectPlaced(DisplayObject& obj) {
    if (memory_.displayObjectsOver()) halt(MemoryBudget::overMessage("display objects"));
    DisplayType t = obj.type();
    if (obj.name().empty() &&
        (t == DisplayType::MovieClip || t == DisplayType::Button || t == DisplayType::EditText))
        obj.setName(nextInstanceName());
    if (script_) script_->objectCreated(obj);
    queueClipEvent(obj, format::ClipEvent::Initialize);
    queueClipEvent(obj, format::ClipEvent::Construct);
    if (auto* button = obj.asButton()) button->setState(ButtonState::Up);
    if (auto* clip = obj.asMovieClip()) clip->runFrame();
}

void Runtime::markRemoved(DisplayObject& obj) {
    forEachChild(obj, [this](DisplayObject& child) { markRemoved(child); });
    obj.removed_ = true;
    if (auto* clip = obj.asMovieClip()) {
        queueClipEvent(obj, format::ClipEvent::Unload);
        streamSoundRemove(*clip);
    }
    obj.setMaskObject(nullptr);
    if (obj.maskedBy_) obj.maskedBy_->setMaskObject(nullptr);
    if (script_) script_->objectRemoved(obj);
}

void Runtime::retire(std::unique_ptr<DisplayObject> obj) {
    if (!obj) return;
    markRemoved(*obj);
    retired_.push_back(std::move(obj));
}

void Runtime::destroyRetired() {
    while (!retired_.empty()) {
        auto batch = std::move(retired_);
        retired_.clear();
        for (auto& obj : batch) {
            if (script_) {
                std::vector<DisplayObject*> all;
                auto collect = [&all](auto& self, DisplayObject& o) -> void {
                    all.push_back(&o);
                    forEachChild(o, [&](DisplayObject& c) { self(self, c); });
                };
                collect(collect, *obj);
                for (auto* o : all) script_->objectDestroyed(*o);
            }
            obj.reset();
        }
    }
}

void Runtime::warn(std::string_view text) {
    std::string line = "Warning: ";
    line += text;
    backends_.log().trace(line);
}

} // namespace yx::player

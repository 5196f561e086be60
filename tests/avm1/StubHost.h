#pragma once
// A minimal host for running the VM without the player: a tree of clips with
// timelines of action blocks, recorded trace output, and a clock that moves only
// when told. Enough for movies whose result depends on scripts alone.

#include "engine/avm1/Host.h"
#include "engine/avm1/Vm.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace yx::avm1::testing {

class StubHost;

// Timeline content as the stub plays it: per frame the display list changes (only
// which character goes to which depth under which name) and the action blocks.
struct PlaceCommand {
    bool remove = false;
    bool move = false;
    int depth = 0; // script depth (the tag's depth - 16384)
    int characterId = -1;
    std::string name;
};
struct FrameContent {
    std::vector<PlaceCommand> commands;
    std::vector<std::shared_ptr<const Code>> actions;
};
struct Timeline {
    std::vector<FrameContent> frames; // index 0 = frame 1
    std::map<std::string, int> labels;
};
struct Character {
    DisplayKind kind = DisplayKind::Shape;
    std::shared_ptr<const Timeline> timeline; // sprites
};

class StubClip : public DisplayObject {
public:
    StubClip(StubHost& host, StubClip* parent, std::string name, int depth,
             DisplayKind kind = DisplayKind::MovieClip);

    std::shared_ptr<const Timeline> timeline = std::make_shared<Timeline>();
    int levelNumber = -1;
    int version = 10;
    bool placedByTimeline = false;

    DisplayKind kind() const override { return kind_; }
    std::string name() const override { return name_; }
    void setName(std::string_view n) override { name_ = n; }
    DisplayObject* parent() const override { return parent_; }
    int depth() const override { return depth_; }
    int swfVersion() const override { return version; }
    int level() const override { return levelNumber; }
    DisplayObject* childByName(std::string_view name, bool caseSensitive) const override;
    std::vector<DisplayObject*> children() const override;
    DisplayObject* childAtDepth(int depth) const override;
    Value property(PropIndex p) const override;
    void setProperty(PropIndex p, const Value& v) override;
    int currentFrame() const override { return current_; }
    int totalFrames() const override {
        return std::max<int>(1, static_cast<int>(timeline->frames.size()));
    }
    int framesLoaded() const override { return totalFrames(); }
    void gotoFrame(int frame, bool play) override;
    bool gotoLabel(std::string_view label, bool play) override;
    int frameForLabel(std::string_view label) const override;
    void play() override { playing_ = true; }
    void stop() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    std::vector<std::shared_ptr<const Code>> frameActions(int frame) const override;
    DisplayObject* duplicate(std::string_view newName, int depth) override;
    bool removeSelf() override;
    DisplayObject* attachSymbol(std::string_view exportName, std::string_view newName,
                                int depth) override;
    DisplayObject* createEmptyChild(std::string_view name, int depth) override;
    bool swapDepths(int depth) override;
    int nextHighestDepth() const override;
    Rect bounds(const DisplayObject*) const override { return {}; }
    void localToGlobal(double&, double&) const override {}
    void globalToLocal(double&, double&) const override {}
    bool hitTestPoint(double, double, bool) const override { return false; }
    void startDrag(bool, const Rect*) override {}

    // Advances one frame when playing and queues the new frame's scripts.
    void advance();
    void enterFrame(int frame); // jumps and queues the frame's scripts

    StubClip* addChild(std::string name, int depth, DisplayKind kind = DisplayKind::MovieClip);

private:
    void applyCommands(int frame);
    void removeChild(size_t index);
    void removeTimelineChildren();

    DisplayKind kind_;
    StubHost& host_;
    StubClip* parent_;
    std::string name_;
    int depth_;
    int current_ = 1;
    bool playing_ = true;
    Value props_[kPropCount];
    std::vector<std::unique_ptr<StubClip>> children_;
};

class StubHost : public Host {
public:
    explicit StubHost(int swfVersion);
    ~StubHost() override;

    Vm& vm() { return *vm_; }
    StubClip& root() { return *root_; }
    std::map<int, Character> library;
    std::map<std::string, int> exports;
    int instanceCounter = 0;
    std::string output; // every trace line followed by "\n"
    double clockMs = 0;
    bool quit = false;
    // The script time limit's clock: each reading moves it on by scriptClockStepMs, so a
    // long loop passes its limit after a known number of readings, without waiting.
    double scriptClock = 0;
    double scriptClockStepMs = 0;
    // The user's answers to the slow-script question, in order; "stop" once they run out.
    std::vector<bool> slowScriptAnswers;
    int slowScriptQuestions = 0;
    std::vector<std::string> aborts; // reasons given for stopped scripts

    // Runs queued frame scripts until none are left.
    void runPending();
    void queue(StubClip* clip, std::shared_ptr<const Code> code);
    void clipRemoved(StubClip* clip);

    void trace(std::string_view line) override;
    double timerMs() override { return clockMs; }
    double nowUtcMs() override;
    double localOffsetMinutes(double utcMs) override;
    uint32_t random(uint32_t n) override;
    DisplayObject* level(int n) override { return n == 0 ? root_.get() : nullptr; }
    void fsCommand(std::string_view command, std::string_view args) override;
    void scriptAborted(std::string_view reason) override;
    double scriptClockMs() override { return scriptClock += scriptClockStepMs; }
    bool abortSlowScript() override {
        const size_t i = static_cast<size_t>(slowScriptQuestions++);
        return i >= slowScriptAnswers.size() || slowScriptAnswers[i];
    }

private:
    std::unique_ptr<Vm> vm_;
    std::unique_ptr<StubClip> root_;
    std::vector<std::pair<StubClip*, std::shared_ptr<const Code>>> pending_;
    uint64_t seed_ = 0x9E3779B97F4A7C15ull;
};

} // namespace yx::avm1::testing

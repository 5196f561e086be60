// The player-facing built-ins: Sound (transform rules, owners by path, playing and loading
// through a fake sound device), ID3 tags, FileReference, ExternalInterface, ContextMenu,
// LocalConnection and ASnative.
#include "TestUtil.h"

#include "engine/avm1/Builtins.h"
#include "engine/avm1/builtins/Id3.h"

#include <functional>
#include <gtest/gtest.h>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

// The sound device cannot run here: a fake one whose instances play for a fixed length of
// the host clock. Sound 7 is exported as "beep" and lasts 1452.4 ms.
class SoundHost : public StubHost {
public:
    // Starts with no store, no files and only sound 7 known, so most tests add what they need on
    // top of this.
    explicit SoundHost(int version) : StubHost(version) {}
    // Files readMovieFile can return, by the exact URL string.
    std::map<std::string, std::vector<uint8_t>> files;
    // Sound lengths in ms by id; registerMp3 adds entries.
    std::map<uint32_t, double> lengths{{7, 1452.4}};
    // One started instance: which sound, the host clock when it began, and how many loops it
    // plays.
    struct Playing {
        uint32_t id;
        double startedAt;
        int loops;
        bool stopped = false;
    };
    // Keyed from 1 upward in start order; 0 is left for a failed start.
    std::map<uint64_t, Playing> instances;
    // Every transform pushed to the device, with its owner, in call order.
    std::vector<std::pair<DisplayObject*, ScriptSoundTransform>> applied;

    // Only "beep" has an export; any other name gives -1.
    int64_t exportedSoundId(std::string_view name) override { return name == "beep" ? 7 : -1; }
    // An unknown id gives -1 rather than a length.
    double soundDurationMs(uint32_t id) override {
        auto it = lengths.find(id);
        return it == lengths.end() ? -1 : it->second;
    }
    // Fails with 0 for ids that have no length. Otherwise the new key is one past the current
    // count, so the first start gets 1 and the second gets 2.
    uint64_t startSound(DisplayObject*, uint32_t id, double, int loops) override {
        if (!lengths.count(id)) return 0;
        uint64_t n = instances.size() + 1;
        instances[n] = {id, clockMs, loops};
        return n;
    }
    void stopSoundInstance(uint64_t i) override { instances[i].stopped = true; }
    // Position runs with the host clock from the start time and stops at length × loops. For sound
    // 7 with 2 loops, total is 2904.8 ms: at 1500 ms it is still playing, and at 3500 ms it
    // reports 2904.8 and is no longer playing.
    bool soundInstanceState(uint64_t i, double& pos, bool& playing) override {
        auto it = instances.find(i);
        if (it == instances.end()) return false;
        double total = lengths[it->second.id] * it->second.loops;
        double t = std::min(clockMs - it->second.startedAt, total);
        pos = t;
        playing = !it->second.stopped && t < total;
        return true;
    }
    // Records the call instead of changing any sound.
    void applySoundTransform(DisplayObject* owner, const ScriptSoundTransform& t) override {
        applied.emplace_back(owner, t);
    }
    // Empty data is refused; any other bytes register the id with a fixed length of 1045 ms.
    bool registerMp3(uint32_t id, const std::vector<uint8_t>& bytes) override {
        if (bytes.empty()) return false;
        lengths[id] = 1045;
        return true;
    }
    // SharedObject stores, in memory (the user's files stay untouched).
    std::map<std::string, std::string>* store = nullptr;
    // Messages from logMessage, in order, so tests can count them.
    std::vector<std::string> logged;
    // With no store attached, every load fails. The value-initialized iterator is never compared,
    // because !store is tested first.
    bool loadSharedObject(std::string_view key, std::string& bytes) override {
        auto it = store ? store->find(std::string(key)) : decltype(store->end()){};
        if (!store || it == store->end()) return false;
        bytes = it->second;
        return true;
    }
    // Empty bytes erase the key instead of storing an empty entry, so a cleared object leaves
    // nothing in the map.
    bool saveSharedObject(std::string_view key, const std::string& bytes) override {
        if (!store) return false;
        if (bytes.empty()) store->erase(std::string(key));
        else (*store)[std::string(key)] = bytes;
        return true;
    }
    void logMessage(std::string_view text) override { logged.emplace_back(text); }
    // A stream's sound, as the calls the output gets.
    std::vector<std::string> media;
    // Each call becomes a text line such as "start 200" or "audio 0 5", with the time truncated to
    // whole ms, so tests can compare a joined string.
    void mediaStart(uint64_t, double ms) override { media.push_back("start " + std::to_string(int(ms))); }
    void mediaAudio(uint64_t, double ms, std::span<const uint8_t> tag) override {
        media.push_back("audio " + std::to_string(int(ms)) + " " + std::to_string(tag.size()));
    }
    void mediaStop(uint64_t) override { media.push_back("stop"); }
    // Only names in files can be read; any other URL fails.
    bool readMovieFile(std::string_view url, std::vector<uint8_t>& out) override {
        auto it = files.find(std::string(url));
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
};

// Runs the code as the only action of a one-frame root timeline, replacing whatever timeline was
// there. It enters frame 1 and runs queued scripts, then returns all output so far; it never
// clears host.output, so tests do that themselves.
std::string runOn(StubHost& host, const Asm& a, int version) {
    auto code = std::make_shared<Code>();
    code->bytes = a.finish();
    code->swfVersion = version;
    auto timeline = std::make_shared<Timeline>();
    // One frame, so enterFrame(1) below has a frame to run.
    timeline->frames.resize(1);
    timeline->frames[0].actions.push_back(code);
    host.root().timeline = timeline;
    host.root().enterFrame(1);
    host.runPending();
    return host.output;
}

// Later frames: the clock moves and the host's per-frame work runs.
void frames(SoundHost& host, int n, double msEach) {
    // Per-frame host work without the timeline: the clock moves, timers run at the new time, then
    // sound objects are polled.
    for (int i = 0; i < n; ++i) {
        host.clockMs += msEach;
        host.vm().runTimers(host.clockMs);
        pollSoundObjects(host.vm());
    }
}

// var = new Class(args...)
void newObject(Asm& a, const char* var, const char* cls, std::vector<PushItem> args) {
    // The name goes first so SetVariable finds it below the new object. Arguments are pushed last
    // to first, so the first one ends up just below the count.
    a.push(var);
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(args.size())).push(cls).op(Op::NewObject).op(Op::SetVariable);
}
// var.method(args...), result left on the stack.
void call(Asm& a, const char* var, const char* method, std::vector<PushItem> args) {
    // Same argument order as newObject, then the count, the object and the method name; CallMethod
    // leaves the result.
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(args.size())).push(var).op(Op::GetVariable).push(method).op(Op::CallMethod);
}
// Traces the variable's current value.
void traceVar(Asm& a, const char* var) { a.push(var).op(Op::GetVariable).op(Op::Trace); }
// Calls the method and traces its result.
void callTrace(Asm& a, const char* var, const char* method, std::vector<PushItem> args) {
    call(a, var, method, args);
    a.op(Op::Trace);
}
// Calls the method and pops the result so the stack stays level.
void callDrop(Asm& a, const char* var, const char* method, std::vector<PushItem> args) {
    call(a, var, method, args);
    a.op(Op::Pop);
}
// obj.name = function() { trace(text [+ arg0]) }
void handler(Asm& a, const char* var, const char* name, const char* text, bool withArg = false) {
    // Sets var.name to a one-parameter function that traces text, plus the argument when withArg
    // is set.
    a.push(var).op(Op::GetVariable).push(name);
    a.defineFunction("", {"x"}, [&](Asm& f) {
        f.push(text);
        if (withArg) f.push("x").op(Op::GetVariable).op(Op::Add2);
        f.op(Op::Trace);
    });
    a.op(Op::SetMember);
}
// The package path "flash.external.ExternalInterface" as a value.
void pushPath(Asm& a, std::vector<const char*> path) {
    // Reads the first name as a variable and each later one as a member of the value before.
    a.push(path[0]).op(Op::GetVariable);
    for (size_t i = 1; i < path.size(); ++i) a.push(path[i]).op(Op::GetMember);
}

// A row shared by the sound and player-object suites: no version, since each suite picks its own.
struct Case {
    const char* name;
    std::function<void(Asm&)> code;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }
std::string caseName(const ::testing::TestParamInfo<Case>& i) { return i.param.name; }

// Each row runs after s = new Sound() with no target, on a version 10 host.
class SoundTransformTest : public ::testing::TestWithParam<Case> {};
TEST_P(SoundTransformTest, Traces) {
    SoundHost host(10);
    Asm a;
    newObject(a, "s", "Sound", {});
    GetParam().code(a);
    EXPECT_EQ(runOn(host, a, 10), GetParam().expected);
}

// Traces volume, then pan.
void volPan(Asm& a) {
    callTrace(a, "s", "getVolume", {});
    callTrace(a, "s", "getPan", {});
}
// Builds an object from the pairs in the order given; it expects the caller to have pushed any
// variable name first.
void transformObject(Asm& a, std::vector<std::pair<const char*, PushItem>> fields) {
    for (auto& f : fields) a.push(f.first).push(f.second);
    a.push(static_cast<int>(fields.size())).op(Op::InitObject);
}

const Case kTransform[] = {
    // Volume: truncated; NaN and out-of-range numbers become the lowest integer; no argument is 0.
    {"VolumeConversions", [](Asm& a) {
         // The expected values show the rules: 50.7 becomes 50, 3e9 becomes -2147483648, -999
         // stays, no argument gives 0, and true gives 1.
         callDrop(a, "s", "setVolume", {50.7}); callTrace(a, "s", "getVolume", {});
         callDrop(a, "s", "setVolume", {3e9}); callTrace(a, "s", "getVolume", {});
         callDrop(a, "s", "setVolume", {-999}); callTrace(a, "s", "getVolume", {});
         callDrop(a, "s", "setVolume", {}); callTrace(a, "s", "getVolume", {});
         callDrop(a, "s", "setVolume", {true}); callTrace(a, "s", "getVolume", {});
     }, "50\n-2147483648\n-999\n0\n1\n"},
    // Pan moves one side's level; read back from the left level unless it is exactly 100.
    {"PanRoundTrip", [](Asm& a) {
         // Each volPan traces volume then pan, so the expected lines come in pairs: (100, 50),
         // (100, -50), (100, 0), (100, 2147483448).
         callDrop(a, "s", "setPan", {50}); volPan(a);
         callDrop(a, "s", "setPan", {-50}); volPan(a);
         callDrop(a, "s", "setPan", {200.2}); volPan(a);
         callDrop(a, "s", "setPan", {3e9}); volPan(a);
     }, "100\n50\n100\n-50\n100\n0\n100\n2147483448\n"},
    // setTransform takes only the object's own members, wrapping like ToInt32.
    {"TransformOwnMembersOnly", [](Asm& a) {
         // o = {ll: -150, rr: 40, lr: 3e9}.
         a.push("o");
         transformObject(a, {{"ll", -150}, {"rr", 40}, {"lr", 3e9}});
         a.op(Op::SetVariable);
         // With no argument, the transform stays as it was.
         callDrop(a, "s", "setTransform", {});  // no object: nothing changes
         // s.setTransform(o): the lr of 3e9 wraps to 3000000000 - 4294967296 = -1294967296.
         a.push("o").op(Op::GetVariable).push(1).push("s").op(Op::GetVariable)
          .push("setTransform").op(Op::CallMethod).op(Op::Pop);
         // p has no own fields; its ll of 22 is only on the prototype.
         a.push("p"); transformObject(a, {}); a.op(Op::SetVariable);
         a.push("p").op(Op::GetVariable).push("__proto__");
         transformObject(a, {{"ll", 22}}); a.op(Op::SetMember);
         // Setting from p changes nothing, so ll is still -150 afterwards.
         a.push("p").op(Op::GetVariable).push(1).push("s").op(Op::GetVariable)
          .push("setTransform").op(Op::CallMethod).op(Op::Pop);
         // The result is kept in r1 and popped, so each of the four reads starts from the same
         // object.
         call(a, "s", "getTransform", {});
         a.storeRegister(1).op(Op::Pop);
         // Reads ll, lr, rr and rl in that order; rl was never set and reads 0.
         for (const char* f : {"ll", "lr", "rr", "rl"}) a.push(Reg{1}).push(f).op(Op::GetMember).op(Op::Trace);
         callTrace(a, "s", "getPan", {});
     }, "-150\n-1294967296\n40\n0\n-50\n"},
    // for..in over getTransform's result lists rl, rr, lr, ll.
    {"TransformEnumerationOrder", [](Asm& a) {
         call(a, "s", "getTransform", {});
         a.op(Op::Enumerate2);
         // Same null-terminated loop as the enumeration tests; the names come out in the order rl,
         // rr, lr, ll.
         a.label("loop").storeRegister(0).push(Null{}).op(Op::Equals2).ifTrue("done");
         a.push(Reg{0}).op(Op::Trace).jump("loop").label("done");
     }, "rl\nrr\nlr\nll\n"},
};
INSTANTIATE_TEST_SUITE_P(Sound, SoundTransformTest, ::testing::ValuesIn(kTransform), caseName);

// The sound names clip mc as its owner by path, and the path is looked up again on each call.
TEST(SoundOwner, FoundByPathOnEveryCall) {
    SoundHost host(10);
    Asm a;
    // No clip is at mc yet, so its getVolume gives undefined.
    newObject(a, "s", "Sound", {"mc"}); // before the clip exists
    callTrace(a, "s", "getVolume", {});
    // createEmptyMovieClip("mc", 1): the depth is pushed first, then the name, then the count of
    // 2.
    a.push(1).push("mc").push(2).push("createEmptyMovieClip").op(Op::CallFunction).op(Op::Pop);
    callTrace(a, "s", "getVolume", {});
    callDrop(a, "s", "setVolume", {30});
    newObject(a, "g", "Sound", {});
    // A sound with no target keeps its own volume of 100, not mc's 30.
    callTrace(a, "g", "getVolume", {}); // every sound's transform is its own
    // Renamed, the clip is no longer at the path; back under its name it answers again.
    a.push("mc").op(Op::GetVariable).push("_name").push("other").op(Op::SetMember);
    callTrace(a, "s", "getVolume", {});
    a.push("other").op(Op::GetVariable).push("_name").push("mc").op(Op::SetMember);
    callTrace(a, "s", "getVolume", {});
    // A new clip at the same path starts with a fresh transform.
    callDrop(a, "mc", "removeMovieClip", {});
    a.push(1).push("mc").push(2).push("createEmptyMovieClip").op(Op::CallFunction).op(Op::Pop);
    callTrace(a, "s", "getVolume", {});
    // The lines in order: no clip, new clip, clip before setVolume, g, renamed clip, name
    // restored, new clip at the same path.
    EXPECT_EQ(runOn(host, a, 10), "undefined\n100\n100\nundefined\n30\n100\n");
    // setVolume(30) must have reached the device with a real owner.
    ASSERT_FALSE(host.applied.empty());
    EXPECT_NE(host.applied.front().first, nullptr);
    EXPECT_EQ(host.applied.front().second.volume, 30);
}

// o.toString throws, so naming o as the target raises an error.
TEST(SoundOwner, TargetNamedByAnObjectRunsItsToString) {
    SoundHost host(10);
    Asm a;
    a.push("o"); transformObject(a, {}); a.op(Op::SetVariable);
    a.push("o").op(Op::GetVariable).push("toString");
    a.defineFunction("", {}, [](Asm& f) { f.push("boom").op(Op::Throw); });
    a.op(Op::SetMember);
    newObject(a, "s", "Sound", {});
    a.trace("before");
    newObject(a, "t", "Sound", {});
    // new Sound(o) converts o to a string, which calls the throwing toString; the result is never
    // reached.
    a.push("o").op(Op::GetVariable).push(1).push("Sound").op(Op::NewObject).op(Op::Pop);
    a.trace("unreachable");
    std::string out = runOn(host, a, 10);
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // "before".
    EXPECT_EQ(out.rfind("before\n", 0), 0u);
    EXPECT_EQ(out.find("unreachable"), std::string::npos);
}

// Uses version 8, attaching the exported sound "beep" of 1452.4 ms.
TEST(SoundPlayback, AttachStartCompleteAndPosition) {
    SoundHost host(8);
    Asm a;
    newObject(a, "s", "Sound", {});
    // Nothing is attached yet, so the duration is undefined; an unknown name leaves it undefined
    // as well.
    callTrace(a, "s", "getDuration", {}); // nothing attached
    callDrop(a, "s", "attachSound", {"nothing"});
    callTrace(a, "s", "getDuration", {});
    callDrop(a, "s", "attachSound", {"beep"});
    callTrace(a, "s", "getDuration", {});
    a.push("s").op(Op::GetVariable).push("position").op(Op::GetMember).op(Op::Trace);
    handler(a, "s", "onSoundComplete", "complete");
    // start(0, 2): offset 0, two loops, so the instance lasts 2904.8 ms of clock.
    callDrop(a, "s", "start", {0, 2});
    // The duration is traced as 1452 although the length is 1452.4, and position is 0 before
    // start.
    EXPECT_EQ(runOn(host, a, 8), "undefined\nundefined\n1452\n0\n");
    host.output.clear();
    // Clock 1500 ms, below 2904.8, so no event yet.
    frames(host, 3, 500); // 1500 ms of 2904: still playing
    EXPECT_EQ(host.output, "");
    EXPECT_EQ(host.instances.size(), 1u);
    EXPECT_EQ(host.instances[1].loops, 2);
    // Four more frames bring the clock to 3500 ms, past the end, so onSoundComplete fires.
    frames(host, 4, 500);
    EXPECT_EQ(host.output, "complete\n");
    // A finished instance does not fire again.
    frames(host, 4, 500);
    EXPECT_EQ(host.output, "complete\n"); // once
}

// Builds an ID3-tagged file: text frames, two comments, and a last frame whose size runs past the
// tag.
std::vector<uint8_t> id3File() {
    std::vector<uint8_t> tag;
    // Each frame is its four-letter id, a big-endian four-byte size, two zero flag bytes, then the
    // body.
    auto frame = [&](const char* id, std::vector<uint8_t> body) {
        tag.insert(tag.end(), id, id + 4);
        uint32_t n = body.size();
        for (int s : {24, 16, 8, 0}) tag.push_back(uint8_t(n >> s));
        tag.push_back(0);
        tag.push_back(0);
        tag.insert(tag.end(), body.begin(), body.end());
    };
    frame("TIT2", {0, 'S', 'o', 'n', 'g'});
    frame("TPE1", {1, 0xFF, 0xFE, 'A', 0, 0xE9, 0}); // UTF-16 with a byte order mark: "Aé"
    frame("COMM", {0, 'e', 'n', 'g', 0, 'o', 'n', 'e'});
    frame("COMM", {0, 'e', 'n', 'g', 'd', 0, 't', 'w', 'o'});
    frame("TALB", {0, 'X', 'Y'});
    // The last frame's size field is followed by one size byte, two flag bytes and three body
    // bytes. Index size - 7 is therefore its second-lowest size byte, and the claimed size becomes
    // 0x7F03.
    tag[tag.size() - 7] = 0x7F; // the last frame claims more than the tag holds
    std::vector<uint8_t> file = {'I', 'D', '3', 3, 0, 0};
    uint32_t n = tag.size();
    // The tag size is written as four 7-bit groups, high group first.
    for (int s : {21, 14, 7, 0}) file.push_back(uint8_t((n >> s) & 0x7F));
    file.insert(file.end(), tag.begin(), tag.end());
    // Four bytes of sound data follow the tag.
    file.insert(file.end(), {0xFF, 0xFB, 0x90, 0x00});
    return file;
}

// Reads the fields straight from the parser, without the VM.
TEST(Id3, TextFramesCommonNamesAndComments) {
    std::vector<Id3Field> f;
    ASSERT_TRUE(readId3(id3File(), f));
    auto value = [&](const std::string& name) -> std::string {
        for (auto& x : f)
            if (x.name == name) return x.value;
        return "<none>";
    };
    EXPECT_EQ(value("TIT2"), "Song");
    EXPECT_EQ(value("songname"), "Song");
    // The UTF-16 frame comes out as UTF-8.
    EXPECT_EQ(value("artist"), "A\xC3\xA9");
    // With two comment frames, the common name comment holds the later text.
    EXPECT_EQ(value("comment"), "two");
    EXPECT_EQ(value("TALB"), "<none>"); // the malformed frame ends the walk
    // The COMM field keeps both texts in file order.
    for (auto& x : f)
        if (x.name == "COMM") EXPECT_EQ(x.list, (std::vector<std::string>{"one", "two"}));
    // Data without the tag, or too short to hold one, is refused.
    EXPECT_FALSE(readId3({0xFF, 0xFB, 0x90, 0x00}, f));
    EXPECT_FALSE(readId3({'I', 'D'}, f));
}

// Streaming load of the ID3 file: tag event, load event, then completion by the clock.
TEST(SoundLoading, TagsThenLoadThenStreamingPlays) {
    SoundHost host(8);
    host.files["a.mp3"] = id3File();
    Asm a;
    newObject(a, "s", "Sound", {});
    handler(a, "s", "onID3", "id3 ");
    handler(a, "s", "onLoad", "load ", true);
    handler(a, "s", "onSoundComplete", "complete");
    // loadSound(url, true) streams the file.
    callDrop(a, "s", "loadSound", {"a.mp3", true});
    newObject(a, "bad", "Sound", {});
    handler(a, "bad", "onLoad", "bad load ", true);
    // The missing file must lead to onLoad(false) for this object.
    callDrop(a, "bad", "loadSound", {"missing.mp3", false});
    a.push("s").op(Op::GetVariable).push("id3").op(Op::GetMember).op(Op::TypeOf).op(Op::Trace);
    // Nothing has loaded during the first frame, so id3 is undefined.
    EXPECT_EQ(runOn(host, a, 8), "undefined\n");
    host.output.clear();
    frames(host, 1, 40);
    // One 40 ms frame delivers onID3, onLoad(true) and the failed load's onLoad(false), in that
    // order.
    EXPECT_EQ(host.output, "id3 \nload true\nbad load false\n");
    Asm b;
    b.push("s").op(Op::GetVariable).push("id3").op(Op::GetMember).push("songname").op(Op::GetMember).op(Op::Trace);
    callTrace(b, "s", "getDuration", {});
    host.output.clear();
    const std::vector<uint8_t> bytes = b.finish();
    // Runs the script directly on the root, without replacing the timeline that runOn set.
    host.vm().runScript(bytes.data(), bytes.size(), 8, &host.root());
    // songname comes from TIT2, and the duration is the 1045 ms that registerMp3 gave the loaded
    // data.
    EXPECT_EQ(host.output, "Song\n1045\n");
    host.output.clear();
    // Thirty frames of 40 ms are 1200 ms, past 1045, so the sound completes.
    frames(host, 30, 40);
    EXPECT_EQ(host.output, "complete\n");
}

// so = SharedObject.getLocal(name)
void getLocal(Asm& a, const char* var, PushItem name) {
    a.push(var).push(name).push(1).push("SharedObject").op(Op::GetVariable).push("getLocal")
        .op(Op::CallMethod).op(Op::SetVariable);
}
// Sets var.data.member to whatever the value builder leaves on the stack.
void setData(Asm& a, const char* var, const char* member, std::function<void(Asm&)> value) {
    a.push(var).op(Op::GetVariable).push("data").op(Op::GetMember).push(member);
    value(a);
    a.op(Op::SetMember);
}
// Traces var.data followed by the dotted path. The loop runs while start <= size so the last part
// is pushed too: "o.k" pushes "o", then "k", then stops at start 4.
void traceData(Asm& a, const char* var, const char* path) {
    a.push(var).op(Op::GetVariable).push("data").op(Op::GetMember);
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
        size_t dot = p.find('.', start);
        if (dot == std::string::npos) dot = p.size();
        a.push(p.substr(start, dot - start)).op(Op::GetMember);
        start = dot + 1;
    }
    a.op(Op::Trace);
}

// The first host flushes into disk; a second host on the same map reads the data back, then clears
// it.
TEST(SharedObject, FlushedDataComesBackInTheNextRun) {
    std::map<std::string, std::string> disk;
    {
        SoundHost host(8);
        // The store points at the local map, which outlives both hosts.
        host.store = &disk;
        Asm a;
        getLocal(a, "so", "prefs");
        getLocal(a, "again", "prefs");
        // Two getLocal calls with the same name return the same object.
        a.push("so").op(Op::GetVariable).push("again").op(Op::GetVariable).op(Op::StrictEquals).op(Op::Trace);
        // A name containing a space gives null.
        getLocal(a, "bad", "a b");
        traceVar(a, "bad");
        callTrace(a, "so", "getSize", {});
        setData(a, "so", "n", [](Asm& x) { x.push(2.5); });
        setData(a, "so", "s", [](Asm& x) { x.push("h\xC3\xA9"); });
        // InitArray pops the count of 2 and then the elements, so the list is [1, "b"] and traces
        // as "1,b".
        setData(a, "so", "list", [](Asm& x) { x.push("b").push(1).push(2).op(Op::InitArray); });
        setData(a, "so", "o", [](Asm& x) { x.push("k").push(Null{}).push("t").push(true).push(2).op(Op::InitObject); });
        // A function is stored in data, but it does not come back in the second run.
        setData(a, "so", "f", [](Asm& x) { x.defineFunction("", {}, [](Asm&) {}); });
        callTrace(a, "so", "flush", {});
        // Output: same object, null for the bad name, size 0 before any data, flush succeeded.
        EXPECT_EQ(runOn(host, a, 8), "true\nnull\n0\ntrue\n");
    }
    // All the data is saved as a single store entry.
    ASSERT_EQ(disk.size(), 1u);
    {
        SoundHost host(8);
        host.store = &disk;
        Asm a;
        getLocal(a, "so", "prefs");
        for (const char* p : {"n", "s", "list", "list.length", "o.k", "o.t", "f"}) traceData(a, "so", p);
        callDrop(a, "so", "clear", {});
        traceData(a, "so", "n");
        // The function member reads undefined, and after clear so does n.
        EXPECT_EQ(runOn(host, a, 8), "2.5\nh\xC3\xA9\n1,b\n2\nnull\ntrue\nundefined\nundefined\n");
    }
    // After clear, the stored key is gone from the map.
    EXPECT_TRUE(disk.empty());
}

// Saves one value, then reads it back from two truncated copies of the stored bytes.
TEST(SharedObject, DamagedStoreStartsEmptyAndIsLogged) {
    std::map<std::string, std::string> disk;
    SoundHost first(8);
    first.store = &disk;
    Asm w;
    getLocal(w, "so", "x");
    setData(w, "so", "v", [](Asm& x) { x.push(7); });
    callDrop(w, "so", "flush", {});
    runOn(first, w, 8);
    ASSERT_EQ(disk.size(), 1u);
    // Cuts to 3 bytes, then to all but the last 2.
    for (auto cut : {size_t(3), disk.begin()->second.size() - 2}) {
        std::map<std::string, std::string> damaged = disk;
        damaged.begin()->second.resize(cut);
        SoundHost host(8);
        host.store = &damaged;
        Asm a;
        getLocal(a, "so", "x");
        traceData(a, "so", "v");
        EXPECT_EQ(runOn(host, a, 8), "undefined\n");
        // Each damaged read logs exactly one message and gives an empty data object.
        EXPECT_EQ(host.logged.size(), 1u);
    }
}

// An FLV with only its metadata: onMetaData {duration: 0.2}.
std::vector<uint8_t> flvFile() {
    // A single script tag of AMF values; its length goes into the tag header as one byte, so the
    // body must stay under 256 bytes.
    std::vector<uint8_t> amf = {0x02, 0, 10};
    for (char ch : std::string("onMetaData")) amf.push_back(ch);
    amf.insert(amf.end(), {0x08, 0, 0, 0, 1, 0, 8});
    for (char ch : std::string("duration")) amf.push_back(ch);
    amf.insert(amf.end(), {0x00, 0x3F, 0xC9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A, 0, 0, 9});
    std::vector<uint8_t> f = {'F', 'L', 'V', 1, 0, 0, 0, 0, 9, 0, 0, 0, 0};
    f.insert(f.end(), {18, 0, 0, uint8_t(amf.size()), 0, 0, 0, 0, 0, 0, 0});
    f.insert(f.end(), amf.begin(), amf.end());
    return f;
}

// One stream plays a file that holds only metadata, another plays a missing file; status events
// come on later frames.
TEST(NetStream, StatusEventsMetadataAndEnd) {
    SoundHost host(8);
    host.files["v.flv"] = flvFile();
    Asm a;
    newObject(a, "nc", "NetConnection", {});
    a.push("nc").op(Op::GetVariable).push("isConnected").op(Op::GetMember).op(Op::Trace);
    // connect(null) returns true and sets isConnected.
    callTrace(a, "nc", "connect", {Null{}});
    a.push("nc").op(Op::GetVariable).push("isConnected").op(Op::GetMember).op(Op::Trace);
    newObject(a, "ns", "NetStream", {});
    a.push("ns").op(Op::GetVariable).push("onStatus");
    a.defineFunction("", {"i"}, [](Asm& f) {
        f.push("i").op(Op::GetVariable).push("code").op(Op::GetMember).op(Op::Trace);
    });
    a.op(Op::SetMember);
    a.push("ns").op(Op::GetVariable).push("onMetaData");
    a.defineFunction("", {"m"}, [](Asm& f) {
        f.push("m").op(Op::GetVariable).push("duration").op(Op::GetMember).op(Op::Trace);
    });
    a.op(Op::SetMember);
    callDrop(a, "ns", "play", {"v.flv"});
    newObject(a, "lost", "NetStream", {});
    a.push("lost").op(Op::GetVariable).push("onStatus");
    a.defineFunction("", {"i"}, [](Asm& f) {
        f.push("i").op(Op::GetVariable).push("level").op(Op::GetMember).op(Op::Trace);
    });
    a.op(Op::SetMember);
    callDrop(a, "lost", "play", {"missing.flv"});
    // isConnected before and after connect, plus connect's result.
    EXPECT_EQ(runOn(host, a, 8), "false\ntrue\ntrue\n");
    host.output.clear();
    frames(host, 1, 40);
    // The first 40 ms frame starts the stream, fills the buffer, delivers the 0.2 s duration, and
    // reports an error level for the missing file.
    EXPECT_EQ(host.output, "NetStream.Play.Start\nNetStream.Buffer.Full\n0.2\nerror\n");
    host.output.clear();
    // Three more frames are 120 ms of the 200 ms duration, so no end events yet.
    frames(host, 3, 40); // 120 ms of 200
    EXPECT_EQ(host.output, "");
    frames(host, 3, 40);
    // Three more frames bring 240 ms, past the end, so the three end events come in this order.
    EXPECT_EQ(host.output, "NetStream.Buffer.Flush\nNetStream.Play.Stop\nNetStream.Buffer.Empty\n");
}

// An FLV with only sound: a 5-byte PCM tag every 250 ms from 0 to 2000.
std::vector<uint8_t> flvWithSound() {
    // Nine sound tags, at 0, 250, and so on up to 2000 ms.
    std::vector<uint8_t> f = {'F', 'L', 'V', 1, 4, 0, 0, 0, 9};
    for (int ms = 0; ms <= 2000; ms += 250) {
        // Only the low 16 bits of the time are written, ms >> 8 then ms, which is enough for 2000.
        f.insert(f.end(), {0, 0, 0, 0, 8, 0, 0, 5, 0, uint8_t(ms >> 8), uint8_t(ms), 0, 0, 0, 0});
        f.insert(f.end(), {0x3E, 1, 0, 2, 0});
    }
    return f;
}

// Clears the output, runs the optional actions, then traces ns.time through runOn, so the result
// holds only this script's lines.
std::string traceTime(SoundHost& host, std::function<void(Asm&)> before = {}) {
    host.output.clear();
    Asm a;
    if (before) before(a);
    a.push("ns").op(Op::GetVariable).push("time").op(Op::GetMember).op(Op::Trace);
    return runOn(host, a, 8);
}

// Joins the recorded media calls with ";" and empties the list, so each check sees only the calls
// since the last one.
std::string mediaCalls(SoundHost& host) {
    std::string all;
    for (const auto& m : host.media) all += m + ";";
    host.media.clear();
    return all;
}

TEST(NetStream, ClockTimeAndSoundFollowPauseSeekAndClose) {
    SoundHost host(8);
    host.files["a.flv"] = flvWithSound();
    Asm a;
    newObject(a, "nc", "NetConnection", {});
    callDrop(a, "nc", "connect", {Null{}});
    newObject(a, "ns", "NetStream", {});
    a.push("ns").op(Op::GetVariable).push("time").op(Op::GetMember).op(Op::Trace);
    callDrop(a, "ns", "play", {"a.flv"});
    EXPECT_EQ(runOn(host, a, 8), "0\n");
    // The stream starts during this frame, at clock 100 ms.
    frames(host, 1, 100); // the stream starts here, at 100 ms
    frames(host, 2, 100);
    // Two frames later the clock is 200 ms in, so time is 0.2.
    EXPECT_EQ(traceTime(host), "0.2\n");
    // Sound is handed over a second ahead of the clock.
    EXPECT_EQ(mediaCalls(host), "stop;start 0;audio 0 5;audio 250 5;audio 500 5;audio 750 5;audio 1000 5;");
    host.output.clear();
    EXPECT_EQ(traceTime(host, [](Asm& p) { callDrop(p, "ns", "pause", {true}); }), "0.2\n");
    frames(host, 3, 100);
    EXPECT_EQ(traceTime(host), "0.2\n"); // held
    // Pausing stops the sound only; time stays at 0.2 while frames pass.
    EXPECT_EQ(mediaCalls(host), "stop;");
    // Resuming plays the sound on from the tag under the clock.
    EXPECT_EQ(traceTime(host, [](Asm& p) { callDrop(p, "ns", "pause", {false}); }), "0.2\n");
    frames(host, 1, 100);
    EXPECT_EQ(traceTime(host), "0.3\n");
    // At 200 ms the latest tag at or before the clock is the one at 0, so audio resumes from
    // there; only the start of the string is compared.
    EXPECT_EQ(mediaCalls(host).substr(0, 28), "start 200;audio 0 5;audio 25");
    EXPECT_EQ(traceTime(host, [](Asm& p) { callDrop(p, "ns", "seek", {1.6}); }), "1.6\n");
    frames(host, 1, 100);
    // After a seek to 1.6 s, the tag under the clock is at 1500, followed by 1750 and 2000, the
    // last one.
    EXPECT_EQ(mediaCalls(host), "start 1600;audio 1500 5;audio 1750 5;audio 2000 5;");
    frames(host, 10, 100);
    // Time stops at the last tag, 2 s, however many frames pass.
    EXPECT_EQ(traceTime(host), "2\n"); // not beyond the end
    host.output.clear();
    Asm bytes;
    bytes.push("ns").op(Op::GetVariable).push("bytesTotal").op(Op::GetMember).op(Op::Trace);
    bytes.push("ns").op(Op::GetVariable).push("bytesLoaded").op(Op::GetMember).op(Op::Trace);
    // Both byte counts equal the size of the whole file.
    EXPECT_EQ(runOn(host, bytes, 8), std::to_string(host.files["a.flv"].size()) + "\n" +
                                         std::to_string(host.files["a.flv"].size()) + "\n");
    // close resets time to 0 and stops the sound.
    EXPECT_EQ(traceTime(host, [](Asm& p) { callDrop(p, "ns", "close", {}); }), "0\n");
    EXPECT_EQ(mediaCalls(host), "stop;");
}

// The end events depend on time played, not on wall time since the start, so a pause moves them
// later.
TEST(NetStream, EndComesWhenTheClockReachesTheDurationAfterAPause) {
    SoundHost host(8);
    host.files["v.flv"] = flvFile(); // 0.2 s by its metadata
    Asm a;
    newObject(a, "nc", "NetConnection", {});
    callDrop(a, "nc", "connect", {Null{}});
    newObject(a, "ns", "NetStream", {});
    a.push("ns").op(Op::GetVariable).push("onStatus");
    a.defineFunction("", {"i"}, [](Asm& f) {
        f.push("i").op(Op::GetVariable).push("code").op(Op::GetMember).op(Op::Trace);
    });
    a.op(Op::SetMember);
    callDrop(a, "ns", "play", {"v.flv"});
    runOn(host, a, 8);
    // The stream starts at 40 ms; the clock is at 120, so 80 ms have played.
    frames(host, 3, 40); // started at 40 ms; 80 ms in
    EXPECT_EQ(traceTime(host, [](Asm& p) { callDrop(p, "ns", "pause", {true}); }), "0.08\n");
    host.output.clear();
    // Ten paused frames pass the end time counted from the start, and nothing fires.
    frames(host, 10, 40); // held past the first end time
    EXPECT_EQ(host.output, "");
    traceTime(host, [](Asm& p) { callDrop(p, "ns", "pause", {false}); });
    host.output.clear();
    // 80 + 80 = 160 ms played of 200.
    frames(host, 2, 40); // 80 ms after resuming: 40 to go
    EXPECT_EQ(host.output, "");
    frames(host, 2, 40);
    // Two more frames reach 240 ms played, so the end events fire.
    EXPECT_EQ(host.output, "NetStream.Buffer.Flush\nNetStream.Play.Stop\nNetStream.Buffer.Empty\n");
}

// ---- the other player objects ----
class PlayerObjectTest : public ::testing::TestWithParam<Case> {};
// Unlike the transform suite, each row builds all of its own objects, and two 40 ms frames run
// before the output is compared.
TEST_P(PlayerObjectTest, Traces) {
    SoundHost host(10);
    Asm a;
    GetParam().code(a);
    runOn(host, a, 10);
    frames(host, 2, 40); // dialogs and messages answer on later frames
    EXPECT_EQ(host.output, GetParam().expected);
}

// Calls ExternalInterface.method with the arguments in reverse push order, then traces the result.
void ext(Asm& a, const char* method, std::vector<PushItem> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(args.size()));
    pushPath(a, {"flash", "external", "ExternalInterface"});
    a.push(method).op(Op::CallMethod).op(Op::Trace);
}

const Case kObjects[] = {
    {"FileReferenceBrowseChecksTypesThenCancels", [](Asm& a) {
         a.push("f").push(0);
         pushPath(a, {"flash", "net"});
         // new flash.net.FileReference() with no arguments, through NewMethod on the package
         // object.
         a.push("FileReference").op(Op::NewMethod).op(Op::SetVariable);
         handler(a, "f", "onCancel", "cancelled ", true);
         // addListener with no argument returns false and is dropped; the next call registers f on
         // itself.
         callDrop(a, "f", "addListener", {});
         a.push("f").op(Op::GetVariable).push(1).push("f").op(Op::GetVariable)
          .push("addListener").op(Op::CallMethod).op(Op::Pop);
         // browse with an empty type list returns false.
         a.push(0).op(Op::InitArray).push(1).push("f").op(Op::GetVariable).push("browse").op(Op::CallMethod).op(Op::Trace);
         callTrace(a, "f", "download", {"nowhere"});
         callTrace(a, "f", "upload", {"http://example.com/"});
         // browse() with no list returns true; the cancel comes on a later frame, after "after
         // browse".
         callTrace(a, "f", "browse", {});
         a.trace("after browse");
     }, "false\nfalse\nfalse\ntrue\nafter browse\ncancelled [object Object]\n"},
    {"ExternalInterfaceHelpers", [](Asm& a) {
         pushPath(a, {"flash", "external", "ExternalInterface"});
         a.push("available").op(Op::GetMember).op(Op::Trace);
         ext(a, "call", {"f"});
         // The expected lines are: available false, call gives null, the quoted text escapes the
         // quote and backslash, and quoting "" gives null.
         ext(a, "_jsQuoteString", {"a\"b\\"});
         ext(a, "_jsQuoteString", {""});
         ext(a, "_toXML", {"<&>"});
         ext(a, "_toXML", {Undef{}});
         // x = [1, 2]: the count 2 comes after the elements 2 and 1.
         a.push("x").push(2).push(1).push(2).op(Op::InitArray).op(Op::SetVariable);
         a.push("x").op(Op::GetVariable).push(1);
         pushPath(a, {"flash", "external", "ExternalInterface"});
         a.push("_toXML").op(Op::CallMethod).op(Op::Trace);
         a.push("x").op(Op::GetVariable).push(1);
         pushPath(a, {"flash", "external", "ExternalInterface"});
         // _argumentsToXML on x gives only the number 2, while _toXML on x gives the full array.
         a.push("_argumentsToXML").op(Op::CallMethod).op(Op::Trace);
     }, "false\nnull\na\\\"b\\\nnull\n<string>&lt;&amp;&gt;</string>\n<undefined/>\n"
        "<array><property id=\"0\"><number>1</number></property><property id=\"1\"><number>2</number></property></array>\n"
        "<arguments><number>2</number></arguments>\n"},
    {"ContextMenuCopiesAreIndependent", [](Asm& a) {
         // The copy is taken after zoom is turned off and an item is added, and before
         // hideBuiltInItems.
         newObject(a, "m", "ContextMenu", {});
         a.push("m").op(Op::GetVariable).push("builtInItems").op(Op::GetMember).push("zoom").push(false).op(Op::SetMember);
         newObject(a, "i", "ContextMenuItem", {"Hi"});
         a.push("i").op(Op::GetVariable).push(1).push("m").op(Op::GetVariable).push("customItems").op(Op::GetMember)
          .push("push").op(Op::CallMethod).op(Op::Pop);
         // c = m.copy().
         a.push("c"); call(a, "m", "copy", {}); a.op(Op::SetVariable);
         callDrop(a, "m", "hideBuiltInItems", {});
         // m gives false for both zoom and save, and c gives false for zoom and true for save, so
         // hiding on m did not reach c.
         for (const char* v : {"m", "c"}) {
             a.push(v).op(Op::GetVariable).push("builtInItems").op(Op::GetMember).push("zoom").op(Op::GetMember).op(Op::Trace);
             a.push(v).op(Op::GetVariable).push("builtInItems").op(Op::GetMember).push("save").op(Op::GetMember).op(Op::Trace);
         }
         a.push("c").op(Op::GetVariable).push("customItems").op(Op::GetMember).push(0).op(Op::GetMember)
          .push("caption").op(Op::GetMember).op(Op::Trace);
         // The copied item keeps its caption but is a different object, so strict equality is
         // false.
         a.push("c").op(Op::GetVariable).push("customItems").op(Op::GetMember).push(0).op(Op::GetMember)
          .push("i").op(Op::GetVariable).op(Op::StrictEquals).op(Op::Trace);
     }, "false\nfalse\nfalse\ntrue\nHi\nfalse\n"},
    {"LocalConnectionDeliversLater", [](Asm& a) {
         newObject(a, "r", "LocalConnection", {});
         handler(a, "r", "hello", "got ", true);
         // The first connect to chan succeeds.
         callTrace(a, "r", "connect", {"chan"});
         newObject(a, "r2", "LocalConnection", {});
         // It returns false because chan is already taken.
         callTrace(a, "r2", "connect", {"CHAN"}); // names ignore letter case
         newObject(a, "s", "LocalConnection", {});
         a.push("s").op(Op::GetVariable).push("onStatus");
         a.defineFunction("", {"i"}, [](Asm& f) {
             f.push("status ").push("i").op(Op::GetVariable).push("level").op(Op::GetMember).op(Op::Add2).op(Op::Trace);
         });
         a.op(Op::SetMember);
         // The immediate results are: send to chan true, send to an unknown name true, send of
         // close false. The later frames then give a status event, got 5, and an error status for
         // the unknown name.
         callTrace(a, "s", "send", {"chan", "hello", 5});
         callTrace(a, "s", "send", {"nobody", "hello"});
         callTrace(a, "s", "send", {"chan", "close"});
         callTrace(a, "s", "domain", {});
         a.trace("sent");
     }, "true\nfalse\ntrue\ntrue\nfalse\nlocalhost\nsent\nstatus status\ngot 5\nstatus error\n"},
    {"AsNativeNumbers", [](Asm& a) {
         // ASnative(100, 0) returns a function; CallMethod with an undefined method name calls it
         // with "&", and its result is traced as %26.
         a.push("&").push(1).push(0).push(100).push(2).push("ASnative").op(Op::CallFunction)
          .push(Undef{}).op(Op::CallMethod).op(Op::Trace);
         // The index is 4 + 2^32, pushed as a double; the result is popped, yet the output still
         // gets the line hi.
         a.push("hi").push(1).push(4.0 + 4294967296.0).push(100).push(2).push("ASnative").op(Op::CallFunction)
          .push(Undef{}).op(Op::CallMethod).op(Op::Pop);
         // ASnative called with only 100 as its one argument traces undefined; the next line, with
         // three arguments, does too.
         a.push(0).push(100).push(1).push("ASnative").op(Op::CallFunction).op(Op::Trace);
         a.push(0).push(0).push(100).push(3).push("ASnative").op(Op::CallFunction).op(Op::Trace);
         a.push("d").push(5).push(1).push("Date").op(Op::NewObject).op(Op::SetVariable);
         // ASSetNative(d, 103, ",,t", 14) puts a native method t on d; d.t() then traces 5, the
         // number d was built from.
         a.push(14).push(",,t").push(103).push("d").op(Op::GetVariable).push(4).push("ASSetNative").op(Op::CallFunction).op(Op::Pop);
         callTrace(a, "d", "t", {});
     }, "%26\nhi\nundefined\nundefined\n5\n"},
};
INSTANTIATE_TEST_SUITE_P(Player, PlayerObjectTest, ::testing::ValuesIn(kObjects), caseName);

} // namespace

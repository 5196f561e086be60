// Hostile movies played by the real player with the ActionScript engine: scripts past their
// time limit, movies over their memory budget, SharedObjects filling the disk, and late
// frames. The player survives each, says what happened, and keeps answering its owner.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "Assembler.h"
#include "Fixtures.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/player/MemoryBudget.h"

namespace yx::player::testing {
namespace {

using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;

DoAction code(const Asm& a) { return DoAction{a.finish()}; }
DoAction traceAction(const std::string& text) { return code(Asm().trace(text)); }

class Log final : public LogBackend {
public:
    Log(std::vector<std::string>& traces, std::vector<std::string>& messages)
        : traces_(traces), messages_(messages) {}
    void trace(std::string_view line) override { traces_.emplace_back(line); }
    void message(std::string_view text) override { messages_.emplace_back(text); }

private:
    std::vector<std::string>& traces_;
    std::vector<std::string>& messages_;
};

// The player with the script engine, a log, and a monotonic clock that moves by `stepMs`
// at every reading (so a script "runs" as long as it reads the clock, without waiting).
struct Stage {
    std::vector<std::string> traces, messages;
    std::vector<double> readings;
    double clock = 0;
    double stepMs = 0;
    int questions = 0;
    std::vector<double> askedAt;
    Player p;

    Stage() {
        p.backends().setLog(std::make_unique<Log>(traces, messages));
        p.backends().setMonotonicClock([this] {
            clock += stepMs;
            readings.push_back(clock);
            return clock;
        });
        p.backends().setSlowScriptQuestion([this] {
            ++questions;
            askedAt.push_back(clock);
            return true;
        });
        p.setScriptEngine(yx::avm1::bridge::makeAvm1Engine(p));
    }
    void load(std::vector<uint8_t> file) { p.load(std::move(file)); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) p.advanceFrame();
    }
    bool logged(std::string_view part) const {
        for (const auto& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

void getVar(Asm& a, const char* name) { a.push(name).op(Op::GetVariable); }

// for (i = 0; i < count; i++) body(a)
void loop(Asm& a, int count, const std::function<void(Asm&)>& body) {
    a.push({"i", 0}).op(Op::SetVariable);
    a.label("loop");
    body(a);
    a.push("i");
    getVar(a, "i");
    a.op(Op::Increment).op(Op::SetVariable);
    getVar(a, "i");
    a.push(count).op(Op::Less2).ifTrue("loop");
}

// ---- the script time limit ----

struct TimeoutCase {
    const char* name;
    std::optional<uint16_t> tagSeconds; // a ScriptLimits tag, if any
    double limitMs;
};

class ScriptTimeout : public ::testing::TestWithParam<TimeoutCase> {};

// The question comes once the script has run for the movie's limit; the script stops, the
// rest of its frame and the next frame still run.
TEST_P(ScriptTimeout, StopsTheScriptAfterItsLimitAndTheMovieGoesOn) {
    const TimeoutCase& c = GetParam();
    Asm endless;
    endless.label("top").jump("top");
    std::vector<TagValue> defs;
    if (c.tagSeconds) defs.push_back(ScriptLimits{256, *c.tagSeconds});
    Stage s;
    s.stepMs = 1000;
    s.load(movie(defs, {{code(endless), traceAction("same frame")}, {traceAction("next frame")}, {}}));
    s.frames(2);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"same frame", "next frame"}));
    ASSERT_EQ(s.questions, 1);
    ASSERT_FALSE(s.readings.empty());
    // The question comes once the script has run for its limit, at the first reading of
    // the clock after it (entries before the script read the clock too).
    EXPECT_GE(s.askedAt[0] - s.readings.front(), c.limitMs);
    EXPECT_LE(s.askedAt[0] - s.readings.front(), c.limitMs + 2 * s.stepMs);
    EXPECT_TRUE(s.logged("script stopped: A script in this movie is causing Flash Player to run slowly"));
    EXPECT_FALSE(s.p.halted());
}

INSTANTIATE_TEST_SUITE_P(Limits, ScriptTimeout,
                         ::testing::Values(TimeoutCase{"default_15s", std::nullopt, 15000},
                                           TimeoutCase{"script_limits_2s", 2, 2000},
                                           TimeoutCase{"script_limits_60s", 60, 60000}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the memory budget ----

struct MemoryCase {
    const char* name;
    std::function<void(MemoryLimits&)> lower; // a small budget, so the test stays small
    std::function<void(Asm&)> script;         // runs until it is stopped
    const char* what;                         // the budget named in the message
};

class MemoryBudgetAttack : public ::testing::TestWithParam<MemoryCase> {};

// The movie is stopped with a message naming the budget; the script ends, no later frame,
// script or input runs, and the player still answers its owner.
TEST_P(MemoryBudgetAttack, StopsTheMovieWithAMessage) {
    const MemoryCase& c = GetParam();
    Stage s;
    c.lower(s.p.memory().limits);
    Asm a;
    c.script(a);
    a.trace("after the loop");
    s.load(movie({}, {{code(a)}, {traceAction("next frame")}, {}}));
    s.frames(3);
    EXPECT_TRUE(s.p.halted());
    EXPECT_NE(s.p.haltReason().find(c.what), std::string::npos) << s.p.haltReason();
    EXPECT_TRUE(s.logged("The movie was stopped"));
    EXPECT_TRUE(s.traces.empty()) << s.traces.front();
    const int frame = s.p.currentFrame();
    EXPECT_EQ(s.p.tick(s.p.frameIntervalMs() * 5), 0);
    s.p.mouseDown(1, 1);
    EXPECT_EQ(s.p.currentFrame(), frame);
    EXPECT_TRUE(s.traces.empty());
}

void newClip(Asm& a) {
    // createEmptyMovieClip("c" + i, i)
    getVar(a, "i");
    a.push("c");
    getVar(a, "i");
    a.op(Op::Add2).push(2).push("_root").op(Op::GetVariable);
    a.push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
}

void keepBitmap(Asm& a) {
    // kept.push(new flash.display.BitmapData(100, 100))
    a.push({100, 100, 2});
    getVar(a, "flash");
    a.push("display").op(Op::GetMember);
    a.push("BitmapData").op(Op::NewMethod);
    a.push(1);
    getVar(a, "kept");
    a.push("push").op(Op::CallMethod).op(Op::Pop);
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, MemoryBudgetAttack,
    ::testing::Values(
        MemoryCase{"a_million_clips",
                   [](MemoryLimits& l) { l.displayObjects = 2000; },
                   [](Asm& a) { loop(a, 1000000, newClip); }, "display objects"},
        MemoryCase{"a_clip_duplicated_a_million_times",
                   [](MemoryLimits& l) { l.displayObjects = 2000; },
                   [](Asm& a) {
                       a.push({1, "c", 2, "_root"}).op(Op::GetVariable).push("createEmptyMovieClip");
                       a.op(Op::CallMethod).op(Op::Pop);
                       loop(a, 1000000, [](Asm& b) {
                           // duplicateMovieClip("c", "d" + i, i + 10)
                           b.push("c").push("d");
                           getVar(b, "i");
                           b.op(Op::Add2);
                           getVar(b, "i");
                           b.push(16394).op(Op::Add2).op(Op::CloneSprite);
                       });
                   },
                   "display objects"},
        MemoryCase{"bitmaps_kept_in_a_loop",
                   [](MemoryLimits& l) { l.bitmapBytes = 10 * 100 * 100 * 4; },
                   [](Asm& a) {
                       a.push({"kept", 0}).op(Op::InitArray).op(Op::SetVariable);
                       loop(a, 1000000, keepBitmap);
                   },
                   "bitmaps"},
        MemoryCase{"a_string_doubled",
                   [](MemoryLimits& l) { l.stringBytes = 1 << 20; },
                   [](Asm& a) {
                       a.push({"s", "x"}).op(Op::SetVariable);
                       loop(a, 1000000, [](Asm& b) {
                           b.push("s");
                           getVar(b, "s");
                           getVar(b, "s");
                           b.op(Op::Add2).op(Op::SetVariable);
                       });
                   },
                   "strings"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bitmaps given back (dispose) leave the budget free for new ones.
TEST(MemoryBudgetUse, DisposedBitmapsGiveTheirShareBack) {
    Stage s;
    s.p.memory().limits.bitmapBytes = 3 * 100 * 100 * 4;
    Asm a;
    loop(a, 50, [](Asm& b) {
        // b = new flash.display.BitmapData(100, 100); b.dispose();
        b.push("b").push({100, 100, 2});
        getVar(b, "flash");
        b.push("display").op(Op::GetMember).push("BitmapData").op(Op::NewMethod).op(Op::SetVariable);
        b.push(0);
        getVar(b, "b");
        b.push("dispose").op(Op::CallMethod).op(Op::Pop);
    });
    a.trace("done");
    s.load(movie({}, {{code(a)}, {}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"done"}));
    EXPECT_FALSE(s.p.halted());
    EXPECT_EQ(s.p.memory().bitmapBytes(), 0u);
}

// Display objects are counted while they live: removed ones give their place back once
// their frame is over.
TEST(MemoryBudgetUse, RemovedClipsAreNotCounted) {
    Stage s;
    s.p.memory().limits.displayObjects = 50;
    s.p.setHoldAtEnd(false);
    Asm a;
    loop(a, 30, [](Asm& b) {
        newClip(b);
        // removeMovieClip of the clip just made
        b.push(0).push("c");
        getVar(b, "i");
        b.op(Op::Add2).op(Op::GetVariable).push("removeMovieClip").op(Op::CallMethod).op(Op::Pop);
    });
    a.trace("done");
    s.load(movie({}, {{code(a)}, {}}));
    s.frames(20); // 300 clips made in all, 30 at most alive at once
    EXPECT_EQ(s.traces, std::vector<std::string>(10, "done"));
    EXPECT_FALSE(s.p.halted());
}

// ---- late frames ----

// With an event loop to serve, a tick whose frames are slow runs one and drops the rest;
// without one (headless) every due frame runs.
TEST(LateFrames, ATickOfSlowFramesLeavesTheEventLoopATurn) {
    for (bool yield : {true, false}) {
        Stage s;
        s.p.setYieldWhenLate(yield);
        s.p.setHoldAtEnd(false);
        s.load(movie({}, std::vector<std::vector<TagValue>>(20)));
        s.stepMs = s.p.frameIntervalMs() * 3; // every frame takes three intervals
        EXPECT_EQ(s.p.tick(s.p.frameIntervalMs() * 6), yield ? 1 : 6) << yield;
        s.stepMs = 0; // quick frames again: all that fall due run
        EXPECT_EQ(s.p.tick(s.p.frameIntervalMs() * 3), 3) << yield;
    }
}

// ---- SharedObject storage ----

struct StorageFolder {
    std::filesystem::path root;
    StorageFolder() {
        root = std::filesystem::temp_directory_path() /
               ("yx-limits-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "store");
    }
    ~StorageFolder() { std::filesystem::remove_all(root); }
    uint64_t bytesUnder(const std::filesystem::path& p) const {
        uint64_t total = 0;
        for (auto& e : std::filesystem::recursive_directory_iterator(p))
            if (e.is_regular_file()) total += e.file_size();
        return total;
    }
    // Every file under the root, relative to it.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root).string());
        return out;
    }
};

// so = SharedObject.getLocal(name, path); so.data.v = text; trace(so.flush());
void flushStore(Asm& a, const std::function<void(Asm&)>& name, const std::string& path,
                const std::string& text) {
    a.push("so").push(path);
    name(a);
    a.push(2);
    getVar(a, "SharedObject");
    a.push("getLocal").op(Op::CallMethod).op(Op::SetVariable);
    getVar(a, "so");
    a.push("data").op(Op::GetMember).push({"v", text}).op(Op::SetMember);
    a.push(0);
    getVar(a, "so");
    a.push("flush").op(Op::CallMethod);
}

// A movie writing stores in a loop fills its 100 KB and no more: flush answers "pending" (the
// room is asked for, and refused) from then on, and the disk holds at most the quota.
TEST(SharedObjectQuota, StoresInALoopStopAtTheQuota) {
    StorageFolder dir;
    Stage s;
    s.p.setStorageFolder((dir.root / "store").string());
    Asm a;
    a.push({"refused", 0}).op(Op::SetVariable);
    loop(a, 400, [](Asm& b) {
        flushStore(b, [](Asm& n) {
            n.push("n");
            getVar(n, "i");
            n.op(Op::Add2);
        }, "/", std::string(1000, 'x'));
        // refused += (flush() == "pending")
        b.push("pending").op(Op::StrictEquals);
        b.push("refused").op(Op::StackSwap);
        getVar(b, "refused");
        b.op(Op::Add2).op(Op::SetVariable);
    });
    getVar(a, "refused");
    a.op(Op::Trace);
    s.load(movie({}, {{code(a)}, {}}));
    s.frames(1);
    ASSERT_EQ(s.traces.size(), 1u);
    const int refused = std::stoi(s.traces[0]);
    EXPECT_GT(refused, 250);
    EXPECT_LT(refused, 350);
    EXPECT_LE(dir.bytesUnder(dir.root / "store"), 100u * 1024);
    EXPECT_TRUE(s.logged("shared object not saved"));
}

struct FlushCase {
    const char* name;
    int doublings;        // the data written: "x" doubled this many times
    std::optional<double> minDiskSpace;
    const char* result;   // what flush answers
    bool failedStatus;    // onStatus is told SharedObject.Flush.Failed afterwards
};

class SharedObjectFlush : public ::testing::TestWithParam<FlushCase> {};

// Within the movie's allowance flush writes and answers true; past it (the data, or the room
// asked for) it answers "pending", as when Flash Player asks the user, and the refusal comes
// on a later frame through onStatus; nothing is written then.
TEST_P(SharedObjectFlush, AnswersTrueOnlyWithinTheQuota) {
    const FlushCase& c = GetParam();
    StorageFolder dir;
    Stage s;
    s.p.setStorageFolder((dir.root / "store").string());
    Asm a;
    a.push("so").push("/").push("one").push(2);
    getVar(a, "SharedObject");
    a.push("getLocal").op(Op::CallMethod).op(Op::SetVariable);
    // so.onStatus = function (info) { trace(info.code + " " + info.level); }
    getVar(a, "so");
    a.push("onStatus");
    a.defineFunction("", {"info"}, [](Asm& f) {
        getVar(f, "info");
        f.push("code").op(Op::GetMember).push(" ").op(Op::Add2);
        getVar(f, "info");
        f.push("level").op(Op::GetMember).op(Op::Add2).op(Op::Trace);
    });
    a.op(Op::SetMember);
    a.push({"v", "x"}).op(Op::SetVariable);
    for (int i = 0; i < c.doublings; ++i) {
        a.push("v");
        getVar(a, "v");
        getVar(a, "v");
        a.op(Op::Add2).op(Op::SetVariable);
    }
    getVar(a, "so");
    a.push("data").op(Op::GetMember).push("v");
    getVar(a, "v");
    a.op(Op::SetMember);
    if (c.minDiskSpace) a.push(*c.minDiskSpace).push(1);
    else a.push(0);
    getVar(a, "so");
    a.push("flush").op(Op::CallMethod).op(Op::Trace);
    a.push(0);
    getVar(a, "so");
    a.push("getSize").op(Op::CallMethod).op(Op::Trace);
    s.load(movie({}, {{code(a)}, {}, {}}));
    s.frames(1);
    ASSERT_EQ(s.traces.size(), 2u);
    EXPECT_EQ(s.traces[0], c.result);
    // getSize counts the data whether or not it could be written.
    EXPECT_GT(std::stod(s.traces[1]), double(uint64_t(1) << c.doublings));
    EXPECT_EQ(dir.bytesUnder(dir.root / "store") > 0, std::string(c.result) == "true");
    s.p.advanceTime(100); // the refusal is delivered with the movie's timers
    s.frames(1);
    std::vector<std::string> later(s.traces.begin() + 2, s.traces.end());
    EXPECT_EQ(later, c.failedStatus ? std::vector<std::string>{"SharedObject.Flush.Failed error"}
                                    : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Quota, SharedObjectFlush,
    ::testing::Values(FlushCase{"small", 0, std::nullopt, "true", false},
                      FlushCase{"small_asking_for_room_within", 0, 50 * 1024, "true", false},
                      FlushCase{"small_asking_for_exactly_the_quota", 0, 100 * 1024, "true", false},
                      FlushCase{"small_asking_for_more_than_the_quota", 0, 200 * 1024, "pending", true},
                      FlushCase{"small_asking_for_a_negative_room", 0, -5, "true", false},
                      FlushCase{"64_KB_within_the_quota", 16, std::nullopt, "true", false},
                      FlushCase{"128_KB_over_the_quota", 17, std::nullopt, "pending", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A player keeping no stores (no storage folder) refuses outright: false, and no question.
TEST(SharedObjectFlushWithoutStorage, AnswersFalse) {
    Stage s;
    Asm a;
    flushStore(a, [](Asm& n) { n.push("x"); }, "/", "data");
    a.op(Op::Trace);
    s.load(movie({}, {{code(a)}, {}, {}}));
    s.frames(3);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"false"}));
}

// Names and paths chosen to climb out of the storage folder stay inside it.
TEST(SharedObjectPaths, NothingIsWrittenOutsideTheStorageFolder) {
    StorageFolder dir;
    Stage s;
    s.p.setUrl((dir.root / "store" / "movie.swf").string());
    s.p.setStorageFolder((dir.root / "store").string());
    Asm a;
    const char* names[] = {"../../escaped", "a/../../../b", "..", "/etc/passwd", "名字/../..", "\x01\x7f.", "...."};
    const char* paths[] = {"/../../..", "../../../../tmp", "/", "//../..", "\\..\\..", "C:/Windows"};
    for (const char* name : names)
        for (const char* path : paths) {
            flushStore(a, [name](Asm& n) { n.push(name); }, path, "data");
            a.op(Op::Pop);
        }
    a.trace("done");
    s.load(movie({}, {{code(a)}, {}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"done"}));
    for (const std::string& f : dir.files()) EXPECT_EQ(f.rfind("store/", 0), 0u) << f;
    EXPECT_FALSE(dir.files().empty());
}

// A link planted in the storage folder does not lead a store's write elsewhere.
TEST(SharedObjectPaths, ALinkInTheFolderIsNotFollowed) {
    StorageFolder dir;
    std::filesystem::create_directories(dir.root / "elsewhere");
    std::filesystem::create_directories(dir.root / "store" / "movie.swf");
    std::filesystem::create_directory_symlink(dir.root / "elsewhere", dir.root / "store" / "movie.swf" / "_");
    Stage s;
    s.p.setUrl((dir.root / "movie.swf").string());
    s.p.setStorageFolder((dir.root / "store").string());
    Asm a;
    flushStore(a, [](Asm& n) { n.push("x"); }, "/", "data");
    a.op(Op::Trace);
    s.load(movie({}, {{code(a)}, {}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"false"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.root / "elsewhere"));
}

} // namespace
} // namespace yx::player::testing

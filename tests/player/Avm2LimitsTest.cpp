// ActionScript 3 movies against the player's limits, played by the real player and machine:
// a frame script past the movie's time limit is stopped after the owner's question and the
// movie goes on; strings past their budget stop the movie with a message.
#include <gtest/gtest.h>

#include <optional>

#include "AbcBuilder.h"
#include "Fixtures.h"
#include "engine/avm2/bridge/Avm2Engine.h"
#include "engine/player/MemoryBudget.h"

namespace yx::player::testing {
namespace {

using yx::avm2::test::AbcBuilder;
using yx::avm2::test::CodeBuilder;

namespace op {
enum : uint8_t {
    label = 0x09, jump = 0x10, pushstring = 0x2C, pushscope = 0x30, callpropvoid = 0x4F,
    returnvoid = 0x47, findpropstrict = 0x5D, getlocal0 = 0xD0, getlocal1 = 0xD1,
    setlocal1 = 0xD5, add = 0xA0,
};
}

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

// The player with the ActionScript 3 engine, a log, and a clock that moves by a second at
// every reading.
struct Stage {
    std::vector<std::string> traces, messages;
    double clock = 0;
    std::vector<double> askedAt;
    Player p;

    Stage() {
        p.backends().setLog(std::make_unique<Log>(traces, messages));
        p.backends().setMonotonicClock([this] { return clock += 1000; });
        p.backends().setSlowScriptQuestion([this] {
            askedAt.push_back(clock);
            return true;
        });
        p.setScriptEngine(yx::avm2::bridge::makeAvm2Engine(p));
    }
    bool logged(std::string_view part) const {
        for (const auto& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    bool traced(std::string_view part) const {
        for (const auto& t : traces)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

DoAbc abcTag(std::vector<uint8_t> abc) {
    DoAbc t;
    t.abc = std::move(abc);
    return t;
}

DoAbc traceScript(const std::string& text) {
    AbcBuilder b;
    CodeBuilder c;
    const uint32_t trace = b.publicName("trace");
    c.op(op::getlocal0).op(op::pushscope).op(op::findpropstrict, trace);
    c.op(op::pushstring, b.string(text)).op(op::callpropvoid, trace, 1).op(op::returnvoid);
    return abcTag(AbcBuilder::scriptOnly(b, c));
}

// for (;;) body
DoAbc loopScript(const std::function<void(AbcBuilder&, CodeBuilder&)>& setup,
                 const std::function<void(AbcBuilder&, CodeBuilder&)>& body) {
    AbcBuilder b;
    CodeBuilder c;
    c.op(op::getlocal0).op(op::pushscope);
    setup(b, c);
    const size_t top = c.size();
    c.op(op::label);
    body(b, c);
    c.branch(op::jump, top);
    return abcTag(AbcBuilder::scriptOnly(b, c));
}

DoAbc endlessScript() {
    return loopScript([](AbcBuilder&, CodeBuilder&) {}, [](AbcBuilder&, CodeBuilder&) {});
}

std::vector<uint8_t> as3Movie(std::vector<TagValue> definitions, const std::vector<std::vector<TagValue>>& frames) {
    FileAttributes attributes;
    attributes.actionScript3 = true;
    definitions.insert(definitions.begin(), attributes);
    return movie(definitions, frames, 24, 10);
}

struct TimeoutCase {
    const char* name;
    std::optional<uint16_t> tagSeconds;
    double limitMs;
};

class As3ScriptTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(As3ScriptTimeout, StopsTheScriptAfterTheQuestionAndTheMovieGoesOn) {
    const TimeoutCase& c = GetParam();
    std::vector<TagValue> defs;
    if (c.tagSeconds) defs.push_back(ScriptLimits{256, *c.tagSeconds});
    Stage s;
    s.p.load(as3Movie(defs, {{endlessScript()}, {traceScript("next frame")}, {}}));
    s.p.advanceFrame();
    s.p.advanceFrame();
    ASSERT_EQ(s.askedAt.size(), 1u);
    EXPECT_GE(s.askedAt[0], c.limitMs);
    EXPECT_LE(s.askedAt[0], c.limitMs + 4000); // the few readings before the script began
    EXPECT_TRUE(s.traced("ScriptTimeoutError: Error #1502"));
    EXPECT_TRUE(s.traced("next frame"));
    EXPECT_TRUE(s.logged("script stopped: A script in this movie is causing Flash Player to run slowly"));
    EXPECT_FALSE(s.p.halted());
}

INSTANTIATE_TEST_SUITE_P(Limits, As3ScriptTimeout,
                         ::testing::Values(TimeoutCase{"default_15s", std::nullopt, 15000},
                                           TimeoutCase{"script_limits_3s", 3, 3000},
                                           TimeoutCase{"script_limits_40s", 40, 40000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StringCase {
    const char* name;
    std::string piece; // s = "" then s = s + piece, or s = s + s when empty
};

class As3StringBudget : public ::testing::TestWithParam<StringCase> {};

// A string grown without end: the movie stops with the budget's message (or the script ends
// in a memory error at the longest string), and nothing of the movie runs after that.
TEST_P(As3StringBudget, AGrowingStringStopsWithoutTakingTheMachine) {
    const std::string piece = GetParam().piece;
    auto grow = loopScript(
        [&](AbcBuilder& b, CodeBuilder& c) { c.op(op::pushstring, b.string("0123456789abcdef")).op(op::setlocal1); },
        [&](AbcBuilder& b, CodeBuilder& c) {
            c.op(op::getlocal1);
            if (piece.empty()) c.op(op::getlocal1);
            else c.op(op::pushstring, b.string(piece));
            c.op(op::add).op(op::setlocal1);
        });
    Stage s;
    s.p.memory().limits.stringBytes = 4 << 20;
    s.p.memory().limits.stringHeapBytes = 32 << 20;
    s.p.load(as3Movie({}, {{grow}, {traceScript("next frame")}, {}}));
    s.p.advanceFrame();
    s.p.advanceFrame();
    if (piece.empty()) {
        // Doubling reaches the longest string long before the heap's budget.
        EXPECT_TRUE(s.traced("MemoryError: Error #1000"));
        EXPECT_FALSE(s.p.halted());
        EXPECT_TRUE(s.traced("next frame"));
    } else {
        EXPECT_TRUE(s.p.halted());
        EXPECT_EQ(s.p.haltReason(), MemoryBudget::overMessage("strings"));
        EXPECT_FALSE(s.traced("next frame"));
    }
    EXPECT_TRUE(s.askedAt.empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, As3StringBudget,
                         ::testing::Values(StringCase{"doubled", ""},
                                           StringCase{"concatenated_forever", std::string(2000, 'x')}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace yx::player::testing

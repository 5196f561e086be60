// Player objects through the real player: SharedObject stores in a real folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "Assembler.h"
#include "Fixtures.h"
#include "engine/avm1/bridge/Avm1Engine.h"

namespace yx::avm1::bridge {
namespace {

using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;
using yx::player::testing::movie;
using yx::player::testing::TraceLog;

// A folder of its own under the system's temporary folder, removed afterwards.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("yx-so-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::vector<std::string> play(const Asm& a, const std::string& folder) {
    std::vector<std::string> traces;
    player::Player p;
    p.backends().setLog(std::make_unique<TraceLog>(traces));
    p.setScriptEngine(makeAvm1Engine(p));
    p.setStorageFolder(folder);
    p.load(movie({}, {{format::DoAction{a.finish()}}}));
    p.advanceFrame();
    return traces;
}

void getLocal(Asm& a) {
    a.push("so").push("prefs").push(1).push("SharedObject").op(Op::GetVariable).push("getLocal")
        .op(Op::CallMethod).op(Op::SetVariable);
}

TEST(SharedObjectFiles, StoreSurvivesThePlayerAndClearRemovesIt) {
    TempFolder dir;
    Asm write;
    getLocal(write);
    write.push("so").op(Op::GetVariable).push("data").op(Op::GetMember).push("v").push(5).op(Op::SetMember);
    write.push(0).push("so").op(Op::GetVariable).push("flush").op(Op::CallMethod).op(Op::Trace);
    EXPECT_EQ(play(write, dir.path.string()), (std::vector<std::string>{"true"}));

    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir.path))
        if (e.is_regular_file()) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "prefs.sol");

    Asm read;
    getLocal(read);
    read.push("so").op(Op::GetVariable).push("data").op(Op::GetMember).push("v").op(Op::GetMember).op(Op::Trace);
    read.push(0).push("so").op(Op::GetVariable).push("clear").op(Op::CallMethod).op(Op::Pop);
    EXPECT_EQ(play(read, dir.path.string()), (std::vector<std::string>{"5"}));
    EXPECT_FALSE(std::filesystem::exists(files[0]));
}

TEST(SharedObjectFiles, DamagedFileAndNoFolder) {
    TempFolder dir;
    Asm write;
    getLocal(write);
    write.push("so").op(Op::GetVariable).push("data").op(Op::GetMember).push("v").push(5).op(Op::SetMember);
    write.push(0).push("so").op(Op::GetVariable).push("flush").op(Op::CallMethod).op(Op::Trace);
    // Without a folder nothing can be kept: flush says so.
    EXPECT_EQ(play(write, ""), (std::vector<std::string>{"false"}));
    play(write, dir.path.string());
    for (auto& e : std::filesystem::recursive_directory_iterator(dir.path))
        if (e.is_regular_file()) std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << "garbage";
    Asm read;
    getLocal(read);
    read.push("so").op(Op::GetVariable).push("data").op(Op::GetMember).push("v").op(Op::GetMember).op(Op::Trace);
    EXPECT_EQ(play(read, dir.path.string()), (std::vector<std::string>{"undefined"}));
}

} // namespace
} // namespace yx::avm1::bridge

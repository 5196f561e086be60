// Loading from inside movies: the folder backend's rules on real files, and whole movies
// from the SWF writer loading other movies and variables through the real engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Assembler.h"
#include "Fixtures.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/format/Strings.h"
#include "engine/player/LoadService.h"

namespace yx::avm1::bridge {
namespace {

namespace fs = std::filesystem;
using namespace yx::format;
using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;
using yx::player::testing::button;
using yx::player::testing::movie;
using yx::player::testing::TraceLog;

// A real folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "yx-load-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        fs::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const std::string& name, const std::string& text) const {
        write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

private:
    fs::path path_;
};

DoAction code(const Asm& a) { return DoAction{a.finish()}; }

// GetURL2 as movies store it: method in the low bits, load-target 0x40, load-variables 0x80.
Asm& getUrl2(Asm& a, const std::string& url, const std::string& target, uint8_t flags) {
    return a.push(url).push(target).raw({0x9A, 1, 0, flags});
}

struct Stage {
    std::vector<std::string> traces;
    player::Player p;
    Stage(const TempDir& dir, const std::string& file) {
        p.backends().setLog(std::make_unique<TraceLog>(traces));
        p.setScriptEngine(makeAvm1Engine(p));
        p.setUrl("file://" + (dir.path() / file).string());
        p.loadService().setBackend(std::make_unique<player::FolderLoadBackend>(dir.path().string(), false));
        std::ifstream in(dir.path() / file, std::ios::binary);
        p.load(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) p.advanceFrame();
    }
};

TEST(FolderLoadBackend, ReadsOnlyInsideItsFolder) {
    TempDir dir;
    dir.write("movie.swf", "M");
    dir.write("data/vars.txt", "a=1");
    dir.write("localhost/remote.txt", "R");
    const std::string base = "file://" + (dir.path() / "movie.swf").string();
    const std::string sub = "file://" + (dir.path() / "data" / "x.swf").string();
    struct Case {
        const char* url;
        std::string base;
        bool mapHosts;
        const char* expected; // file contents, or null: refused
    } cases[] = {
        {"data/vars.txt", base, false, "a=1"},
        {"data/vars.txt?x=1#top", base, false, "a=1"},      // query and fragment ignored
        {"vars.txt", sub, false, "a=1"},                    // relative to the asking movie
        {"../movie.swf", sub, false, "M"},                  // up, still inside
        {"/data/vars.txt", base, false, "a=1"},             // rooted at the folder
        {"../../etc/passwd", base, false, nullptr},         // escapes the folder
        {"missing.txt", base, false, nullptr},
        {"http://localhost/remote.txt", base, false, nullptr},  // networking is off
        {"http://localhost/remote.txt", base, true, "R"},       // a test case's host folder
        {"https://localhost/../movie.swf", base, true, nullptr}, // host folders stay put
        {"ftp://localhost/remote.txt", base, true, nullptr},
        {"", base, true, nullptr},
    };
    for (const Case& c : cases) {
        player::FolderLoadBackend backend(dir.path().string(), c.mapHosts);
        player::LoadResult r = backend.fetch(c.url, c.base, player::HttpMethod::None, {});
        SCOPED_TRACE(c.url);
        EXPECT_EQ(r.ok, c.expected != nullptr) << r.error;
        if (c.expected && r.ok) {
            EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.expected);
            EXPECT_EQ(r.url.rfind("file://", 0), 0u);
        }
        if (!c.expected) {
            EXPECT_FALSE(r.error.empty());
        }
    }
    // file: URLs name real paths and must lie inside the folder too.
    player::FolderLoadBackend backend(dir.path().string(), false);
    EXPECT_TRUE(backend.fetch(base, "", player::HttpMethod::None, {}).ok);
    EXPECT_FALSE(backend.fetch("file:///etc/hostname", "", player::HttpMethod::None, {}).ok);
}

TEST(Loading, NullBackendRefusesAndThePlayerPlaysOn) {
    std::vector<std::string> traces;
    player::Player p;
    p.backends().setLog(std::make_unique<TraceLog>(traces));
    p.setScriptEngine(makeAvm1Engine(p));
    Asm a;
    getUrl2(a, "child.swf", "_level1", 0x40).trace("asked");
    Asm probe;
    probe.push("_level1").op(Op::GetVariable).op(Op::TypeOf).op(Op::Trace);
    p.load(movie({}, {{code(a)}, {code(probe)}}, 24, 8));
    for (int i = 0; i < 2; ++i) p.advanceFrame();
    EXPECT_EQ(traces, (std::vector<std::string>{"asked", "undefined"}));
    EXPECT_EQ(p.level(1), nullptr);
}

TEST(Loading, MoviesLoadIntoLevelsOnALaterFrameInRequestOrder) {
    TempDir dir;
    // Each child traces its own level path and SWF version on its first frame.
    auto child = [](const std::string& name) {
        Asm a;
        a.trace(name);
        a.push("this").op(Op::GetVariable).op(Op::Trace);
        a.push(0.0).push("this").op(Op::GetVariable).push("getSWFVersion").op(Op::CallMethod).op(Op::Trace);
        return movie({}, {{code(a)}}, 24, 6);
    };
    dir.write("b.swf", child("b"));
    dir.write("sub/a.swf", child("a"));
    Asm ask;
    getUrl2(ask, "b.swf", "_level3", 0x40);
    getUrl2(ask, "sub/a.swf", "_level1", 0x40);
    ask.trace("asked");
    Asm after;
    after.trace("frame 2");
    dir.write("main.swf", movie({}, {{code(ask)}, {code(after)}, {}}, 24, 8));

    Stage s(dir, "main.swf");
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"asked"}));
    // Served after the frame that asked: there, but its first frame runs with the next.
    ASSERT_NE(s.p.level(1), nullptr);
    EXPECT_FALSE(s.p.level(1)->hasRunFirstFrame());
    s.frames(1);
    // Served in the order asked; newest content runs first, as clips do.
    EXPECT_EQ(s.traces, (std::vector<std::string>{"asked", "a", "_level1", "6", "b", "_level3", "6",
                                                  "frame 2"}));
    ASSERT_NE(s.p.level(1), nullptr);
    ASSERT_NE(s.p.level(3), nullptr);
    EXPECT_EQ(s.p.level(1)->swfVersion(), 6);
    EXPECT_EQ(s.p.root()->swfVersion(), 8);
    EXPECT_EQ(s.p.levels().size(), 3u);
}

TEST(Loading, LoadVariablesSetsTheTargetsVariablesAsStrings) {
    TempDir dir;
    dir.write("vars.txt", "greeting=hello+there&n=%34%32&empty=&=skipped");
    Asm ask;
    getUrl2(ask, "vars.txt", "_level0", 0x80);
    Asm show;
    for (const char* name : {"greeting", "n", "empty"}) {
        show.push(name).op(Op::GetVariable).op(Op::Trace);
    }
    show.push("n").op(Op::GetVariable).op(Op::TypeOf).op(Op::Trace);
    dir.write("main.swf", movie({}, {{code(ask)}, {code(show)}}, 24, 8));
    Stage s(dir, "main.swf");
    s.frames(2);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"hello there", "42", "", "string"}));
}

// Loaded text is Unicode (UTF-8, or UTF-16 after its byte order mark) unless the movie is
// SWF 5 or older or sets System.useCodepage: then it is in the user's code page (here
// Windows-1252, as on a Western system).
struct LoadedTextCase {
    uint8_t version;
    bool useCodepage;
    std::vector<uint8_t> file;
    std::string shown;
};

class LoadedText : public ::testing::TestWithParam<LoadedTextCase> {
protected:
    void SetUp() override { setLegacyCodePage(CodePage::Western); }
};

TEST_P(LoadedText, IsDecodedByVersionAndUseCodepage) {
    const auto c = GetParam();
    TempDir dir;
    dir.write("vars.txt", c.file);
    Asm ask;
    if (c.useCodepage)
        ask.push("System").op(Op::GetVariable).push({"useCodepage", true}).op(Op::SetMember);
    getUrl2(ask, "vars.txt", "_level0", 0x80);
    Asm show;
    show.push("v").op(Op::GetVariable).op(Op::Trace);
    dir.write("main.swf", movie({}, {{code(ask)}, {code(show)}}, 24, c.version));
    Stage s(dir, "main.swf");
    s.frames(2);
    EXPECT_EQ(s.traces, (std::vector<std::string>{c.shown}));
}

INSTANTIATE_TEST_SUITE_P(
    Loading, LoadedText,
    ::testing::Values(
        LoadedTextCase{8, false, {'v', '=', 0xC3, 0xA9, 't', 0xC3, 0xA9}, "été"}, // UTF-8
        LoadedTextCase{8, false, {0xEF, 0xBB, 0xBF, 'v', '=', 'o', 'k'}, "ok"}, // UTF-8 mark
        LoadedTextCase{8, false, {0xFF, 0xFE, 'v', 0, '=', 0, 0xE9, 0}, "é"},   // UTF-16LE
        LoadedTextCase{8, false, {0xFE, 0xFF, 0, 'v', 0, '=', 0x4E, 0x2D}, "中"}, // UTF-16BE
        LoadedTextCase{8, true, {'v', '=', 0xE9, 't', 0xE9}, "été"},         // code page
        LoadedTextCase{6, true, {'v', '=', 0xC3, 0xA9}, "Ã©"},              // code page
        LoadedTextCase{5, false, {'v', '=', 0xE9, 't', 0xE9}, "été"},        // SWF 5
        LoadedTextCase{5, false, {'v', '=', 0xC3, 0xA9}, "Ã©"},             // SWF 5
        LoadedTextCase{5, false, {'v', '=', '%', 'E', '9', '+'}, "é "},      // escaped byte
        LoadedTextCase{8, false, {'v', '=', '%', 'C', '3', '%', 'A', '9'}, "é"})); // escaped UTF-8

TEST(Loading, BadFilesLeaveTheTargetAsItWasAndThePlayerRunning) {
    TempDir dir;
    dir.write("truncated.swf", std::vector<uint8_t>{'F', 'W', 'S', 8, 100, 0});
    Asm ask;
    getUrl2(ask, "truncated.swf", "_level2", 0x40);
    getUrl2(ask, "nothere.swf", "_level4", 0x40);
    getUrl2(ask, "../outside.swf", "_level5", 0x40);
    Asm after;
    after.trace("still here");
    dir.write("main.swf", movie({}, {{code(ask)}, {code(after)}}, 24, 8));
    Stage s(dir, "main.swf");
    s.frames(2);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"still here"}));
    EXPECT_EQ(s.p.level(2), nullptr);
    EXPECT_EQ(s.p.level(4), nullptr);
    EXPECT_EQ(s.p.level(5), nullptr);
}

TEST(Loading, UnloadingALevelWaitsForTheFrameToEnd) {
    TempDir dir;
    dir.write("child.swf", movie({}, {{}}, 24, 8));
    Asm load;
    getUrl2(load, "child.swf", "_level1", 0x40);
    Asm unload;
    getUrl2(unload, "", "_level1", 0x40);
    unload.push("_level1").op(Op::GetVariable).op(Op::TypeOf).op(Op::Trace);
    Asm gone;
    gone.push("_level1").op(Op::GetVariable).op(Op::TypeOf).op(Op::Trace);
    dir.write("main.swf", movie({}, {{code(load)}, {code(unload)}, {code(gone)}}, 24, 8));
    Stage s(dir, "main.swf");
    s.frames(3);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"movieclip", "undefined"}));
}

TEST(Loading, ImportedSymbolsPlayWithTheirOwnMoviesCharacters) {
    TempDir dir;
    // The library movie: sprite 1 shows its shape 2 and traces on its first frame.
    PlaceObject shape = yx::player::testing::place(1, 2);
    Asm hello;
    hello.trace("imported sprite runs");
    dir.write("lib.swf", movie({yx::player::testing::rectShape(2, 0, 0, 30, 10, RGBA{255, 0, 0, 255}),
                                yx::player::testing::sprite(1, {{shape, code(hello)}}, 8),
                                ExportAssets{{AssetLink{1, "Thing"}}}},
                               {{}}, 24, 8));
    // The main movie knows the symbol as its character 7; it also imports itself, which
    // must stop, and a symbol the library does not export.
    ImportAssets imp;
    imp.url = "lib.swf";
    imp.assets = {AssetLink{7, "Thing"}, AssetLink{8, "Nothing"}};
    ImportAssets self;
    self.url = "main.swf";
    self.assets = {AssetLink{9, "Thing"}};
    PlaceObject use = yx::player::testing::place(1, 7);
    use.name = "t";
    dir.write("main.swf", movie({imp, self}, {{use}}, 24, 8));

    Stage s(dir, "main.swf");
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"imported sprite runs"}));
    ASSERT_NE(s.p.root(), nullptr);
    auto* t = s.p.root()->childAtDepth(1);
    ASSERT_NE(t, nullptr);
    auto* clip = t->asMovieClip();
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->childAtDepth(1), nullptr); // shape 2 came from the library movie
    EXPECT_EQ(clip->childAtDepth(1)->type(), player::DisplayType::Shape);
    EXPECT_DOUBLE_EQ(t->width(), 30);
}

TEST(Loading, AMovieLoadedIntoAClipKeepsItsPlaceAndNameButNotItsVariables) {
    TempDir dir;
    Asm child;
    child.push("this").op(Op::GetVariable).op(Op::Trace);
    child.push("x").op(Op::GetVariable).op(Op::Trace);
    dir.write("child.swf", movie({}, {{code(child)}}, 24, 8));
    PlaceObject holder = yx::player::testing::place(1, 1, 40, 30);
    holder.name = "holder";
    Asm ask;
    ask.push("holder.x").push("kept?").op(Op::SetVariable);
    getUrl2(ask, "child.swf", "holder", 0x40);
    dir.write("main.swf", movie({yx::player::testing::sprite(1, {{}}, 8)}, {{holder, code(ask)}, {}, {}}, 24, 8));
    Stage s(dir, "main.swf");
    s.frames(2);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"_level0.holder", "undefined"}));
    auto* clip = s.p.root()->childAtDepth(1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "holder");
    EXPECT_DOUBLE_EQ(clip->x(), 40);
    EXPECT_DOUBLE_EQ(clip->y(), 30);
    EXPECT_EQ(clip->swfVersion(), 8);
}

TEST(Loading, ButtonsInAHigherLevelTakeTheMouseFirst) {
    namespace C = format::ButtonCondition;
    // The same button in both movies, at the same place; the one in _level1 is on top.
    auto withButton = [](uint8_t version) {
        DefineButton b = button(20, 1);
        Asm release;
        release.push("this").op(Op::GetVariable).op(Op::Trace);
        b.actions = {ButtonAction{C::OverDownToOverUp, release.finish()}};
        return std::vector<TagValue>{yx::player::testing::rectShape(1, 0, 0, 10, 10, {255, 0, 0}), b};
    };
    TempDir dir;
    dir.write("child.swf", movie(withButton(8), {{yx::player::testing::place(1, 20, 50, 50)}}, 24, 8));
    Asm ask;
    getUrl2(ask, "child.swf", "_level1", 0x40).op(Op::Stop);
    dir.write("main.swf", movie(withButton(8), {{yx::player::testing::place(1, 20, 50, 50), code(ask)}}, 24, 8));
    Stage s(dir, "main.swf");
    s.frames(2);
    s.p.mouseMove(55, 55);
    s.p.mouseDown(55, 55);
    s.p.mouseUp(55, 55);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"_level1"}));
}

} // namespace
} // namespace yx::avm1::bridge

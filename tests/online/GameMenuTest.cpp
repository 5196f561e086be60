// Games catalogue: splitting, menu fill, and launching a game through the controller.
#include "TestSupport.h"
#include "online/UGameMenu.h"
#include "online/UMyRes.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

// ---- SplitText -----------------------------------------------------------------------------

struct SplitCase {
    // Becomes the test's name through the naming lambda at the end of the instantiation, so it has
    // to be unique and usable as a test identifier.
    const char* name;
    QString text;
    QString separator;
    QStringList expected;
};

class SplitTextTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, FollowsTheCatalogueRule) {
    EXPECT_EQ(SplitText(GetParam().text, GetParam().separator), GetParam().expected);
}

// The cases pin down the rule from the caller's side. The whole text is trimmed, but the pieces
// are not. One trailing separator adds nothing, and a blank remainder is dropped. Matching is
// case-sensitive. For example, "a;;" yields {"a", ";"} and ";" alone yields {";"}.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextTest,
    testing::Values(SplitCase{"Plain", "a;b;c", ";", {"a", "b", "c"}},
                    SplitCase{"TrailingSeparatorAddsNothing", "a;b;", ";", {"a", "b"}},
                    SplitCase{"EmptyPiecesBetweenAndBefore", ";a;;b", ";", {"", "a", "", "b"}},
                    SplitCase{"TwoTrailingSeparatorsLeaveOne", "a;;", ";", {"a", ";"}},
                    SplitCase{"SeparatorAlone", ";", ";", {";"}},
                    SplitCase{"WholeTextTrimmedPiecesNot", " \r\n a , b \t", ",", {"a ", " b"}},
                    SplitCase{"BlankRemainderDropped", "a; \n", ";", {"a"}},
                    SplitCase{"Empty", "", ";", {}}, SplitCase{"OnlyBlanks", " \t ", ";", {}},
                    SplitCase{"NoSeparator", "abc", ",", {"abc"}},
                    SplitCase{"CaseSensitiveMultiCharacter", "aXbxc", "X", {"a", "bxc"}},
                    SplitCase{"ChineseText", "动画,弹跳,bounce", ",", {"动画", "弹跳", "bounce"}},
                    SplitCase{"EmptySeparator", "ab", "", {"ab"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- menu fill -----------------------------------------------------------------------------

using MenuShape = std::vector<std::pair<QString, QStringList>>;

// The popup puts ordinary items on both sides of the games submenu, so LoadGameMenu has to pick
// that submenu out from among its siblings.
class GameMenuTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        popup.addAction("打开");
        popup.addSeparator();
        games = popup.addMenu(kGamesItemCaption);
        popup.addAction("全屏");
        // Registering the launcher here and clearing it in TearDown keeps it from pointing at this
        // fixture's host after the fixture has been destroyed.
        SetGameLauncher(&host);
    }
    void TearDown() override {
        SetGameLauncher(nullptr);
        OnlineTest::TearDown();
    }

    // QFile::copy does not overwrite an existing file, so the old library is removed first. The
    // catalogue text is put in YX_TEST_CATALOGUE for the copied test companion. These tests treat
    // that text as the game list the library reports.
    void InstallLibrary(const QByteArray& catalogue) {
        QFile::remove(ProgramFile(kLibraryFileName));
        ASSERT_TRUE(QFile::copy(YX_TEST_COMPANION, ProgramFile(kLibraryFileName)));
        qputenv("YX_TEST_CATALOGUE", catalogue);
    }

    // Flattens the menu into pairs of category caption and game titles. A top-level item with no
    // submenu still appears, with an empty list, so a stray plain item makes a comparison fail
    // instead of being skipped.
    static MenuShape Shape(const QMenu* menu) {
        MenuShape shape;
        for (const QAction* category : menu->actions()) {
            QStringList titles;
            if (category->menu())
                for (const QAction* game : category->menu()->actions())
                    titles << game->text();
            shape.push_back({category->text(), titles});
        }
        return shape;
    }

    // Returns the first game item with this caption under the first matching category that has a
    // submenu, or nullptr when none matches.
    QAction* GameItem(const QString& category, const QString& title) const {
        for (QAction* c : games->actions())
            if (c->text() == category && c->menu())
                for (QAction* g : c->menu()->actions())
                    if (g->text() == title) return g;
        return nullptr;
    }

    // Stands in for the movie controller. Each call is logged in order. While failLoads is above
    // zero, each LoadMovie call uses up one unit and reports failure, and after that loads
    // succeed.
    struct Host : GameLauncher {
        bool StopMovie() override {
            calls << "Stop";
            return true;
        }
        bool LoadMovie(const QString& path) override {
            calls << "Load " + path;
            if (failLoads > 0) {
                --failLoads;
                return false;
            }
            return true;
        }
        ProgressTarget* LoadingBar() override { return &bar; }
        QStringList calls;
        int failLoads = 0;
        RecordingBar bar;
    };

    QMenu popup;
    QMenu* games = nullptr;
    Host host;
};

TEST_F(GameMenuTest, CategoriesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    // Entries are "category,title,file" separated by ';'. The third entry's "puzzle" matches
    // "Puzzle" without regard to case, so it joins that submenu under the first spelling.
    InstallLibrary("Puzzle,Blocks,blocks01;Action,Racer,racer;puzzle,Tiles,tiles7");
    LoadGameMenu(&popup);
    EXPECT_EQ(Shape(games), (MenuShape{{"Puzzle", {"Blocks", "Tiles"}}, {"Action", {"Racer"}}}));
    const RGame tiles = GameItem("Puzzle", "Tiles")->data().value<RGame>();
    // The game item itself keeps the category exactly as written in its own entry.
    EXPECT_EQ(tiles.Category, "puzzle");
    EXPECT_EQ(tiles.Title, "Tiles");
    EXPECT_EQ(tiles.FileName, "tiles7");
}

// Category submenus are windows of their own: they get the games item's face explicitly, so
// categories and games are drawn alike.
TEST_F(GameMenuTest, CategoriesAndGamesShareTheGamesItemsFace) {
    // Category submenus are separate windows, so they only match the games item if its font is
    // passed down to them explicitly.
    QFont face(QStringLiteral("SimSun"));
    face.setPixelSize(13);
    games->setFont(face);
    InstallLibrary("Puzzle,Blocks,blocks01;Action,Racer,racer");
    LoadGameMenu(&popup);
    ASSERT_EQ(games->actions().size(), 2);
    for (const QAction* category : games->actions()) {
        ASSERT_NE(category->menu(), nullptr);
        EXPECT_EQ(category->menu()->font(), face) << category->text().toStdString();
    }
    // A games item without a submenu of its own gets one in the face of its menu.
    QMenu bare;
    bare.setFont(face);
    bare.addAction(kGamesItemCaption);
    // A menu whose games item is a plain action gets a submenu created for it, and that submenu
    // takes the menu's font.
    LoadGameMenu(&bare);
    QMenu* made = FindMenuItem(&bare, kGamesItemCaption)->menu();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->font(), face);
    EXPECT_EQ(made->actions().at(0)->menu()->font(), face);
}

TEST_F(GameMenuTest, OddEntriesAreKeptAsWrittenOrSkipped) {
    // Expected outcome: the empty entry, file names "..", ".", ones with a slash or backslash, an
    // empty file name and an entry with fewer than three fields are all skipped. A fourth field is
    // ignored. Blanks around fields are kept, which is why " Blocks" appears.
    InstallLibrary("Puzzle, Blocks, blocks01;;" // blanks stay; empty entry skipped
                   "Bad,Up,..;Bad,Here,.;Bad,Slash,a/b;Bad,Back,a\\b;Bad,Empty,,x;"
                   "Short,only;"
                   "Ok,Fine,fine,ignored;");
    LoadGameMenu(&popup);
    EXPECT_EQ(Shape(games), (MenuShape{{"Puzzle", {" Blocks"}}, {"Ok", {"Fine"}}}));
    EXPECT_EQ(GameItem("Puzzle", " Blocks")->data().value<RGame>().FileName, " blocks01");
}

// A catalogue that reads successfully replaces every item. A missing file, a non-library file and
// a library without the exports all leave the previous items in place. An empty catalogue still
// counts as a successful read and empties the menu.
TEST_F(GameMenuTest, RefillReplacesItemsUnlessTheLibraryIsUnusable) {
    InstallLibrary("A,One,one;B,Two,two");
    LoadGameMenu(&popup);
    const MenuShape first{{"A", {"One"}}, {"B", {"Two"}}};
    ASSERT_EQ(Shape(games), first);

    InstallLibrary("C,Three,three");
    LoadGameMenu(&popup);
    const MenuShape second{{"C", {"Three"}}};
    EXPECT_EQ(Shape(games), second);

    ASSERT_TRUE(QFile::remove(ProgramFile(kLibraryFileName)));
    LoadGameMenu(&popup);
    EXPECT_EQ(Shape(games), second);

    ASSERT_TRUE(WriteAll(ProgramFile(kLibraryFileName), "<html>not a library</html>"));
    LoadGameMenu(&popup);
    EXPECT_EQ(Shape(games), second);

    QFile::remove(ProgramFile(kLibraryFileName));
    ASSERT_TRUE(QFile::copy(YX_TEST_COMPANION_BARE, ProgramFile(kLibraryFileName)));
    LoadGameMenu(&popup);
    EXPECT_EQ(Shape(games), second);

    InstallLibrary("");
    LoadGameMenu(&popup);
    EXPECT_TRUE(games->actions().isEmpty());
}

// "flash游戏(&G)" must match kGamesItemCaption once the hot-key mark and case are ignored. A menu
// without such an item stays untouched, and a null menu is accepted.
TEST_F(GameMenuTest, GamesItemIsFoundByCaptionIgnoringHotKeysAndCase) {
    InstallLibrary("A,One,one");
    QMenu other;
    QMenu* marked = other.addMenu("flash游戏(&G)");
    QMenu none;
    none.addAction("播放");
    LoadGameMenu(&other);
    LoadGameMenu(&none);
    LoadGameMenu(nullptr);
    EXPECT_EQ(Shape(marked), (MenuShape{{"A", {"One"}}}));
    EXPECT_EQ(none.actions().size(), 1);
    EXPECT_EQ(none.actions()[0]->menu(), nullptr);
}

// ---- launching a game ----------------------------------------------------------------------

TEST_F(GameMenuTest, ChosenGameIsFetchedOnceThenPlayedFromTheCache) {
    InstallLibrary("Puzzle,Blocks,blocks01");
    LoadGameMenu(&popup);
    // Local copies are stored without the .swf extension that the server path carries.
    const QByteArray movie = "FWS\x06 movie bytes";
    server.SetRoute("/uploads/Flash/Game/blocks01.swf", Ok(movie));
    const QString local = ProgramFile("Game/blocks01");

    GameItem("Puzzle", "Blocks")->trigger();
    // The click only posts the launch. Stop and Load run when the posted events are processed.
    EXPECT_TRUE(host.calls.isEmpty()); // launched from the event loop, not inside the click
    RunPosted();
    EXPECT_EQ(ReadAll(local), movie);
    EXPECT_EQ(host.calls, (QStringList{"Stop", "Load " + local}));
    EXPECT_EQ(server.Count("GET", "/uploads/Flash/Game/blocks01.swf"), 1);
    // Download progress is reported to the bar the host returns from LoadingBar.
    EXPECT_FALSE(host.bar.percents.empty()); // progress went to the host's loading bar

    server.ClearRequests();
    host.calls.clear();
    // The second launch finds Game/blocks01 already on disk, so the server sees no request at all.
    GameItem("Puzzle", "Blocks")->trigger();
    RunPosted();
    EXPECT_EQ(host.calls, (QStringList{"Stop", "Load " + local}));
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(GameMenuTest, ClickWithoutAControllerDoesNothing) {
    InstallLibrary("Puzzle,Blocks,blocks01");
    LoadGameMenu(&popup);
    // The launcher is cleared after the menu is filled, so a game item exists but nothing can play
    // it.
    SetGameLauncher(nullptr);
    GameItem("Puzzle", "Blocks")->trigger();
    RunPosted();
    // The popup is passed as the clicked object, and it carries no game data, so the click must be
    // ignored.
    GameMenuClick(&popup); // not a game item
    RunPosted();
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(GameMenuTest, BlankInTheFileNameGoesIntoBothNames) {
    // The blank is percent-encoded in the URL but kept as a literal blank in the local file name.
    // Two calls means Stop followed by one Load.
    server.SetRoute("/uploads/Flash/Game/%20blocks01.swf", Ok("movie"));
    PlayGame(host, " blocks01", nullptr);
    EXPECT_EQ(ReadAll(ProgramFile("Game/ blocks01")), "movie");
    EXPECT_EQ(host.calls.size(), 2);
}

TEST_F(GameMenuTest, UnreachableMovieShowsTheNetworkMessageAndPlaysNothing) {
    // No route is registered for "gone", so the test server answers 404.
    PlayGame(host, "gone", nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kNetworkMessage);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(GameMenuTest, TruncatedTransferLeavesNothingAndIsNotRetried) {
    Route r = Ok(QByteArray(5000, 'm'));
    // The server announces 1000 bytes more than it sends and then closes, so the download ends
    // short.
    r.length = Route::Length::Lying;
    server.SetRoute("/uploads/Flash/Game/half.swf", r);
    PlayGame(host, "half", nullptr);
    EXPECT_FALSE(QFileInfo::exists(ProgramFile("Game/half")));
    // The download is written to the name plus "tmp" first. The expectation is that a failed
    // transfer leaves neither that file nor the final one behind.
    EXPECT_FALSE(QFileInfo::exists(ProgramFile("Game/halftmp")));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(server.Count("GET", "/uploads/Flash/Game/half.swf"), 1);
}

TEST_F(GameMenuTest, CachedMovieThatFailsIsFetchedAgainAndLoaded) {
    server.SetRoute("/uploads/Flash/Game/g.swf", Ok("fresh"));
    ASSERT_TRUE(QDir().mkpath(ProgramFile("Game")));
    ASSERT_TRUE(WriteAll(ProgramFile("Game/g"), "stale"));
    // The stale cached copy fails on its first load. That leads to one fresh download and a second
    // load of the same path, which succeeds.
    host.failLoads = 1;
    PlayGame(host, "g", nullptr);
    const QString local = ProgramFile("Game/g");
    EXPECT_EQ(host.calls, (QStringList{"Stop", "Load " + local, "Load " + local}));
    EXPECT_EQ(ReadAll(local), "fresh");
}

TEST_F(GameMenuTest, FreshMovieThatFailsIsNotFetchedAgain) {
    server.SetRoute("/uploads/Flash/Game/g.swf", Ok("fresh"));
    // Here the first load is of a file just downloaded, so its failure ends the launch: Stop, one
    // Load, and one GET.
    host.failLoads = 1;
    PlayGame(host, "g", nullptr);
    EXPECT_EQ(host.calls.size(), 2);
    EXPECT_EQ(server.Count("GET", "/uploads/Flash/Game/g.swf"), 1);
}

TEST_F(GameMenuTest, GameFolderThatCannotBeMadeDoesNothing) {
    // A plain file named "Game" stops the folder from being created. The launch then gives up
    // before any request is made and without showing a message.
    ASSERT_TRUE(WriteAll(ProgramFile("Game"), "a file"));
    server.SetRoute("/uploads/Flash/Game/g.swf", Ok("movie"));
    PlayGame(host, "g", nullptr);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(GameMenuTest, TemporaryFileThatCannotBeMadeIsReported) {
    server.SetRoute("/uploads/Flash/Game/g.swf", Ok("movie"));
    // A folder sitting at the temporary file's path makes creating that file fail, and this is
    // reported as an Error message.
    ASSERT_TRUE(QDir().mkpath(ProgramFile("Game/gtmp")));
    PlayGame(host, "g", nullptr);
    EXPECT_TRUE(host.calls.isEmpty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages[0].text.contains("Cannot create file"));
}

TEST_F(GameMenuTest, UnsafeFileNamesNeverReachTheDisk) {
    // Each of these names is rejected, and PlayGame must not touch the server or the host for any
    // of them. "..." is accepted because it is neither "." nor "..", and it contains no separator.
    for (const QString name : {"", ".", "..", "../x", "a/b", "a\\b"}) {
        EXPECT_FALSE(IsSafeGameFileName(name)) << name.toStdString();
        PlayGame(host, name, nullptr);
    }
    EXPECT_TRUE(IsSafeGameFileName(" blocks01"));
    EXPECT_TRUE(IsSafeGameFileName("..."));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(server.Requests().isEmpty());
}

} // namespace

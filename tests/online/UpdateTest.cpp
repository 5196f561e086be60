// Settings file, version comparison, the background update thread and the manual command.
#include "TestSupport.h"
#include "online/UGameMenu.h"
#include "online/UIniFileCtrl.h"
#include "online/UMyRes.h"
#include "online/UThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

namespace {

const QByteArray kVersionPath = "/uploads/soft/201002/DllVersionInfo.html";
const QByteArray kLibraryPath = "/uploads/soft/201002/VOze.dll";

QString Today() {
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// ---- settings file -------------------------------------------------------------------------

struct IniCase {
    const char* name;
    QByteArray content;
    QDate expected;
};

class IniReadTest : public OnlineTest, public testing::WithParamInterface<IniCase> {};

TEST_P(IniReadTest, ReadsTheStoredDateOrTheDefault) {
    ASSERT_TRUE(WriteAll(ProgramFile("FLINFO.INI"), GetParam().content));
    EXPECT_EQ(GetIniFileCtrl().ReadUpdateDate(), GetParam().expected.startOfDay());
    EXPECT_EQ(ReadAll(ProgramFile("FLINFO.INI")), GetParam().content); // reading writes nothing
}

const QDate kDefault(2010, 1, 1);

INSTANTIATE_TEST_SUITE_P(
    Files, IniReadTest,
    testing::Values(IniCase{"Plain", "[DLL]\nUPDATEDATETIME=2023-05-06\n", QDate(2023, 5, 6)},
                    IniCase{"CaseAndBlanksAndCrLf", "[dll]\r\n  updatedatetime = 2023-05-06 \r\n",
                            QDate(2023, 5, 6)},
                    IniCase{"OtherSectionsFirst",
                            "[Other]\nUPDATEDATETIME=2020-01-01\n[DLL]\nUPDATEDATETIME=2021-02-03",
                            QDate(2021, 2, 3)},
                    IniCase{"NotADate", "[DLL]\nUPDATEDATETIME=yesterday\n", kDefault},
                    IniCase{"ImpossibleDate", "[DLL]\nUPDATEDATETIME=2023-02-30\n", kDefault},
                    IniCase{"KeyMissing", "[DLL]\nOTHER=1\n", kDefault},
                    IniCase{"KeyOutsideTheSection", "UPDATEDATETIME=2023-05-06\n", kDefault},
                    IniCase{"BinaryGarbage", QByteArray("\x00\xff\xfe[[[=\n\x01]]\n=", 14),
                            kDefault},
                    IniCase{"Empty", "", kDefault}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineTest, FirstReadCreatesTheFileWithToday) {
    EXPECT_EQ(GetIniFileCtrl().ReadUpdateDate(), QDate::currentDate().startOfDay());
    EXPECT_EQ(ReadAll(ProgramFile("FLINFO.INI")),
              "[DLL]\nUPDATEDATETIME=" + Today().toUtf8() + "\n");
}

TEST_F(OnlineTest, WritingTheDateKeepsEverythingElseByteForByte) {
    const QByteArray before = "; comment\r\n[Other]\r\nk=\xff\xfe\r\n[DLL]\r\n"
                              "UPDATEDATETIME=2011-01-01\r\nX=1\r\n\r\n[Last]\r\ny=2\r\n";
    ASSERT_TRUE(WriteAll(ProgramFile("FLINFO.INI"), before));
    ASSERT_TRUE(GetIniFileCtrl().WriteUpdateDate(QDateTime(QDate(2024, 3, 4), QTime(15, 30))));
    QByteArray expected = before;
    expected.replace("2011-01-01", "2024-03-04");
    EXPECT_EQ(ReadAll(ProgramFile("FLINFO.INI")), expected);

    // A section without the key gets it after its last line; a file without the section gets
    // both at the end.
    ASSERT_TRUE(WriteAll(ProgramFile("FLINFO.INI"), "[DLL]\nA=1\n\n[B]\nb=1"));
    ASSERT_TRUE(GetIniFileCtrl().WriteUpdateDate(QDateTime(QDate(2024, 3, 4), QTime())));
    EXPECT_EQ(ReadAll(ProgramFile("FLINFO.INI")),
              "[DLL]\nA=1\nUPDATEDATETIME=2024-03-04\n\n[B]\nb=1\n");
    ASSERT_TRUE(WriteAll(ProgramFile("FLINFO.INI"), "[B]\nb=1\n"));
    ASSERT_TRUE(GetIniFileCtrl().WriteUpdateDate(QDateTime(QDate(2024, 3, 4), QTime())));
    EXPECT_EQ(ReadAll(ProgramFile("FLINFO.INI")), "[B]\nb=1\n[DLL]\nUPDATEDATETIME=2024-03-04\n");
}

TEST_F(OnlineTest, SettingsFileThatCannotBeReadIsLeftAlone) {
    ASSERT_TRUE(QDir().mkpath(ProgramFile("FLINFO.INI")));
    TIniFileCtrl ini = GetIniFileCtrl();
    EXPECT_EQ(ini.ReadUpdateDate(), kDefault.startOfDay());
    EXPECT_FALSE(ini.WriteUpdateDate(QDateTime::currentDateTime()));
    EXPECT_TRUE(QFileInfo(ProgramFile("FLINFO.INI")).isDir());
}

// ---- the settings file is never written through a link -------------------------------------

struct LinkCase {
    const char* name;
    bool targetExists;   // the link points at a file (else it dangles)
    bool readFirst;      // ReadUpdateDate (the first-run write) rather than WriteUpdateDate
};

class SettingsLinkTest : public OnlineTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(SettingsLinkTest, LinkIsReplacedByARegularFile) {
    const LinkCase& c = GetParam();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath("elsewhere.ini");
    const QByteArray foreign = "[DLL]\nUPDATEDATETIME=2015-05-05\n";
    if (c.targetExists) ASSERT_TRUE(WriteAll(target, foreign));
    const QString settings = ProgramFile("FLINFO.INI");
    ASSERT_TRUE(QFile::link(target, settings));

    TIniFileCtrl ini = GetIniFileCtrl();
    if (c.readFirst) {
        // The link's target is not read either: this is a first run.
        EXPECT_EQ(ini.ReadUpdateDate(), QDate::currentDate().startOfDay());
    } else {
        EXPECT_TRUE(ini.WriteUpdateDate(QDateTime(QDate(2024, 3, 4), QTime(9, 0))));
    }

    const QFileInfo written(settings);
    EXPECT_FALSE(written.isSymLink());
    EXPECT_TRUE(written.isFile());
    const QString date = c.readFirst ? Today() : QStringLiteral("2024-03-04");
    EXPECT_EQ(ReadAll(settings), "[DLL]\nUPDATEDATETIME=" + date.toUtf8() + "\n");
    // Nothing outside the program folder was created or changed.
    EXPECT_EQ(QFileInfo::exists(target), c.targetExists);
    if (c.targetExists) EXPECT_EQ(ReadAll(target), foreign);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
              c.targetExists ? 1 : 0);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(programDir.path()).entryList({"FLINFO.INI*"}, QDir::Files | QDir::Hidden),
              QStringList{"FLINFO.INI"});
}

INSTANTIATE_TEST_SUITE_P(
    Links, SettingsLinkTest,
    testing::Values(LinkCase{"DanglingWrite", false, false}, LinkCase{"DanglingFirstRead", false, true},
                    LinkCase{"ToAFileWrite", true, false}, LinkCase{"ToAFileFirstRead", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- versions and days ---------------------------------------------------------------------

TEST(UpdateRules, VersionsAreNumbersWithAPoint) {
    EXPECT_EQ(ParseVersion("1.10"), 1.1);
    EXPECT_EQ(ParseVersion("1.9"), 1.9);
    EXPECT_EQ(ParseVersion(" 2\r\n"), 2.0);
    EXPECT_EQ(ParseVersion("0"), 0.0);
    for (const char* bad : {"", "abc", "1,5", "1.2.3", "inf", "nan", "1.5x"})
        EXPECT_EQ(ParseVersion(bad), std::nullopt) << bad;
}

TEST(UpdateRules, WholeDaysAreTruncatedAndUnsigned) {
    const QDateTime stored(QDate(2024, 3, 1), QTime(0, 0));
    EXPECT_EQ(WholeDaysBetween(QDateTime(QDate(2024, 3, 30), QTime(23, 59, 59)), stored), 29);
    EXPECT_EQ(WholeDaysBetween(QDateTime(QDate(2024, 3, 31), QTime(0, 0, 1)), stored), 30);
    EXPECT_EQ(WholeDaysBetween(QDateTime(QDate(2024, 2, 20), QTime(12, 0)), stored), 9);
    EXPECT_EQ(WholeDaysBetween(stored, stored), 0);
}

class UpdateTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        qputenv("YX_TEST_CATALOGUE", "动画,弹跳,bounce");
        qputenv("YX_TEST_VERSION", "1.0");
        mainGames = mainMenu.addMenu(kGamesItemCaption);
        listGames = listMenu.addMenu(kGamesItemCaption);
    }

    void Install(const char* library) {
        QFile::remove(ProgramFile(kLibraryFileName));
        ASSERT_TRUE(QFile::copy(library, ProgramFile(kLibraryFileName)));
    }
    void ServeVersion(const QByteArray& version) {
        server.SetRoute(kVersionPath, Ok("<HTML><BODY>\n" + version + "\n</BODY></HTML>"));
    }
    void ServeLibrary(const QByteArray& bytes) { server.SetRoute(kLibraryPath, Ok(bytes)); }
    void StoreDate(const QDate& date) {
        ASSERT_TRUE(
            WriteAll(ProgramFile("FLINFO.INI"),
                     "[DLL]\nUPDATEDATETIME=" + date.toString("yyyy-MM-dd").toUtf8() + "\n"));
    }
    void RunThread() {
        const QPointer<TMyThread> thread = StartUpdateThread(&mainMenu, &listMenu);
        ASSERT_TRUE(thread);
        ASSERT_TRUE(thread->wait(30000));
        RunPosted();
    }
    QByteArray StoredIni() const { return ReadAll(ProgramFile("FLINFO.INI")); }

    QMenu mainMenu;
    QMenu listMenu;
    QMenu* mainGames = nullptr;
    QMenu* listGames = nullptr;
};

// ---- ResourceUpdateNeeded ------------------------------------------------------------------

struct NeedCase {
    const char* name;
    const char* library;      // null: none installed
    const char* localVersion; // null: the export returns a null pointer
    Route page;
    bool needed;
    QString error;
};

class NeedTest : public UpdateTest, public testing::WithParamInterface<NeedCase> {};

Route Page(const QByteArray& body) {
    return Ok("<html><body>" + body + "</body></html>");
}
Route Missing() {
    Route r = Ok("");
    r.status = 404;
    return r;
}

TEST_P(NeedTest, ComparesServerAndLibraryVersions) {
    const NeedCase& c = GetParam();
    if (c.library) Install(c.library);
    if (c.localVersion)
        qputenv("YX_TEST_VERSION", c.localVersion);
    else
        qunsetenv("YX_TEST_VERSION");
    server.SetRoute(kVersionPath, c.page);
    const UpdateCheck check = ResourceUpdateNeeded();
    EXPECT_EQ(check.error, c.error);
    if (c.error.isEmpty()) {
        EXPECT_EQ(check.needed, c.needed);
    }
    if (!c.library) {
        EXPECT_TRUE(server.Requests().isEmpty()); // a missing library needs no question
    }
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NeedTest,
    testing::Values(
        NeedCase{"NoLibrary", nullptr, "1.0", Page("0.5"), true, {}},
        NeedCase{"NumericNotTextual", YX_TEST_COMPANION, "1.10", Page("1.9"), true, {}},
        NeedCase{"Equal", YX_TEST_COMPANION, "1.2", Page("1.20"), false, {}},
        NeedCase{"ServerOlder", YX_TEST_COMPANION, "1.2", Page("1.1"), false, {}},
        NeedCase{"EmptyLocalIsZero", YX_TEST_COMPANION, "", Page("0.1"), true, {}},
        NeedCase{"NullLocalIsZero", YX_TEST_COMPANION, nullptr, Page("0.1"), true, {}},
        NeedCase{"EmptyPageIsZero", YX_TEST_COMPANION, "0.5", Page(""), false, {}},
        NeedCase{"UnreachablePageIsOne", YX_TEST_COMPANION, "0.5", Missing(), true, {}},
        NeedCase{"UnreachablePageVsNewer", YX_TEST_COMPANION, "1.5", Missing(), false, {}},
        NeedCase{"MissingExportIsOne", YX_TEST_COMPANION_BARE, "9", Page("1.5"), true, {}},
        NeedCase{"MissingExportVsOne", YX_TEST_COMPANION_BARE, "9", Page("1"), false, {}},
        NeedCase{"ServerNotANumber", YX_TEST_COMPANION, "1.0", Page("1.o"), false,
                 "'1.o' is not a valid floating point value"},
        NeedCase{"LocalNotANumber", YX_TEST_COMPANION, "v2", Page("1.0"), false,
                 "'v2' is not a valid floating point value"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- background check ----------------------------------------------------------------------

TEST_F(UpdateTest, FirstRunWithTheLibraryOnlyStoresToday) {
    Install(YX_TEST_COMPANION);
    RunThread();
    EXPECT_EQ(StoredIni(), "[DLL]\nUPDATEDATETIME=" + Today().toUtf8() + "\n");
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(mainGames->actions().isEmpty());
}

TEST_F(UpdateTest, FirstRunWithoutTheLibraryFetchesItAndFillsBothMenus) {
    ServeLibrary(ReadAll(YX_TEST_COMPANION));
    RunThread();
    EXPECT_EQ(ReadAll(ProgramFile(kLibraryFileName)), ReadAll(YX_TEST_COMPANION));
    EXPECT_EQ(server.Count("GET", kLibraryPath), 1);
    EXPECT_EQ(server.Count("GET", kVersionPath), 0);
    EXPECT_TRUE(StoredIni().contains(Today().toUtf8()));
    ASSERT_EQ(mainGames->actions().size(), 1);
    EXPECT_EQ(mainGames->actions()[0]->text(), "动画");
    EXPECT_EQ(listGames->actions().size(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateTest, LibraryChecked29DaysAgoIsLeftAlone) {
    Install(YX_TEST_COMPANION_BARE);
    StoreDate(QDate::currentDate().addDays(-29));
    ServeVersion("9.0");
    RunThread();
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(UpdateTest, After30DaysAnEqualVersionIsNotFetched) {
    Install(YX_TEST_COMPANION);
    qputenv("YX_TEST_VERSION", "2.0");
    const QDate stored = QDate::currentDate().addDays(-30);
    StoreDate(stored);
    ServeVersion("2.0");
    ServeLibrary(ReadAll(YX_TEST_COMPANION));
    RunThread();
    EXPECT_EQ(server.Count("GET", kVersionPath), 1);
    EXPECT_EQ(server.Count("GET", kLibraryPath), 0);
    EXPECT_TRUE(StoredIni().contains(stored.toString("yyyy-MM-dd").toUtf8()));
}

TEST_F(UpdateTest, After30DaysANewerVersionReplacesTheLibrary) {
    Install(YX_TEST_COMPANION_BARE); // reports no version: "1"
    StoreDate(QDate::currentDate().addDays(-45));
    ServeVersion("2.0");
    ServeLibrary(ReadAll(YX_TEST_COMPANION));
    RunThread();
    EXPECT_EQ(ReadAll(ProgramFile(kLibraryFileName)), ReadAll(YX_TEST_COMPANION));
    EXPECT_TRUE(StoredIni().contains(Today().toUtf8()));
    EXPECT_EQ(mainGames->actions().size(), 1);
    EXPECT_EQ(listGames->actions().size(), 1);
}

// An error page served with status 200 in place of the library must not replace it.
TEST_F(UpdateTest, DownloadThatIsNotALibraryKeepsTheWorkingOne) {
    Install(YX_TEST_COMPANION_BARE);
    const QDate stored = QDate::currentDate().addDays(-45);
    StoreDate(stored);
    ServeVersion("2.0");
    ServeLibrary("<html><body>Service temporarily unavailable</body></html>");
    RunThread();
    EXPECT_EQ(server.Count("GET", kLibraryPath), 1);
    EXPECT_EQ(ReadAll(ProgramFile(kLibraryFileName)), ReadAll(YX_TEST_COMPANION_BARE));
    EXPECT_FALSE(QFileInfo::exists(ProgramFile("VOze.dlltmp")));
    EXPECT_TRUE(StoredIni().contains(stored.toString("yyyy-MM-dd").toUtf8()));
    EXPECT_TRUE(mainGames->actions().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateTest, VersionThatIsNotANumberEndsTheCheckSilently) {
    Install(YX_TEST_COMPANION);
    StoreDate(QDate::currentDate().addDays(-45));
    ServeVersion("latest");
    ServeLibrary(ReadAll(YX_TEST_COMPANION));
    RunThread();
    EXPECT_EQ(server.Count("GET", kLibraryPath), 0);
    EXPECT_TRUE(messages.empty());
}

// Quitting while a check waits on a dead server: the check is cancelled, not waited out.
TEST_F(UpdateTest, QuittingCancelsARunningCheck) {
    TFileDown::SetReadTimeoutMs(60000);
    Route stalled = Ok("x");
    stalled.stallHead = true;
    server.SetRoute(kLibraryPath, stalled);
    const QPointer<TMyThread> thread = StartUpdateThread(&mainMenu, &listMenu);
    while (server.Count("HEAD", kLibraryPath) == 0)
        QThread::yieldCurrentThread();
    QElapsedTimer clock;
    clock.start();
    StopUpdateThreads(30000);
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->isFinished());
    EXPECT_LT(clock.elapsed(), 20000);
    RunPosted();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFileInfo::exists(ProgramFile(kLibraryFileName)));
}

// ---- manual command ------------------------------------------------------------------------

TEST_F(UpdateTest, ManualUpdateFetchesRefillsTheMainMenuAndSaysSo) {
    Install(YX_TEST_COMPANION_BARE);
    ServeVersion("1.5");
    ServeLibrary(ReadAll(YX_TEST_COMPANION));
    RecordingBar bar;
    UpdateLibraryNow(&mainMenu, &bar);
    EXPECT_EQ(ReadAll(ProgramFile(kLibraryFileName)), ReadAll(YX_TEST_COMPANION));
    EXPECT_EQ(mainGames->actions().size(), 1);
    EXPECT_TRUE(listGames->actions().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ProgramFile("FLINFO.INI")));
    EXPECT_FALSE(bar.percents.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageKind::Information);
    EXPECT_EQ(messages[0].text, kUpdatedMessage);
}

TEST_F(UpdateTest, ManualUpdateWithAnEqualVersionDoesNothing) {
    Install(YX_TEST_COMPANION);
    ServeVersion("1.0");
    ServeLibrary(ReadAll(YX_TEST_COMPANION));
    UpdateLibraryNow(&mainMenu, nullptr);
    EXPECT_EQ(server.Count("GET", kLibraryPath), 0);
    EXPECT_TRUE(mainGames->actions().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateTest, ManualUpdateReportsAVersionThatIsNotANumber) {
    Install(YX_TEST_COMPANION);
    ServeVersion("abc");
    UpdateLibraryNow(&mainMenu, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageKind::Error);
    EXPECT_EQ(messages[0].text, "'abc' is not a valid floating point value");
}

TEST_F(UpdateTest, ManualUpdateReportsADownloadThatIsNotALibrary) {
    Install(YX_TEST_COMPANION_BARE);
    ServeVersion("1.5");
    ServeLibrary("<html>oops</html>");
    UpdateLibraryNow(&mainMenu, nullptr);
    EXPECT_EQ(ReadAll(ProgramFile(kLibraryFileName)), ReadAll(YX_TEST_COMPANION_BARE));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kBadLibraryMessage);
    EXPECT_TRUE(mainGames->actions().isEmpty());
}

// ---- a download that loads but lacks an export -------------------------------------------

struct LackingCase {
    const char* name;
    const char* library;
};

class LackingExportTest : public UpdateTest, public testing::WithParamInterface<LackingCase> {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        Install(YX_TEST_COMPANION);
        ServeVersion("2.0");
        ServeLibrary(ReadAll(GetParam().library));
    }
    void ExpectWorkingLibraryKept() {
        EXPECT_EQ(server.Count("GET", kLibraryPath), 1);
        EXPECT_EQ(ReadAll(ProgramFile(kLibraryFileName)), ReadAll(YX_TEST_COMPANION));
        EXPECT_FALSE(QFileInfo::exists(ProgramFile("VOze.dlltmp")));
        EXPECT_TRUE(mainGames->actions().isEmpty());
        // The kept library still serves the catalogue.
        LoadGameMenu(&mainMenu);
        EXPECT_EQ(mainGames->actions().size(), 1);
    }
};

TEST_P(LackingExportTest, BackgroundCheckKeepsTheWorkingLibrary) {
    const QDate stored = QDate::currentDate().addDays(-45);
    StoreDate(stored);
    RunThread();
    ExpectWorkingLibraryKept();
    EXPECT_TRUE(StoredIni().contains(stored.toString("yyyy-MM-dd").toUtf8()));
    EXPECT_TRUE(listGames->actions().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_P(LackingExportTest, ManualUpdateRefusesItWithTheMessage) {
    UpdateLibraryNow(&mainMenu, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageKind::Error);
    EXPECT_EQ(messages[0].text, kBadLibraryMessage);
    ExpectWorkingLibraryKept();
}

INSTANTIATE_TEST_SUITE_P(
    Exports, LackingExportTest,
    testing::Values(LackingCase{"NoExports", YX_TEST_COMPANION_BARE},
                    LackingCase{"NoGetGameList", YX_TEST_COMPANION_WITHOUT_GetGameList},
                    LackingCase{"NoGetVersion", YX_TEST_COMPANION_WITHOUT_GetVersion},
                    LackingCase{"NoDealDfWebAddrInfo", YX_TEST_COMPANION_WITHOUT_DealDfWebAddrInfo}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Companion library access: present, absent, not a library, lacking exports.
#include "TestSupport.h"
#include "online/UMyRes.h"

#include <QFileInfo>

namespace {

class LibraryTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        qunsetenv("YX_TEST_HOOK_CALLS");
        qunsetenv("YX_TEST_VERSION");
    }

    void Install(const QString& builtLibrary) {
        QFile::remove(ProgramFile(kLibraryFileName));
        ASSERT_TRUE(QFile::copy(builtLibrary, ProgramFile(kLibraryFileName)));
    }
    void InstallBytes(const QByteArray& bytes) {
        ASSERT_TRUE(WriteAll(ProgramFile(kLibraryFileName), bytes));
    }
    static int HookCalls() { return qEnvironmentVariableIntValue("YX_TEST_HOOK_CALLS"); }
};

TEST_F(LibraryTest, FullLibraryAnswersEveryExport) {
    Install(YX_TEST_COMPANION);
    qputenv("YX_TEST_VERSION", "1.2");
    EXPECT_EQ(ReadLibraryVersionText(), "1.2");
    RunResourceStartup();
    EXPECT_EQ(HookCalls(), 1);
    // Each use loads and releases the library: the file can be replaced meanwhile.
    Install(YX_TEST_COMPANION_BARE);
    EXPECT_EQ(ReadLibraryVersionText(), "1");
}

TEST_F(LibraryTest, EmptyAndNullVersionsReadAsEmptyText) {
    Install(YX_TEST_COMPANION);
    qputenv("YX_TEST_VERSION", "");
    EXPECT_EQ(ReadLibraryVersionText(), "");
    qunsetenv("YX_TEST_VERSION"); // the export returns a null pointer
    EXPECT_EQ(ReadLibraryVersionText(), "");
}

// Absent, unloadable or export-less libraries are skipped without a crash; the version reads
// as "1".
class UnusableLibraryTest : public LibraryTest, public testing::WithParamInterface<const char*> {};

TEST_P(UnusableLibraryTest, CountsAsAbsent) {
    const std::string kind = GetParam();
    if (kind == "html")
        InstallBytes("<html><body>404 not found</body></html>");
    else if (kind == "truncated")
        InstallBytes(ReadAll(YX_TEST_COMPANION).left(200));
    else if (kind == "executable")
        Install(QCoreApplication::applicationFilePath());
    else if (kind == "lacks-exports")
        Install(YX_TEST_COMPANION_BARE);
    else if (kind == "folder")
        QDir().mkpath(ProgramFile(kLibraryFileName));

    EXPECT_EQ(ReadLibraryText("GetGameList"), std::nullopt);
    EXPECT_EQ(ReadLibraryVersionText(), "1");
    RunResourceStartup();
    EXPECT_EQ(qEnvironmentVariableIntValue("YX_TEST_HOOK_CALLS"), 0);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableLibraryTest,
                         testing::Values("missing", "html", "truncated", "executable",
                                         "lacks-exports", "folder"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST_F(LibraryTest, ContentCheckAcceptsOnlyLoadableLibraries) {
    const QString candidate = ProgramFile("VOze.dlltmp");
    const auto check = [&](const QByteArray& bytes) {
        WriteAll(candidate, bytes);
        return CheckLibraryFile(candidate);
    };
    EXPECT_EQ(check(ReadAll(YX_TEST_COMPANION)), QString());
    // Loads, but the games menu and the start-up hook would be gone.
    EXPECT_EQ(check(ReadAll(YX_TEST_COMPANION_BARE)), kBadLibraryMessage);
    for (const char* lacking : {YX_TEST_COMPANION_WITHOUT_GetGameList,
                                YX_TEST_COMPANION_WITHOUT_GetVersion,
                                YX_TEST_COMPANION_WITHOUT_DealDfWebAddrInfo})
        EXPECT_EQ(check(ReadAll(lacking)), kBadLibraryMessage) << lacking;
    EXPECT_EQ(check("<html><body>Server busy</body></html>"), kBadLibraryMessage);
    EXPECT_EQ(check(ReadAll(YX_TEST_COMPANION).left(300)), kBadLibraryMessage);
    EXPECT_EQ(check(ReadAll(QCoreApplication::applicationFilePath())), kBadLibraryMessage);
    EXPECT_EQ(check(""), kBadLibraryMessage);
}

// The program folder when it cannot be written: written files go to the user's data folder and
// are read from there first.
TEST_F(LibraryTest, UnwritableProgramFolderFallsBackToTheDataFolder) {
    const QString readOnly = QStringLiteral("/proc/self");
    SetProgramFolderOverride(readOnly);
    const QString data = dataHome.path() + "/yingxia/";
    EXPECT_EQ(ProgramFileForWrite("FLINFO.INI"), data + "FLINFO.INI");
    EXPECT_EQ(ProgramFileForRead("VOze.dll"), readOnly + "/VOze.dll");
    ASSERT_TRUE(QFile::copy(YX_TEST_COMPANION, data + "VOze.dll"));
    EXPECT_EQ(CompanionLibraryPath(), data + "VOze.dll");
    EXPECT_EQ(CompanionLibraryWritePath(), data + "VOze.dll");
}

// A system install's folder may be writable for root; its mark keeps the files out of it all
// the same, while the library installed there is still found.
TEST_F(LibraryTest, MarkedSystemInstallFolderIsNotWrittenEvenWhenWritable) {
    const QString data = dataHome.path() + "/yingxia/";
    Install(YX_TEST_COMPANION);
    EXPECT_EQ(ProgramFileForWrite("FLINFO.INI"), ProgramFile("FLINFO.INI"));
    ASSERT_TRUE(WriteAll(ProgramFile(kSystemInstallMark), ""));
    EXPECT_EQ(ProgramFileForWrite("FLINFO.INI"), data + "FLINFO.INI");
    EXPECT_EQ(ProgramFileForWrite("Game/a"), data + "Game/a");
    EXPECT_EQ(CompanionLibraryPath(), ProgramFile(kLibraryFileName));
    EXPECT_EQ(CompanionLibraryWritePath(), data + "VOze.dll");
}

TEST_F(LibraryTest, UpdateHostComesFromTheEnvironmentOrTheBuild) {
    EXPECT_EQ(UpdateUrl("/a b.swf"), "http://" + server.Host() + "/a%20b.swf");
    qunsetenv("YINGXIA_UPDATE_HOST");
    EXPECT_EQ(UpdateHost(), YX_DEFAULT_UPDATE_HOST);
}

} // namespace

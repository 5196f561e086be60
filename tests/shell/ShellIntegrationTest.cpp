#include "shell/ShellIntegration.h"

#include "shell/DesktopKeyFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace yx::shell;

namespace {

const QStringList kKeys{".swf", "swf_auto_file", "swf_auto_file\\DefaultIcon",
                        "swf_auto_file\\shell\\open\\command"};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// What tells a file that was written again from one left alone: content, time and inode
// (a file replaced in one step gets a new inode even within the same second).
struct FileState {
    QByteArray content;
    QDateTime modified;
    ino_t inode = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {readAll(path), QFileInfo(path).lastModified(), st.st_ino};
}

// The user's folders live in a temporary folder for the whole test; so does HOME, so that
// nothing can reach the real ones.
class Association : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved.append({name, qgetenv(name)});
        qputenv("HOME", root.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
        target = {"/opt/yingxia/yingxia", "/opt/yingxia/yingxia.png", root.filePath("data"),
                  root.filePath("config")};
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    QString entryPath() const { return root.filePath("data/applications/swf_auto_file.desktop"); }
    QString mimeAppsPath() const { return root.filePath("config/mimeapps.list"); }

    QTemporaryDir root;
    QList<QPair<const char*, QByteArray>> saved;
    AssociationTarget target;
};

TEST_F(Association, EmptyConfigurationGetsAllFourKeysInOrder) {
    const RegisterResult r = RegisterFileType(".swf", target);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.written, kKeys);
    EXPECT_EQ(readAll(mimeAppsPath()), "[Default Applications]\n"
                                       "application/vnd.adobe.flash.movie=swf_auto_file.desktop;\n"
                                       "application/x-shockwave-flash=swf_auto_file.desktop;\n");
    EXPECT_EQ(readAll(entryPath()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "MimeType=application/vnd.adobe.flash.movie;application/x-shockwave-flash;\n"
              "NoDisplay=true\n"
              "Name=关联flash文件\n"
              "Icon=/opt/yingxia/yingxia.png\n"
              "Exec=/opt/yingxia/yingxia %f\n");
}

TEST_F(Association, AllRightWritesNothing) {
    ASSERT_TRUE(RegisterFileType(".swf", target).ok());
    const FileState entry = stateOf(entryPath()), mimeApps = stateOf(mimeAppsPath());
    const RegisterResult again = RegisterFileType(".swf", target);
    EXPECT_TRUE(again.ok());
    EXPECT_TRUE(again.written.isEmpty()) << again.written.join(", ").toStdString();
    EXPECT_EQ(stateOf(entryPath()), entry);
    EXPECT_EQ(stateOf(mimeAppsPath()), mimeApps);
}

TEST_F(Association, WrongConfigurationIsPointedBackAndOthersKeptByteForByte) {
    const QByteArray userList = "# chosen by the user\r\n"
                                "[Added Associations]\r\n"
                                "application/x-shockwave-flash=other.desktop;\r\n"
                                "\r\n"
                                "[Default Applications]\r\n"
                                "text/html=firefox.desktop\r\n"
                                "application/x-shockwave-flash = other.desktop;backup.desktop;\r\n"
                                "not a key line \xff\xfe\r\n"
                                "application/vnd.adobe.flash.movie=other.desktop\r\n"
                                "\r\n"
                                "[Other Group]\r\n"
                                "application/x-shockwave-flash=untouched.desktop";
    writeAll(mimeAppsPath(), userList);
    const QString otherEntry = root.filePath("data/applications/other.desktop");
    writeAll(otherEntry, "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n");
    // Our entry with a wrong name and command, but the right icon.
    writeAll(entryPath(),
             "[Desktop Entry]\n"
             "Type=Application\n"
             "MimeType=application/x-shockwave-flash;application/vnd.adobe.flash.movie;\n"
             "Name=something else\n"
             "Comment=kept\n"
             "Icon=/opt/yingxia/yingxia.png\n"
             "Exec=/old/place/yingxia %f\n");
    const FileState other = stateOf(otherEntry);

    const RegisterResult r = RegisterFileType(".swf", target);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.written, (QStringList{kKeys[0], kKeys[1], kKeys[3]}));
    EXPECT_EQ(
        readAll(mimeAppsPath()),
        "# chosen by the user\r\n"
        "[Added Associations]\r\n"
        "application/x-shockwave-flash=other.desktop;\r\n"
        "\r\n"
        "[Default Applications]\r\n"
        "text/html=firefox.desktop\r\n"
        "application/x-shockwave-flash=swf_auto_file.desktop;other.desktop;backup.desktop;\r\n"
        "not a key line \xff\xfe\r\n"
        "application/vnd.adobe.flash.movie=swf_auto_file.desktop;other.desktop;\r\n"
        "\r\n"
        "[Other Group]\r\n"
        "application/x-shockwave-flash=untouched.desktop");
    EXPECT_EQ(readAll(entryPath()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "MimeType=application/x-shockwave-flash;application/vnd.adobe.flash.movie;\n"
              "Name=关联flash文件\n"
              "Comment=kept\n"
              "Icon=/opt/yingxia/yingxia.png\n"
              "Exec=/opt/yingxia/yingxia %f\n");
    EXPECT_EQ(stateOf(otherEntry), other);
}

TEST_F(Association, TypesThatDisagreeOrRepeatAreSetOnce) {
    writeAll(mimeAppsPath(), "[Default Applications]\n"
                             "application/x-shockwave-flash=swf_auto_file.desktop;\n"
                             "application/vnd.adobe.flash.movie=other.desktop;\n"
                             "application/vnd.adobe.flash.movie=third.desktop;");
    const RegisterResult r = RegisterFileType(".swf", target);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.written.value(0), kKeys[0]);
    // The last of repeated lines is the one readers take; it goes, the first takes ours.
    EXPECT_EQ(readAll(mimeAppsPath()).toStdString(),
              "[Default Applications]\n"
              "application/x-shockwave-flash=swf_auto_file.desktop;\n"
              "application/vnd.adobe.flash.movie=swf_auto_file.desktop;third.desktop;");
}

TEST_F(Association, MissingKeysJoinTheirGroupAndAMissingGroupIsAppended) {
    writeAll(mimeAppsPath(), "[Default Applications]\n"
                             "text/html=firefox.desktop\n"
                             "\n"
                             "[Removed Associations]\n"
                             "image/png=gimp.desktop\n");
    ASSERT_TRUE(RegisterFileType(".swf", target).ok());
    EXPECT_EQ(readAll(mimeAppsPath()).toStdString(),
              "[Default Applications]\n"
              "text/html=firefox.desktop\n"
              "application/vnd.adobe.flash.movie=swf_auto_file.desktop;\n"
              "application/x-shockwave-flash=swf_auto_file.desktop;\n"
              "\n"
              "[Removed Associations]\n"
              "image/png=gimp.desktop\n");

    writeAll(mimeAppsPath(), "[Added Associations]\nimage/png=gimp.desktop;");
    ASSERT_TRUE(RegisterFileType(".swf", target).ok());
    EXPECT_EQ(readAll(mimeAppsPath()).toStdString(),
              "[Added Associations]\n"
              "image/png=gimp.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "application/vnd.adobe.flash.movie=swf_auto_file.desktop;\n"
              "application/x-shockwave-flash=swf_auto_file.desktop;\n");
}

TEST_F(Association, IncompleteEntryIsMadeWhole) {
    writeAll(entryPath(), "[Desktop Entry]\nName=关联flash文件\n");
    const RegisterResult r = RegisterFileType(".swf", target);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.written.contains(kKeys[1]));
    DesktopKeyFile entry(readAll(entryPath()));
    EXPECT_EQ(entry.value("Desktop Entry", "Type"), QString("Application"));
    EXPECT_EQ(entry.value("Desktop Entry", "Name"), QString("关联flash文件"));
}

TEST_F(Association, MovedExecutableIsRepairedAndTheRestLeftAlone) {
    ASSERT_TRUE(RegisterFileType(".swf", target).ok());
    const FileState mimeApps = stateOf(mimeAppsPath());
    target.exePath = "/home/u/my games/yingxia";
    target.iconPath = "/home/u/my games/yingxia.png";
    const RegisterResult r = RegisterFileType(".swf", target);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.written, (QStringList{kKeys[2], kKeys[3]}));
    EXPECT_EQ(stateOf(mimeAppsPath()), mimeApps);
    const QByteArray entry = readAll(entryPath());
    EXPECT_TRUE(entry.contains("\nIcon=/home/u/my games/yingxia.png\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/home/u/my games/yingxia\" %f\n"));
}

struct ExecCase {
    const char* name;
    QString exe;
    QString command;   // the command line the entry must hold
    QByteArray stored; // the Exec line as it stands in the file
};

class ExecLine : public Association, public ::testing::WithParamInterface<ExecCase> {};

TEST_P(ExecLine, QuotedAndEscapedAndReadBackTheSame) {
    const ExecCase& c = GetParam();
    target.exePath = c.exe;
    EXPECT_EQ(WantedAssociation(".swf", target).value(3).value, c.command);
    ASSERT_TRUE(RegisterFileType(".swf", target).ok());
    EXPECT_TRUE(readAll(entryPath()).contains("\nExec=" + c.stored + "\n"))
        << readAll(entryPath()).toStdString();
    // What was written reads back as right: a second start writes nothing.
    EXPECT_TRUE(RegisterFileType(".swf", target).written.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecLine,
    ::testing::Values(
        ExecCase{"Plain", "/opt/yx/yingxia", "/opt/yx/yingxia %f", "/opt/yx/yingxia %f"},
        ExecCase{"Chinese", "/opt/影匣/yingxia", "/opt/影匣/yingxia %f", "/opt/影匣/yingxia %f"},
        ExecCase{"Blank", "/opt/my apps/yingxia", "\"/opt/my apps/yingxia\" %f",
                 "\"/opt/my apps/yingxia\" %f"},
        ExecCase{"Percent", "/opt/100%/yingxia", "/opt/100%%/yingxia %f", "/opt/100%%/yingxia %f"},
        ExecCase{"Reserved", "/opt/a\"b$c`d\\e/yingxia", "\"/opt/a\\\"b\\$c\\`d\\\\e/yingxia\" %f",
                 // String escapes double every backslash of the command line.
                 "\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/yingxia\" %f"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Association, FolderThatCannotBeMadeReportsItsErrorAfterTheKeysBefore) {
    // A file where the applications folder should be: nothing, root included, can write there.
    writeAll(root.filePath("data/applications"), "not a folder");
    const RegisterResult r = RegisterFileType(".swf", target);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("swf_auto_file")) << r.error.toStdString();
    EXPECT_EQ(r.written, QStringList{kKeys[0]});
    EXPECT_TRUE(readAll(mimeAppsPath()).contains("swf_auto_file.desktop"));
}

TEST_F(Association, ConfigFolderThatCannotBeMadeStopsAtTheFirstKey) {
    writeAll(root.filePath("config"), "not a folder");
    const RegisterResult r = RegisterFileType(".swf", target);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(".swf")) << r.error.toStdString();
    EXPECT_TRUE(r.written.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
}

TEST_F(Association, UnreadableListIsNeverReplaced) {
    // mimeapps.list that cannot be read as a file: a folder, with something in it.
    writeAll(root.filePath("config/mimeapps.list/keep"), "user data");
    const RegisterResult r = RegisterFileType(".swf", target);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("mimeapps.list")) << r.error.toStdString();
    EXPECT_TRUE(r.written.isEmpty());
    EXPECT_EQ(readAll(root.filePath("config/mimeapps.list/keep")), "user data");
}

TEST_F(Association, ListKeptThroughASymbolicLinkStaysLinked) {
    const QString real = root.filePath("dotfiles/mimeapps.list");
    writeAll(real, "[Default Applications]\ntext/html=firefox.desktop\n");
    QDir().mkpath(root.filePath("config"));
    ASSERT_TRUE(QFile::link(real, mimeAppsPath()));
    ASSERT_TRUE(RegisterFileType(".swf", target).ok());
    EXPECT_TRUE(QFileInfo(mimeAppsPath()).isSymLink());
    EXPECT_TRUE(readAll(real).startsWith("[Default Applications]\ntext/html=firefox.desktop\n"));
    EXPECT_TRUE(readAll(real).contains("application/x-shockwave-flash=swf_auto_file.desktop;"));
}

TEST_F(Association, RunningProgramWritesIntoTheEnvironmentsFolders) {
    const AssociationTarget current = CurrentAssociationTarget();
    EXPECT_EQ(current.dataHome, root.filePath("data"));
    EXPECT_EQ(current.configHome, root.filePath("config"));
    EXPECT_EQ(current.exePath, QCoreApplication::applicationFilePath());
    EXPECT_EQ(current.iconPath, QCoreApplication::applicationDirPath() + "/yingxia.png");
    ASSERT_TRUE(RegisterFileType(".swf").ok());
    EXPECT_TRUE(
        readAll(entryPath()).contains(QFileInfo(current.exePath).fileName().toUtf8() + " %f\n"));
    EXPECT_TRUE(QFileInfo::exists(mimeAppsPath()));
}

struct PlanCase {
    const char* name;
    QStringList input;
    bool listEmpty;
    QStringList add;
    QString play;
};

class Drop : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Drop, AddsMoviesByExtensionAndPlaysTheLastIntoAnEmptyList) {
    const PlanCase& c = GetParam();
    const OpenPlan plan = PlanDroppedFiles(c.input, c.listEmpty);
    EXPECT_EQ(plan.add, c.add);
    EXPECT_EQ(plan.play, c.play);
}

const QString kLongName = "/m/" + QString(300, QChar(0x5F71)) + ".swf"; // over 900 bytes in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Cases, Drop,
    ::testing::Values(
        PlanCase{"MixedIntoEmpty",
                 {"/m/a.swf", "/m/b.txt", "/m/c.SWF"},
                 true,
                 {"/m/a.swf", "/m/c.SWF"},
                 "/m/c.SWF"},
        PlanCase{"MovieThenOther", {"/m/a.swf", "/m/b.txt"}, true, {"/m/a.swf"}, "/m/a.swf"},
        PlanCase{
            "IntoAListWithEntries", {"/m/a.swf", "/m/b.swf"}, false, {"/m/a.swf", "/m/b.swf"}, ""},
        PlanCase{"OnlyOtherTypes", {"/m/a.txt", "/m/b.swf2", "/m/noext"}, true, {}, ""},
        PlanCase{"NothingDropped", {}, true, {}, ""},
        PlanCase{"FolderNamedLikeAMovie", {"/m/clips.swf"}, true, {"/m/clips.swf"}, "/m/clips.swf"},
        PlanCase{"DotOnlyInAFolderName", {"/m/old.swf/readme"}, true, {}, ""},
        PlanCase{"NamesAreTrimmed", {" \t/m/a.swf\n"}, true, {"/m/a.swf"}, "/m/a.swf"},
        PlanCase{"LongNameKeptWhole", {kLongName}, true, {kLongName}, kLongName}),
    [](const auto& info) { return std::string(info.param.name); });

class CommandLine : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CommandLine, FirstArgumentOnlyAsGiven) {
    const PlanCase& c = GetParam();
    const OpenPlan plan = PlanParamFile(c.input, c.listEmpty);
    EXPECT_EQ(plan.add, c.add);
    EXPECT_EQ(plan.play, c.play);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        PlanCase{"NoArgument", {"yingxia"}, true, {}, ""},
        PlanCase{"EmptyArgument", {"yingxia", ""}, true, {}, ""},
        PlanCase{"Movie", {"yingxia", "/m/a.swf"}, true, {"/m/a.swf"}, "/m/a.swf"},
        PlanCase{"CapitalExtension", {"yingxia", "/m/A.SWF"}, true, {"/m/A.SWF"}, "/m/A.SWF"},
        PlanCase{"RelativeStaysRelative",
                 {"yingxia", "clips/a.swf"},
                 true,
                 {"clips/a.swf"},
                 "clips/a.swf"},
        PlanCase{"WebAddress",
                 {"yingxia", "http://h/a.swf"},
                 true,
                 {"http://h/a.swf"},
                 "http://h/a.swf"},
        PlanCase{"LongerExtension", {"yingxia", "/m/a.swf2"}, true, {}, ""},
        PlanCase{"NoExtension", {"yingxia", "/m/movie"}, true, {}, ""},
        PlanCase{"NotTrimmed", {"yingxia", "/m/a.swf "}, true, {}, ""},
        PlanCase{"LaterArgumentsIgnored", {"yingxia", "/m/a.txt", "/m/b.swf"}, true, {}, ""},
        PlanCase{"ListWithEntries", {"yingxia", "/m/a.swf"}, false, {"/m/a.swf"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DroppedFiles, LocalFilesOnlyInTheirOrderWithOddNamesIntact) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/m/b #1 100%.swf"), QUrl("http://host/x.swf"),
                  QUrl::fromLocalFile("/m/clips.swf/"), QUrl::fromLocalFile("/m/a.swf")});
    EXPECT_TRUE(CarriesFiles(&data));
    EXPECT_EQ(DroppedFileNames(&data),
              (QStringList{"/m/b #1 100%.swf", "/m/clips.swf", "/m/a.swf"}));

    QMimeData webOnly;
    webOnly.setUrls({QUrl("http://host/x.swf")});
    EXPECT_FALSE(CarriesFiles(&webOnly));
    EXPECT_TRUE(DroppedFileNames(&webOnly).isEmpty());
    EXPECT_FALSE(CarriesFiles(nullptr));
}

} // namespace

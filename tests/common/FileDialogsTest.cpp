// The file and folder dialogs: Qt's own, owned by the window, and opening where the last
// choice of this run was made.
#include "common/FileDialogs.h"

#include "common/OwnedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the next file dialog from inside its modal loop: `answer` chooses (or not) and
// closes it.
void onNextFileDialog(const std::function<void(QFileDialog&)>& answer) {
    auto* watcher = new QTimer;
    watcher->setInterval(1);
    QObject::connect(watcher, &QTimer::timeout, [watcher, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        watcher->stop();
        watcher->deleteLater();
        answer(*dialog);
    });
    watcher->start();
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* sub : {"a", "b", "b/c"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QLatin1String(sub)));
        QFile movie(path("a/one.swf"));
        ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
        owner.show();
        yx::ui::SetDialogFolder(QString());
    }
    void TearDown() override { yx::ui::SetDialogFolder(QString()); }
    QString path(const char* relative) const {
        return QDir(root.path()).filePath(QLatin1String(relative));
    }

    QTemporaryDir root;
    QWidget owner;
};

TEST_F(FileDialogs, EachOpensInTheFolderOfTheLastChoice) {
    QStringList openedIn;
    const auto note = [&](QFileDialog& d) { openedIn << d.directory().absolutePath(); };

    onNextFileDialog([&](QFileDialog& d) {
        note(d);
        d.selectFile(path("a/one.swf"));
        static_cast<QDialog&>(d).accept(); // the dialog's own check of the choice
    });
    EXPECT_EQ(yx::ui::ChooseOpenFile(&owner, QStringLiteral("Flash File(*.swf)")),
              std::optional<QString>(path("a/one.swf")));

    onNextFileDialog([&](QFileDialog& d) {
        note(d);
        d.setDirectory(path("b/c"));
        static_cast<QDialog&>(d).accept(); // the dialog's own check of the choice
    });
    EXPECT_EQ(yx::ui::ChooseFolder(&owner), std::optional<QString>(path("b/c")));

    onNextFileDialog([&](QFileDialog& d) {
        note(d);
        d.setDirectory(path("b")); // looked elsewhere, then cancelled: no choice made
        d.reject();
    });
    EXPECT_EQ(yx::ui::ChooseOpenFile(&owner, QStringLiteral("Flash File(*.swf)")), std::nullopt);

    onNextFileDialog([&](QFileDialog& d) {
        note(d);
        d.reject();
    });
    EXPECT_EQ(yx::ui::ChooseFolder(&owner), std::nullopt);

    EXPECT_EQ(openedIn, (QStringList{QDir::currentPath(), path("a"), path("b/c"), path("b/c")}));
}

TEST_F(FileDialogs, AreQtsOwnOwnedByTheWindowWithTheFilter) {
    owner.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    owner.show();
    bool seen = false;
    onNextFileDialog([&](QFileDialog& d) {
        seen = true;
        EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d.parentWidget(), &owner);
        EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(d.nameFilters(), QStringList{QStringLiteral("Flash File(*.swf)")});
        EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
        d.reject();
    });
    yx::ui::ChooseOpenFile(&owner, QStringLiteral("Flash File(*.swf)"));
    EXPECT_TRUE(seen);
}

} // namespace

#include "ShellTestEnv.h"

#include "online/ProgramFolder.h"
#include "online/UThread.h"
#include "online/UserMessages.h"

#include <QApplication>
#include <QDialog>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace shelltest {

namespace {

std::unique_ptr<QTemporaryDir> g_folder;
QStringList g_messages;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        g_folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(g_folder->isValid());
        yx::online::SetProgramFolderOverride(g_folder->path());
        // A port that was free a moment ago: connections to it are refused at once.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        qputenv("YINGXIA_UPDATE_HOST", QByteArray("127.0.0.1:") + QByteArray::number(port));
        yx::online::SetMessageSink(
            [](yx::online::MessageKind, const QString& text) { g_messages << text; });
    }
    void TearDown() override {
        yx::online::StopUpdateThreads();
        yx::online::SetMessageSink({});
        yx::online::SetProgramFolderOverride({});
        g_folder.reset();
    }
};

[[maybe_unused]] const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

QString ProgramFolder() {
    return g_folder->path();
}

QStringList& Messages() {
    return g_messages;
}

QString SampleLibrary() {
#ifdef YX_SAMPLE_COMPANION
    return QStringLiteral(YX_SAMPLE_COMPANION);
#else
    return {};
#endif
}

bool WithNextModal(const std::function<void()>& action,
                   const std::function<void(QWidget*)>& inspect) {
    bool seen = false;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen) return;
        seen = true;
        watcher.stop();
        inspect(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    watcher.start();
    action();
    return seen;
}

} // namespace shelltest

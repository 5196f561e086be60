#pragma once

#include "HttpTestServer.h"
#include "online/ProgramFolder.h"
#include "online/ProgressTarget.h"
#include "online/UFileDown.h"
#include "online/UserMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace yx::online;

struct ShownMessage {
    MessageKind kind;
    QString text;
    bool onGuiThread;
};

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A progress target that records what the download does to it.
class RecordingBar : public ProgressTarget {
public:
    void SetPercent(int percent) override {
        percents.push_back(percent);
        if (onPercent) onPercent(percent);
    }
    void SetTag(int t) override { tag = t; }
    bool ParentVisible() const override { return visible; }
    void SetParentVisible(bool v) override {
        visible = v;
        visibilityChanges.push_back(v);
    }

    std::vector<int> percents;
    std::vector<bool> visibilityChanges;
    std::function<void(int)> onPercent;
    int tag = 77;
    bool visible = false;
};

// Every online test: its own program folder and user data folder, the update host pointed at
// the test's server, messages recorded instead of shown, short time-outs unless a test asks
// for the real ones. The read time-out is long enough for a loaded machine; tests of a
// stalled server shorten it.
class OnlineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(dataHome.isValid());
        SetProgramFolderOverride(programDir.path());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        qputenv("YINGXIA_UPDATE_HOST", server.Host().toUtf8());
        SetMessageSink([this](MessageKind kind, const QString& text) {
            messages.push_back({kind, text, QThread::currentThread() == qApp->thread()});
        });
        TFileDown::SetReadTimeoutMs(5000);
        TFileDown::SetProgressIntervalMs(20);
    }

    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageSink({});
        SetProgramFolderOverride({});
        qunsetenv("YINGXIA_UPDATE_HOST");
        TFileDown::SetReadTimeoutMs(3000);
        TFileDown::SetProgressIntervalMs(1000);
    }

    QString ProgramFile(const QString& name) const { return programDir.filePath(name); }

    // Runs the posted calls (queued messages, refills, game launches) of the GUI thread.
    static void RunPosted() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    QTemporaryDir programDir;
    QTemporaryDir dataHome;
    HttpTestServer server;
    std::vector<ShownMessage> messages;
};

inline Route Ok(const QByteArray& body) {
    Route r;
    r.body = body;
    return r;
}

#include "online/UserMessages.h"

#include "common/OwnedDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWidget>

using namespace yx::online;

namespace {

QMutex g_sinkMutex;
MessageSink g_sink;
QPointer<QWidget> g_owner; // GUI thread only

void showOnGuiThread(MessageKind kind, const QString& text) {
    MessageSink sink;
    {
        QMutexLocker lock(&g_sinkMutex);
        sink = g_sink;
    }
    if (sink) {
        sink(kind, text);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    // Owned by the main window: a box without an owner may open below it, unseen.
    yx::ui::ShowMessageBox(
        g_owner.data(), kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
        text);
}

} // namespace

bool yx::online::OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void yx::online::SetMessageSink(MessageSink sink) {
    QMutexLocker lock(&g_sinkMutex);
    g_sink = std::move(sink);
}

void yx::online::SetMessageOwner(QWidget* owner) {
    g_owner = owner;
}

void yx::online::ShowUserMessage(MessageKind kind, const QString& text) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (OnGuiThread()) {
        showOnGuiThread(kind, text);
        return;
    }
    QMetaObject::invokeMethod(
        app, [kind, text] { showOnGuiThread(kind, text); }, Qt::QueuedConnection);
}

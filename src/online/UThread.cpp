/*
 * Keeps the companion library current. ResourceUpdateNeeded compares the server page's version
 * number with the library's own. TMyThread runs that check in the background at most every 30
 * days, downloads the library through CheckLibraryFile, records the date and queues a refill of
 * both games menus on the GUI thread. UpdateLibraryNow does the same on demand, with a progress
 * bar and messages.
 */
#include "online/UThread.h"

#include "online/ProgramFolder.h"
#include "online/UFileDown.h"
#include "online/UGameMenu.h"
#include "online/UIniFileCtrl.h"
#include "online/UMyRes.h"
#include "online/UserMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMenu>
#include <cmath>
#include <cstdlib>

using namespace yx::online;

namespace {

constexpr qint64 kMsPerDay = 24 * 60 * 60 * 1000;
constexpr qint64 kUpdateIntervalDays = 30;

// Touched only on the GUI thread.
QList<QPointer<TMyThread>> g_running;
// Keeps the aboutToQuit hook to a single connection however many threads start.
bool g_quitHooked = false;

QString trimControl(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= 32)
        ++from;
    while (to > from && text[to - 1].unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

QString notAFloat(const QString& text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace

QString yx::online::VersionPageUrl() {
    return UpdateUrl(QStringLiteral("/uploads/soft/201002/DllVersionInfo.html"));
}

QString yx::online::LibraryUrl() {
    return UpdateUrl(QStringLiteral("/uploads/soft/201002/VOze.dll"));
}

std::optional<double> yx::online::ParseVersion(const QString& text) {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // The C locale fixes "." as the decimal mark and rejects group separators: " 1.5\r\n" reads as
    // 1.5, "1,5" fails; isfinite refuses "inf" and "nan".
    const double value = c.toDouble(trimControl(text), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

UpdateCheck ResourceUpdateNeeded() {
    if (!CompanionLibraryExists()) return {true, {}};
    QString remote;
    TFileDown::GetUrlBodyText(VersionPageUrl(), remote);
    QString local = ReadLibraryVersionText();
    // An unfetchable page reads as "1", so an update is then found only when the local version is
    // below 1.
    if (remote.isEmpty()) remote = QStringLiteral("0");
    if (local.isEmpty()) local = QStringLiteral("0");
    const std::optional<double> remoteNumber = ParseVersion(remote);
    if (!remoteNumber) return {false, notAFloat(remote)};
    const std::optional<double> localNumber = ParseVersion(local);
    if (!localNumber) return {false, notAFloat(local)};
    return {*remoteNumber > *localNumber, {}};
}

qint64 yx::online::WholeDaysBetween(const QDateTime& a, const QDateTime& b) {
    // Local wall-clock arithmetic, as the original's date-times had no time zone.
    const qint64 ms = a.date().daysTo(b.date()) * kMsPerDay +
                      (b.time().msecsSinceStartOfDay() - a.time().msecsSinceStartOfDay());
    // Order does not matter, and part days are dropped: 1 Jan 23:00 to 2 Jan 01:00 is 7,200,000
    // ms, which gives 0 days.
    return std::llabs(ms) / kMsPerDay;
}

TMyThread::TMyThread(QMenu* mainMenu, QMenu* playListMenu)
    : mainMenu_(mainMenu), playListMenu_(playListMenu) {}

void TMyThread::run() {
    TIniFileCtrl ini = GetIniFileCtrl();
    const QDateTime stored = ini.ReadUpdateDate();
    // The distance is absolute, so a future date also counts; ReadUpdateDate writes today on the
    // first run, which postpones the first check by 30 days.
    if (WholeDaysBetween(QDateTime::currentDateTime(), stored) < kUpdateIntervalDays &&
        CompanionLibraryExists())
        return;
    if (isInterruptionRequested()) return;
    const UpdateCheck check = ResourceUpdateNeeded();
    if (!check.error.isEmpty() || !check.needed || isInterruptionRequested()) return;
    const DownloadResult result =
        TFileDown::DownloadFile(LibraryUrl(), CompanionLibraryWritePath(), CheckLibraryFile);
    // A failed or rejected download leaves the date unchanged, so the next start tries again.
    if (!result.received) return;
    ini.WriteUpdateDate(QDateTime::currentDateTime());

    // Menus belong to the GUI thread; the refills run there, for the menus that still exist.
    QPointer<QMenu> mainMenu = mainMenu_;
    QPointer<QMenu> playListMenu = playListMenu_;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [mainMenu, playListMenu] {
                if (mainMenu) LoadGameMenu(mainMenu);
                if (playListMenu) LoadGameMenu(playListMenu);
            },
            Qt::QueuedConnection);
}

QPointer<TMyThread> StartUpdateThread(QMenu* mainMenu, QMenu* playListMenu) {
    auto* thread = new TMyThread(mainMenu, playListMenu);
    // When the object is freed, its QPointer turns null, and the removeAll calls prune it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    g_running.removeAll(nullptr);
    g_running.append(thread);
    if (!g_quitHooked) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { StopUpdateThreads(); });
            g_quitHooked = true;
        }
    }
    thread->start();
    return thread;
}

void yx::online::StopUpdateThreads(int timeoutMs) {
    g_running.removeAll(nullptr);
    for (const QPointer<TMyThread>& thread : g_running)
        thread->requestInterruption();
    const QDeadlineTimer deadline(timeoutMs);
    for (const QPointer<TMyThread>& thread : g_running)
        if (thread) thread->wait(deadline);
}

void yx::online::UpdateLibraryNow(QMenu* mainMenu, ProgressTarget* bar) {
    // The download runs a nested event loop that may destroy the menu; QPointer shows whether it
    // survived.
    const QPointer<QMenu> menu = mainMenu;
    const UpdateCheck check = ResourceUpdateNeeded();
    if (!check.error.isEmpty()) {
        ShowUserMessage(MessageKind::Error, check.error);
        return;
    }
    if (!check.needed) return;
    const DownloadResult result = TFileDown::DownloadFileWithProgress(
        LibraryUrl(), CompanionLibraryWritePath(), bar, CheckLibraryFile);
    if (!result.error.isEmpty()) {
        ShowUserMessage(MessageKind::Error, result.error);
        return;
    }
    if (!result.received) return;
    if (menu) LoadGameMenu(menu);
    ShowUserMessage(MessageKind::Information, kUpdatedMessage);
}

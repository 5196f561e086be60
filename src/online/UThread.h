#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QThread>
#include <optional>

class QMenu;

namespace yx::online {

class ProgressTarget;

// Server locations of the companion library and its version page.
QString VersionPageUrl();
QString LibraryUrl();

// Reads a version text as a number, "." as the decimal separator whatever the locale.
std::optional<double> ParseVersion(const QString& text);

// Result of ResourceUpdateNeeded; `error` is set (and `needed` meaningless) when a version text
// is not a number.
struct UpdateCheck {
    bool needed = false;
    QString error; // "'%s' is not a valid floating point value"
};

// Whole days between two moments, |b - a| truncated, counted on the local calendar.
qint64 WholeDaysBetween(const QDateTime& a, const QDateTime& b);

// Cancels the running background checks and waits for them at most `timeoutMs` in total.
// StartUpdateThread connects it to the application's aboutToQuit; the shell may call it too.
void StopUpdateThreads(int timeoutMs = 2000);

// The menu command "更新补丁" (GUI thread): when the server has a newer library, download it
// with progress on `bar`, refill `mainMenu`'s games and say "最新补丁已更新。". A version text that
// is not a number, a temporary file that cannot be made, or a download that is not a library is
// reported; the working library is kept then.
void UpdateLibraryNow(QMenu* mainMenu, ProgressTarget* bar);

} // namespace yx::online

// Whether the companion library has to be fetched: the library is missing, or the server's
// version is strictly greater than the library's.
yx::online::UpdateCheck ResourceUpdateNeeded();

// The background check: at most once every 30 days while the library is present, it compares
// versions, downloads a newer library (never replacing a working one with a file that is not a
// loadable library), writes the date and has both games menus refilled on the GUI thread.
class TMyThread final : public QThread {
public:
    TMyThread(QMenu* mainMenu, QMenu* playListMenu);

protected:
    void run() override; // Execute

private:
    QPointer<QMenu> mainMenu_;
    QPointer<QMenu> playListMenu_;
};

// Starts one background check; call on the GUI thread (the main window's show handler). Nothing
// waits for it; when the program quits, running checks are cancelled (their transfer aborted)
// and joined briefly. The thread deletes itself when done; the pointer is for observation.
QPointer<TMyThread> StartUpdateThread(QMenu* mainMenu, QMenu* playListMenu);

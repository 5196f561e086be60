#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QThread>
#include <optional>

class QMenu;
class TProgressTarget;

// Server locations of the companion library and its version page.
QString VersionPageUrl();
QString LibraryUrl();

// Reads a version text as a number, "." as the decimal separator whatever the locale.
std::optional<double> ParseVersion(const QString& text);

// Whether the companion library has to be fetched: the library is missing, or the server's
// version is strictly greater than the library's. `error` is set (and the result meaningless)
// when a version text is not a number.
struct UpdateCheck {
    bool needed = false;
    QString error; // "'%s' is not a valid floating point value"
};
UpdateCheck ResourceUpdateNeeded();

// Whole days between two moments, |later - earlier| truncated, counted on the local calendar.
qint64 WholeDaysBetween(const QDateTime& a, const QDateTime& b);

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

// Starts one background check (from the main window's show handler). Nothing waits for it; when
// the program quits, running checks are cancelled (their transfer is aborted) and joined briefly.
// The returned thread deletes itself when done; the pointer is for observation only.
QPointer<TMyThread> StartUpdateThread(QMenu* mainMenu, QMenu* playListMenu);

// Cancels the running checks and waits for them at most `timeoutMs` in total. Connected to the
// application's aboutToQuit by StartUpdateThread; the shell may also call it itself.
void StopUpdateThreads(int timeoutMs = 2000);

// The menu command "更新补丁" (on the GUI thread): when the server has a newer library, download
// it with progress on `bar`, refill `mainMenu`'s games and say "最新补丁已更新。". A version text
// that is not a number, or a file that cannot be written or is not a library, is reported.
void pmmUpdateAtClick(QMenu* mainMenu, TProgressTarget* bar);

#pragma once

#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTimer;

namespace yx::online {

class ProgressTarget;

// Outcome of a download to a file.
struct DownloadResult {
    // The whole body arrived and was put at the destination (or, when the destination could not
    // be replaced, kept under the temporary name).
    bool received = false;
    // A failure the caller has to report: the temporary file could not be created, or the data
    // was rejected by the caller's content check. Empty for network failures, which the module
    // reports itself (or not at all).
    QString error;
};

// Inspects a downloaded file (at its temporary path) before it replaces the destination;
// returns an empty text to accept it, or the reason to reject it.
using ContentCheck = std::function<QString(const QString& temporaryPath)>;

} // namespace yx::online

// The one place that talks HTTP. Each public routine makes its own module, runs one operation
// and frees it. Operations block the calling thread while a nested event loop keeps that
// thread's queue pumped, so on the GUI thread the interface stays alive and another download
// can run nested inside a pending one. Every operation first probes the URL with HEAD.
class TFileDown final {
public:
    using DownloadResult = yx::online::DownloadResult;
    using ContentCheck = yx::online::ContentCheck;
    using ProgressTarget = yx::online::ProgressTarget;

    static DownloadResult DownloadFileWithProgress(const QString& url, const QString& destination,
                                                   ProgressTarget* bar,
                                                   const ContentCheck& check = {});
    static DownloadResult DownloadFile(const QString& url, const QString& destination,
                                       const ContentCheck& check = {});
    // The lower-cased text between the page's body tags, trimmed; "1" when the page could not
    // be fetched.
    static void GetUrlBodyText(const QString& url, QString& text);

    TFileDown();
    ~TFileDown();
    TFileDown(const TFileDown&) = delete;
    TFileDown& operator=(const TFileDown&) = delete;

    bool UrlReachable(const QString& url);
    void GetBodyText(const QString& url, QString& text);
    DownloadResult DownloadToFile(const QString& url, const QString& destination,
                                  const ContentCheck& check = {});

    // done * 100 / total in 64-bit arithmetic, within 0..100.
    static int Percent(qint64 done, qint64 total);

    // Read time-out (3000 ms) and progress tick (1000 ms); tests shorten them.
    static int ReadTimeoutMs();
    static void SetReadTimeoutMs(int ms);
    static int ProgressIntervalMs();
    static void SetProgressIntervalMs(int ms);

    // Longest page GetBodyText accepts; a longer one counts as not fetched.
    static constexpr qint64 kMaxPageBytes = 1 << 20;

private:
    // Download is a GET whose body has to be provably whole (a file that will be kept).
    enum class Method { Head, Get, Download };
    using Sink = std::function<bool(const QByteArray&)>;

    bool Request(Method method, const QString& url, const Sink& sink);
    void IdHTTPDownWorkBegin(qint64 announced);
    void IdHTTPDownWork(qint64 running);
    void tmrFlashTimer();
    void ShowPercent();

    qint64 FTotalSize = 0;
    qint64 FDoneSize = 0;
    bool FShowProgress = false;
    ProgressTarget* FProgressBar = nullptr;
    int FShownPercent = -1;   // what the bar shows now; the bar is set only when this changes
    bool FCancelled = false;  // the transfer was cut short by shutdown, not by the server
    qint64 FProbeLength = -1; // Content-Length of the last HEAD answer; -1 when it gave none

    std::unique_ptr<QNetworkAccessManager> IdHTTPDown;
    std::unique_ptr<QTimer> tmrFlash;
};

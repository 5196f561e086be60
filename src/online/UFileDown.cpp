#include "online/UFileDown.h"

#include "online/ProgressTarget.h"
#include "online/UserMessages.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

using namespace yx::online;

namespace {

std::atomic<int> g_readTimeoutMs{3000};
std::atomic<int> g_progressIntervalMs{1000};

// The temporary file of a download, held open with an exclusive lock for the whole transfer so
// that a second download of the same file (nested, another thread, another instance) fails to
// create it instead of truncating data that is still arriving.
class ExclusiveFile {
public:
    ~ExclusiveFile() { Close(); }

    bool Create(const QString& path, QString* error) {
        path_ = path;
        const QByteArray native = QFile::encodeName(path);
        fd_ = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            Close();
            return fail(error, QStringLiteral("The file is in use by another download."));
        }
        if (::ftruncate(fd_, 0) != 0) {
            const int saved = errno;
            Close();
            return fail(error, QString::fromLocal8Bit(std::strerror(saved)));
        }
        return true;
    }

    bool Write(const QByteArray& data) {
        const char* p = data.constData();
        qint64 left = data.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            left -= n;
        }
        return true;
    }

    bool Sync() { return ::fdatasync(fd_) == 0; }

    // Removes the partial file; the lock is held until then.
    void Discard() {
        ::unlink(QFile::encodeName(path_).constData());
        Close();
    }

    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    bool fail(QString* error, const QString& reason) {
        if (error) *error = QStringLiteral("Cannot create file \"%1\". %2").arg(path_, reason);
        return false;
    }

    QString path_;
    int fd_ = -1;
};

// Shows the progress panel for one download and gives it back its earlier visibility on every
// way out, so a failed download does not leave a stale panel over the movie.
class ProgressPanel {
public:
    explicit ProgressPanel(ProgressTarget* bar) : bar_(bar) {
        if (!bar_) return;
        bar_->SetPercent(0);
        bar_->SetTag(0);
        wasVisible_ = bar_->ParentVisible();
        bar_->SetParentVisible(true);
    }
    ~ProgressPanel() {
        if (bar_) bar_->SetParentVisible(wasVisible_);
    }
    ProgressPanel(const ProgressPanel&) = delete;
    ProgressPanel& operator=(const ProgressPanel&) = delete;

private:
    ProgressTarget* bar_;
    bool wasVisible_ = false;
};

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

QByteArray asciiLower(QByteArray bytes) {
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return bytes;
}

QByteArray trimControl(const QByteArray& bytes) {
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && quint8(bytes[from]) <= 32)
        ++from;
    while (to > from && quint8(bytes[to - 1]) <= 32)
        --to;
    return bytes.mid(from, to - from);
}

} // namespace

int TFileDown::ReadTimeoutMs() {
    return g_readTimeoutMs;
}
void TFileDown::SetReadTimeoutMs(int ms) {
    g_readTimeoutMs = ms;
}
int TFileDown::ProgressIntervalMs() {
    return g_progressIntervalMs;
}
void TFileDown::SetProgressIntervalMs(int ms) {
    g_progressIntervalMs = ms;
}

int TFileDown::Percent(qint64 done, qint64 total) {
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return 100;
    // done < total, so done * 100 only overflows for totals beyond any real transfer.
    if (done > std::numeric_limits<qint64>::max() / 100) return int(done / (total / 100));
    return int(done * 100 / total);
}

TFileDown::TFileDown()
    : IdHTTPDown(std::make_unique<QNetworkAccessManager>()), tmrFlash(std::make_unique<QTimer>()) {
    // The manager's own cookie jar lives as long as the module: a cookie set by the probe goes
    // with the GET that follows it, and nothing is kept between calls.
    IdHTTPDown->setProxy(QNetworkProxy::NoProxy);
    IdHTTPDown->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    tmrFlash->setInterval(ProgressIntervalMs());
    QObject::connect(tmrFlash.get(), &QTimer::timeout, [this] { tmrFlashTimer(); });
    tmrFlash->start();
}

TFileDown::~TFileDown() = default;

DownloadResult TFileDown::DownloadFileWithProgress(const QString& url, const QString& destination,
                                                   ProgressTarget* bar, const ContentCheck& check) {
    TFileDown module;
    module.FShowProgress = true;
    module.FProgressBar = bar;
    return module.DownloadToFile(url, destination, check);
}

DownloadResult TFileDown::DownloadFile(const QString& url, const QString& destination,
                                       const ContentCheck& check) {
    TFileDown module;
    module.FShowProgress = false;
    module.FProgressBar = nullptr;
    return module.DownloadToFile(url, destination, check);
}

void TFileDown::GetUrlBodyText(const QString& url, QString& text) {
    TFileDown module;
    module.GetBodyText(url, text);
}

bool TFileDown::UrlReachable(const QString& url) {
    return Request(Method::Head, url, [](const QByteArray&) { return true; });
}

void TFileDown::GetBodyText(const QString& url, QString& text) {
    text = QStringLiteral("1");
    if (!UrlReachable(url)) return;
    QByteArray page;
    const bool ok = Request(Method::Get, url, [&page](const QByteArray& data) {
        if (page.size() + data.size() > kMaxPageBytes) return false;
        page += data;
        return true;
    });
    if (!ok) return;
    page = asciiLower(page);
    // 1-based positions, 0 when absent, and the clamped substring of the original routine.
    const qint64 open = page.indexOf("<body>") + 1;
    const qint64 close = page.indexOf("</body>") + 1;
    const qint64 start = open + 6;
    const qint64 count = close - open - 6;
    QByteArray body;
    if (count > 0 && start <= page.size())
        body = page.mid(start - 1, std::min<qint64>(count, page.size() - (start - 1)));
    text = QString::fromLocal8Bit(trimControl(body));
}

DownloadResult TFileDown::DownloadToFile(const QString& url, const QString& destination,
                                         const ContentCheck& check) {
    DownloadResult result;
    const QString temporary = destination + QStringLiteral("tmp");

    if (!UrlReachable(url)) {
        if (!FCancelled) ShowUserMessage(MessageKind::Information, kNetworkMessage);
        return result;
    }

    ProgressPanel panel(FShowProgress ? FProgressBar : nullptr);
    FShownPercent = 0;

    ExclusiveFile file;
    if (!file.Create(temporary, &result.error)) return result;

    const bool ok = Request(Method::Download, url,
                            [&file](const QByteArray& data) { return file.Write(data); });
    if (!ok || !file.Sync()) {
        file.Discard();
        return result;
    }
    if (check) {
        const QString rejected = check(temporary);
        if (!rejected.isEmpty()) {
            file.Discard();
            result.error = rejected;
            return result;
        }
    }
    // rename() replaces the destination in one step, so readers never find it missing. When it
    // cannot be replaced the data stays under the temporary name, as the original did with a
    // destination in use.
    ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData());
    file.Close();
    result.received = true;
    return result;
}

bool TFileDown::Request(Method method, const QString& url, const Sink& sink) {
    if (!OnGuiThread() && QThread::currentThread()->isInterruptionRequested()) {
        FCancelled = true;
        return false;
    }
    const QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;

    QNetworkRequest request(target);
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("Content-Type", "text/html");
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(ReadTimeoutMs());

    IdHTTPDownWorkBegin(0);
    std::unique_ptr<QNetworkReply> reply(method == Method::Head ? IdHTTPDown->head(request)
                                                                : IdHTTPDown->get(request));
    QNetworkReply* r = reply.get();
    bool refused = false; // status outside 2xx, or the sink could not take the data

    // Work is counted here as the body is taken: the reply's own progress signal is throttled
    // and would miss a transfer that pauses.
    qint64 running = 0;
    qint64 announced = -1; // the response's Content-Length; -1 when it gave none
    bool chunked = false;
    int headerSets = 0;
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        // A second set of headers after body bytes means the request was sent again over a
        // new connection: what the sink has taken no longer adds up to one body.
        if (++headerSets > 1 && running > 0) refused = true;
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!isSuccess(status)) {
            // The body of an error or a redirect is not wanted. Qt reports the error itself
            // right after this signal, so the abort waits its turn.
            if (!refused) {
                refused = true;
                QMetaObject::invokeMethod(
                    r,
                    [r] {
                        if (!r->isFinished()) r->abort();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        announced = length.isValid() ? length.toLongLong() : -1;
        chunked = r->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        IdHTTPDownWorkBegin(length.isValid() ? length.toLongLong() : 0);
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [this, r, &sink, &refused, &running] {
        if (refused) return;
        const QByteArray data = r->readAll();
        if (!sink(data)) {
            refused = true;
            r->abort();
            return;
        }
        running += data.size();
        IdHTTPDownWork(running);
    });

    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // A background thread is asked to stop when the program quits; the GUI thread's loops end
    // by themselves then.
    QTimer interruption;
    if (!OnGuiThread()) {
        interruption.setInterval(100);
        QObject::connect(&interruption, &QTimer::timeout, r, [this, r] {
            if (QThread::currentThread()->isInterruptionRequested()) {
                FCancelled = true;
                r->abort();
            }
        });
        interruption.start();
    }

    if (!r->isFinished()) loop.exec();
    if (!r->isFinished()) {
        // The loop was ended from outside (the program is quitting).
        FCancelled = true;
        r->abort();
    }
    interruption.stop();

    if (refused || FCancelled || r->error() != QNetworkReply::NoError) return false;
    if (!isSuccess(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) return false;
    const QByteArray rest = r->readAll();
    if (!rest.isEmpty()) {
        if (!sink(rest)) return false;
        running += rest.size();
        IdHTTPDownWork(running);
    }
    if (method == Method::Head) {
        // Its length describes the body a GET will send.
        FProbeLength = announced;
        return true;
    }
    // A body is whole only when it is as long as announced. Without a length, a body that
    // ends with the connection is whole when the transfer ended without an error. A chunked
    // body has no such proof: Qt's client reports one cut short mid-transfer as finished, so
    // a file sent chunked is kept only when the probe announced its length and it matches.
    if (announced >= 0) return running == announced;
    if (chunked && method == Method::Download) return FProbeLength >= 0 && running == FProbeLength;
    return true;
}

void TFileDown::IdHTTPDownWorkBegin(qint64 announced) {
    FTotalSize = announced > 0 ? announced : 0;
    FDoneSize = 0;
}

void TFileDown::IdHTTPDownWork(qint64 running) {
    if (FTotalSize != 0) FDoneSize = running;
    // The bar follows the data as it arrives; waiting for the next timer tick would show it
    // up to a second behind.
    ShowPercent();
}

void TFileDown::tmrFlashTimer() {
    ShowPercent();
}

void TFileDown::ShowPercent() {
    if (!FProgressBar || FTotalSize <= 0) return;
    const int percent = Percent(FDoneSize, FTotalSize);
    if (percent == FShownPercent) return;
    FShownPercent = percent;
    FProgressBar->SetPercent(percent);
}

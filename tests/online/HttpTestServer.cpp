/*
 * Runs a loopback HTTP/1.1 server whose answers are scripted per path. HttpTestServer creates a
 * ServerCore, moves it to its own thread and has it start listening there, blocking until the port
 * is known. ServerCore gathers request heads per socket, records each request through the owner
 * and looks up the Route for the path without its query. It then writes the reply as the Route
 * dictates, with exact, missing, overstated or chunked lengths, stalls, cuts, drips or held
 * halves. Routes and recorded requests are shared between the test thread and the server thread
 * under mutex_. Release hands held responses back to the server thread.
 */
#include "HttpTestServer.h"

#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

class ServerCore : public QObject {
public:
    explicit ServerCore(HttpTestServer* owner) : owner_(owner) {}

    // Port 0 makes the system pick a free port. Each accepted socket is parented to the core so it
    // lives on the server thread, and its buffer entry is dropped when it is destroyed.
    quint16 Listen() {
        server_ = new QTcpServer(this);
        server_->listen(QHostAddress::LocalHost, 0);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QObject::destroyed, this,
                        [this, socket] { buffers_.remove(socket); });
            }
        });
        return server_->serverPort();
    }

    // held_ is moved into a local and then cleared, because a moved-from vector has an unspecified
    // state. QPointer skips sockets that closed while held.
    void Release() {
        const auto held = std::move(held_);
        held_.clear();
        for (const auto& [socket, rest, close] : held)
            if (socket) Finish(socket, rest, close);
    }

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
        bool close;
    };

    // Loops so that several requests arriving in one read each get an answer. Only heads are
    // parsed, and everything up to the blank line is consumed.
    void Serve(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            const QList<QByteArray> lines = head.split('\n');
            // For "GET /a?x HTTP/1.1" this gives method "GET" and path "/a?x". value() yields an
            // empty array for missing parts.
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            SeenRequest request;
            request.method = requestLine.value(0);
            request.path = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Requiring colon > 0 skips lines without a name, including the request line's
                // leftovers. Header names are lower-cased so lookups ignore case.
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            owner_->Record(request);
            Answer(socket, request);
        }
    }

    void Answer(QTcpSocket* socket, const SeenRequest& request) {
        QByteArray path = request.path;
        // The query is stripped only for the route lookup. The recorded request keeps it, so Count
        // must be given the path with its query.
        if (const qsizetype q = path.indexOf('?'); q >= 0) path.truncate(q);
        Route route = owner_->RouteFor(path);
        const bool head = request.method == "HEAD";
        // A stalled request gets no bytes at all, and the connection stays open.
        if ((head && route.stallHead) || (!head && route.stallGet)) return;

        QByteArray reply = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n";
        for (const auto& [name, value] : route.headers)
            reply += name + ": " + value + "\r\n";
        bool close = false;
        switch (route.length) {
        case Route::Length::Exact:
            reply += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
            break;
        case Route::Length::None:
            close = true;
            reply += "Connection: close\r\n";
            break;
        // A 5000-byte body is announced as 6000 and the connection is closed after 5000, so the
        // client sees a short transfer.
        case Route::Length::Lying:
            close = true;
            reply += "Content-Length: " + QByteArray::number(route.body.size() + 1000) + "\r\n";
            break;
        case Route::Length::Chunked:
            if (head && route.headLength)
                reply += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
            else
                reply += "Transfer-Encoding: chunked\r\n";
            break;
        }
        reply += "\r\n";
        socket->write(reply);
        // HEAD gets headers only. A closing route still closes so the client does not wait for a
        // body.
        if (head) {
            if (close) socket->disconnectFromHost();
            return;
        }
        QByteArray wire = route.body;
        if (route.length == Route::Length::Chunked) wire = Chunk(route.body, route.chunkSize);
        // cutAt counts bytes as sent, so with chunking the framing lines count toward it.
        if (route.cutAt >= 0) {
            const QByteArray part = wire.left(route.cutAt);
            switch (route.cutStyle) {
            case Route::CutStyle::Close:
                socket->write(part);
                socket->disconnectFromHost();
                break;
            case Route::CutStyle::Reset:
                socket->write(part);
                socket->flush();
                socket->abort();
                break;
            // Headers are flushed now. The partial body and the close follow on a later turn of
            // the event loop, and only if the socket still exists.
            case Route::CutStyle::Separately: {
                socket->flush();
                QPointer<QTcpSocket> later(socket);
                QTimer::singleShot(0, this, [later, part] {
                    if (!later) return;
                    later->write(part);
                    later->disconnectFromHost();
                });
                break;
            }
            }
            return;
        }
        // Chunked bodies are sent whole here, so drip and half options have no effect on chunked
        // routes.
        if (route.length == Route::Length::Chunked) {
            Finish(socket, wire, close);
            return;
        }
        if (route.holdHalf || route.stallAfterHalf) {
            // Integer half, so a 5001-byte body sends 2500 bytes first. stallAfterHalf drops the
            // remainder, while holdHalf keeps it for Release.
            const qsizetype half = route.body.size() / 2;
            socket->write(route.body.left(half));
            if (route.holdHalf) held_.push_back({socket, route.body.mid(half), close});
            return;
        }
        if (route.dripChunk > 0) {
            Drip(socket, route.body, route.dripChunk, route.dripIntervalMs, close);
            return;
        }
        Finish(socket, route.body, close);
    }

    // With size 512, a 1200-byte body becomes chunks of hex size 200, 200 and b0, followed by the
    // terminating zero chunk.
    static QByteArray Chunk(const QByteArray& body, int size) {
        QByteArray out;
        for (qsizetype at = 0; at < body.size(); at += size) {
            const QByteArray piece = body.mid(at, size);
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        return out + "0\r\n\r\n";
    }

    // The last piece, of at most one chunk, goes through Finish so the close only follows the
    // whole body. The QPointer ends the drip if the socket is destroyed between ticks.
    void Drip(QPointer<QTcpSocket> socket, QByteArray rest, int chunk, int interval, bool close) {
        if (!socket) return;
        if (rest.size() <= chunk) {
            Finish(socket, rest, close);
            return;
        }
        socket->write(rest.left(chunk));
        QTimer::singleShot(interval, this,
                           [=, this] { Drip(socket, rest.mid(chunk), chunk, interval, close); });
    }

    void Finish(QTcpSocket* socket, const QByteArray& rest, bool close) {
        socket->write(rest);
        if (close) socket->disconnectFromHost();
    }

    HttpTestServer* owner_;
    QTcpServer* server_ = nullptr;
    // Bytes received but not yet forming a complete head, per socket.
    QMap<QTcpSocket*, QByteArray> buffers_;
    std::vector<Held> held_;
};

// core_ is created before moveToThread and has no parent, so it can be moved. The semaphore holds
// the constructor until Listen has run on the server thread, which is why port_ is set once
// construction returns. ready can live on the stack because acquire returns only after the lambda
// has released it.
HttpTestServer::HttpTestServer() : thread_(std::make_unique<QThread>()) {
    core_ = new ServerCore(this);
    core_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, core_, &QObject::deleteLater);
    thread_->start();
    QSemaphore ready;
    QMetaObject::invokeMethod(core_, [this, &ready] {
        port_ = core_->Listen();
        ready.release();
    });
    ready.acquire();
}

// Stopping the thread emits finished, and the core then deletes itself there through deleteLater,
// taking its sockets with it.
HttpTestServer::~HttpTestServer() {
    thread_->quit();
    thread_->wait();
}

QString HttpTestServer::Host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString HttpTestServer::Url(const QString& path) const {
    return QStringLiteral("http://") + Host() + path;
}

void HttpTestServer::SetRoute(const QByteArray& path, Route route) {
    QMutexLocker lock(&mutex_);
    routes_.insert(path, std::move(route));
}

// Unknown paths get a 404 with a small HTML body and an exact Content-Length.
Route HttpTestServer::RouteFor(const QByteArray& path) const {
    QMutexLocker lock(&mutex_);
    if (const auto it = routes_.find(path); it != routes_.end()) return *it;
    Route missing;
    missing.status = 404;
    missing.body = "<html><body>not found</body></html>";
    return missing;
}

QList<SeenRequest> HttpTestServer::Requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

// Paths compare exactly as sent, so percent-encoding and any query must match, for example
// "/uploads/Flash/Game/%20blocks01.swf".
int HttpTestServer::Count(const QByteArray& method, const QByteArray& path) const {
    QMutexLocker lock(&mutex_);
    int n = 0;
    for (const SeenRequest& r : requests_)
        n += r.method == method && r.path == path;
    return n;
}

void HttpTestServer::ClearRequests() {
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

void HttpTestServer::Record(const SeenRequest& request) {
    QMutexLocker lock(&mutex_);
    requests_.append(request);
}

// Queued to the server thread, which owns the held sockets. It returns before the held responses
// have been written.
void HttpTestServer::Release() {
    QMetaObject::invokeMethod(core_, [this] { core_->Release(); });
}

// Binds port 0 to learn a free port, then closes it, so nothing is listening on the port once it
// is returned.
quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

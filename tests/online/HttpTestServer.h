#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <memory>

class QThread;
class ServerCore;

// How the server answers one path.
struct Route {
    enum class Length {
        Exact,   // Content-Length matches the body
        None,    // no Content-Length; the connection is closed after the body
        Lying,   // Content-Length larger than the body; the connection is closed after the body
        Chunked, // chunked transfer coding, in chunks of chunkSize
    };
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    Length length = Length::Exact;
    int dripChunk = 0;           // > 0: the body goes out in chunks of this size...
    int dripIntervalMs = 0;      // ...this far apart
    bool stallHead = false;      // HEAD is never answered
    bool stallGet = false;       // GET is never answered
    bool holdHalf = false;       // GET sends headers and the first half, then waits for Release()
    bool stallAfterHalf = false; // GET sends headers and the first half, then nothing more
    int chunkSize = 512;         // Chunked: bytes of body per chunk
    bool headLength = false;     // Chunked: HEAD still announces the body's length
    // >= 0: GET sends the headers (announcing the whole body) and only this many bytes of the
    // body as it goes on the wire (chunk framing included), then closes the connection.
    qsizetype cutAt = -1;
    enum class CutStyle {
        Close,      // headers and the part in one go, then an orderly close
        Reset,      // the same, then the connection is reset
        Separately, // headers first; the part and the close on a later turn of the loop
    };
    CutStyle cutStyle = CutStyle::Close;
};

struct SeenRequest {
    QByteArray method;
    QByteArray path;                      // as on the request line, still percent-encoded
    QMap<QByteArray, QByteArray> headers; // names lower-cased
};

// A small HTTP/1.1 server on 127.0.0.1, running on a thread of its own so that it answers while
// the test's thread is blocked in a download. Unknown paths get 404.
class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();

    quint16 Port() const { return port_; }
    QString Host() const;                   // "127.0.0.1:port"
    QString Url(const QString& path) const; // "http://127.0.0.1:port" + path

    void SetRoute(const QByteArray& path, Route route);
    Route RouteFor(const QByteArray& path) const;
    QList<SeenRequest> Requests() const;
    int Count(const QByteArray& method, const QByteArray& path) const;
    void ClearRequests();
    // Lets held responses (holdHalf) finish.
    void Release();

    // Called on the server thread.
    void Record(const SeenRequest& request);

private:
    mutable QMutex mutex_;
    QMap<QByteArray, Route> routes_;
    QList<SeenRequest> requests_;
    std::unique_ptr<QThread> thread_;
    ServerCore* core_ = nullptr; // lives on thread_
    quint16 port_ = 0;
};

// A port on 127.0.0.1 with nothing listening on it.
quint16 ClosedPort();

#pragma once
// Helpers for the widget tests: a hand-made movie, a small HTTP server, waiting on
// conditions from the event loop.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace uitest {

// An uncompressed movie of `frames` empty frames on a `width` x `height` pixel stage.
QByteArray miniSwf(int frames, double frameRate = 12, int width = 550, int height = 400);

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// A one-route-per-path HTTP/1.0 server on 127.0.0.1. A route may hold its body back after
// `holdAfter` bytes until release() is called.
class HttpServer : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        qsizetype holdAfter = -1;
    };

    HttpServer();
    quint16 port() const { return FServer.serverPort(); }
    QString url(const QString& path) const;
    void route(const QString& path, Route r) { FRoutes.insert(path, std::move(r)); }
    void release();
    int requests() const { return FRequests; }

private:
    void serve(QTcpSocket* socket);
    QTcpServer FServer;
    QHash<QString, Route> FRoutes;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> FHeld;
    int FRequests = 0;
};

} // namespace uitest

#include "UiTestKit.h"

#include "SwfWriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <vector>

namespace uitest {

QByteArray miniSwf(int frames, double frameRate, int width, int height) {
    yx::testing::SwfWriter writer(6, {0, width * 20, 0, height * 20}, frameRate);
    for (int i = 0; i < frames; ++i)
        writer.showFrame();
    const std::vector<uint8_t> bytes = writer.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

HttpServer::HttpServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { serve(socket); });
        }
    });
}

QString HttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpServer::serve(QTcpSocket* socket) {
    if (socket->property("served").toBool() || !socket->canReadLine()) return;
    const QList<QByteArray> requestLine = socket->readLine().trimmed().split(' ');
    socket->setProperty("served", true);
    ++FRequests;
    const QString path = requestLine.value(1);
    const Route r = FRoutes.value(path, Route{404, "not here"});
    QByteArray head = "HTTP/1.0 " + QByteArray::number(r.status) + " X\r\n";
    head += "Content-Type: application/x-shockwave-flash\r\n";
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n";
    if (r.holdAfter >= 0 && r.holdAfter < r.body.size()) {
        socket->write(head + r.body.left(r.holdAfter));
        FHeld.append({socket, r.body.mid(r.holdAfter)});
        return;
    }
    socket->write(head + r.body);
    socket->disconnectFromHost();
}

void HttpServer::release() {
    for (auto& [socket, rest] : FHeld) {
        if (!socket) continue;
        socket->write(rest);
        socket->disconnectFromHost();
    }
    FHeld.clear();
}

} // namespace uitest

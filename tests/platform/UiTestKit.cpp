#include "UiTestKit.h"

#include "engine/player/Player.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <vector>

namespace uitest {

namespace {

class BitWriter {
public:
    void bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (FUsed == 0) FBytes.append('\0');
            if ((value >> i) & 1)
                FBytes[FBytes.size() - 1] = char(uint8_t(FBytes.back()) | (0x80 >> FUsed));
            FUsed = (FUsed + 1) % 8;
        }
    }
    QByteArray bytes() const { return FBytes; }

private:
    QByteArray FBytes;
    int FUsed = 0;
};

void u16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void tag(QByteArray& out, int code, const QByteArray& body) {
    u16(out, (code << 6) | int(body.size()));
    out.append(body);
}

} // namespace

QByteArray miniSwf(int frames, double frameRate, int width, int height) {
    BitWriter rect;
    const int nbits = 16;
    rect.bits(nbits, 5);
    rect.bits(0, nbits);
    rect.bits(uint32_t(width * 20), nbits);
    rect.bits(0, nbits);
    rect.bits(uint32_t(height * 20), nbits);

    QByteArray body = rect.bytes();
    u16(body, int(frameRate * 256));
    u16(body, frames);
    tag(body, 9, QByteArray("\x20\x40\x80", 3)); // SetBackgroundColor
    for (int i = 0; i < frames; ++i)
        tag(body, 1, {}); // ShowFrame
    tag(body, 0, {});     // End

    QByteArray swf("FWS");
    swf.append(char(6));
    const uint32_t length = uint32_t(8 + body.size());
    for (int i = 0; i < 4; ++i)
        swf.append(char((length >> (8 * i)) & 0xFF));
    return swf + body;
}

bool engineIsPlaceholder() {
    yx::player::Player player;
    const QByteArray swf = miniSwf(2);
    player.load(std::vector<uint8_t>(swf.begin(), swf.end()));
    return player.loadState() == yx::player::LoadState::Failed &&
           player.errorMessage() == "not implemented";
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

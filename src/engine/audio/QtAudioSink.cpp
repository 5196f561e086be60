/*
 * Connects an AudioEngine to Qt's audio output. MixDevice is a read-only pull device whose every
 * read renders that many frames from the engine, and QtAudioSink opens the default output at 44.1
 * kHz, stereo, 16-bit on it. A 20 ms timer compares the frames rendered with the frames the sink
 * reports processed, and passes the difference to the engine as output lag.
 */
#include "engine/audio/QtAudioSink.h"

#include "engine/audio/AudioEngine.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <unistd.h>

namespace yx::audio {

// Pull source handed to QAudioSink: every read is mixed on demand.
class MixDevice : public QIODevice {
public:
    explicit MixDevice(AudioEngine& engine) : engine_(engine) {}
    qint64 rendered() const { return rendered_; }
    bool isSequential() const override { return true; }
    // Always claims 4096 more bytes than are buffered, so the sink keeps pulling.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        // Each stereo 16-bit frame is four bytes; a request smaller than one frame returns
        // nothing.
        const qint64 frames = maxlen / 4;
        if (frames <= 0) return 0;
        engine_.render(reinterpret_cast<int16_t*>(data), size_t(frames));
        rendered_ += frames;
        return frames * 4;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    AudioEngine& engine_;
    qint64 rendered_ = 0;
};

namespace {

// Qt's audio output on Linux talks to a PulseAudio (or PipeWire) server. Without one, asking
// Qt for devices only yields a warning on standard error; look for the server first so a
// machine without sound stays silent in every sense.
bool soundServerLikely() {
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
    QStringList sockets;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) sockets << runtime + "/pulse/native";
    sockets << QStringLiteral("/run/user/%1/pulse/native").arg(::getuid())
            << "/var/run/pulse/native" << QDir::homePath() + "/.config/pulse/client.conf";
    for (const QString& s : sockets)
        if (QFileInfo::exists(s)) return true;
    return false;
}

} // namespace

QtAudioSink::QtAudioSink(AudioEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    lagTimer_.setInterval(20);
    connect(&lagTimer_, &QTimer::timeout, this, &QtAudioSink::updateLag);
}

QtAudioSink::~QtAudioSink() {
    stop();
}

bool QtAudioSink::start() {
    // Tears down any running sink first, so start can be called again.
    stop();
    if (!soundServerLikely()) return false;
    const QAudioDevice out = QMediaDevices::defaultAudioOutput();
    if (out.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(kOutputRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!out.isFormatSupported(format)) return false;
    device_ = std::make_unique<MixDevice>(engine_);
    device_->open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(out, format);
    // 4410 frames of 4 bytes is 17640 bytes, about 100 ms.
    sink_->setBufferSize(kOutputRate / 10 * 4); // about 100 ms: low latency, few underruns
    sink_->start(device_.get());
    if (sink_->error() != QAudio::NoError) {
        stop();
        return false;
    }
    // The engine learns the buffer size in frames, from whatever size the sink actually chose.
    engine_.setOutputBuffer(sink_->bufferSize() / 4);
    lagTimer_.start();
    return true;
}

void QtAudioSink::stop() {
    lagTimer_.stop();
    // The sink is stopped and released before the device it reads from.
    if (sink_) sink_->stop();
    sink_.reset();
    device_.reset();
    // With no output, lag and buffer are reported as zero.
    engine_.setOutputLag(0);
    engine_.setOutputBuffer(0);
}

bool QtAudioSink::active() const {
    return sink_ != nullptr;
}

void QtAudioSink::updateLag() {
    if (!sink_ || !device_) return;
    // Microseconds played become frames, e.g. 1,000,000 us is 44100 frames; frames rendered but
    // not yet heard are the lag.
    const qint64 heard = sink_->processedUSecs() * kOutputRate / 1000000;
    engine_.setOutputLag(device_->rendered() - heard);
}

} // namespace yx::audio

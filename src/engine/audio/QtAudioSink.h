#pragma once
// Plays an AudioEngine's mix on the default audio output through Qt Multimedia. With no
// output device (a server, CI) it stays idle: the movie runs silent, nothing is reported.

#include <QObject>
#include <QTimer>
#include <memory>

class QAudioSink;

namespace yx::audio {

class AudioEngine;
class MixDevice;

class QtAudioSink : public QObject {
    Q_OBJECT
public:
    explicit QtAudioSink(AudioEngine& engine, QObject* parent = nullptr);
    ~QtAudioSink() override;

    bool start(); // false (and silent) when there is no usable output device
    void stop();
    bool active() const;

private:
    void updateLag();

    AudioEngine& engine_;
    std::unique_ptr<MixDevice> device_;
    std::unique_ptr<QAudioSink> sink_;
    QTimer lagTimer_; // the device reports no progress signal: look every 20 ms
};

} // namespace yx::audio

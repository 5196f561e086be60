// The device sink: start() either plays or, with no usable output device, stays idle.

#include "engine/audio/AudioEngine.h"
#include "engine/audio/QtAudioSink.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace yx::audio {
namespace {

// The value start() returns must match active() whether or not a device exists, and stop() must
// leave the sink inactive.
TEST(QtAudioSink, StartsOrStaysSilentWithoutComplaint) {
    AudioEngine engine;
    std::vector<std::string> log;
    engine.setLog([&](const std::string& l) { log.push_back(l); });
    {
        QtAudioSink sink(engine);
        const bool started = sink.start();
        EXPECT_EQ(sink.active(), started);
        sink.stop();
        EXPECT_FALSE(sink.active());
    }
    // Checked after the sink's scope closes, so anything its destructor logs counts too.
    EXPECT_TRUE(log.empty());
    // The engine still mixes for other consumers after the sink is gone.
    std::vector<int16_t> out(20);
    // Rendering after the sink is destroyed must still work; 10 stereo frames fill 20 samples.
    engine.render(out.data(), 10);
}

TEST(QtAudioSink, NoSoundServerMeansSilenceWithoutAWord) {
    QTemporaryDir dir;
    const QString uidSocket = QStringLiteral("/run/user/%1/pulse/native").arg(::getuid());
    // Skips when a sound server socket exists, either system-wide or per user.
    if (QFileInfo::exists("/var/run/pulse/native") || QFileInfo::exists(uidSocket))
        GTEST_SKIP() << "this machine runs a sound server";
    // Both directories point at an empty temporary directory and PULSE_SERVER is cleared, so no
    // server can be found.
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    qputenv("HOME", dir.path().toUtf8());
    qunsetenv("PULSE_SERVER");
    AudioEngine engine;
    QtAudioSink sink(engine);
    ::testing::internal::CaptureStderr();
    const bool started = sink.start();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_FALSE(sink.active());
    EXPECT_EQ(said, "");
}

} // namespace
} // namespace yx::audio

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

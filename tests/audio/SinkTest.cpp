// The device sink: start() either plays or, with no usable output device, stays idle.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/QtAudioSink.h"

namespace yx::audio {
namespace {

TEST(QtAudioSink, StartsOrStaysSilentWithoutComplaint)
{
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
    EXPECT_TRUE(log.empty());
    // The engine still mixes for other consumers after the sink is gone.
    std::vector<int16_t> out(20);
    engine.render(out.data(), 10);
}

} // namespace
} // namespace yx::audio

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

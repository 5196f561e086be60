// The control repaints when the stage changes, and only then: a movie whose frames change
// nothing visible (a still picture, a stopped animation) costs no drawing.
#include "platform/ShockwaveFlash.h"

#include "Fixtures.h"
#include "UiTestKit.h"

#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using uitest::waitFor;
using namespace yx::format;
using namespace yx::player::testing;

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

QString writeMovie(const QTemporaryDir& dir, const std::vector<uint8_t>& bytes) {
    const QString path = dir.filePath("m.swf");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return path;
}

struct RepaintCase {
    const char* name;
    bool moves;      // frames 2..12 move the rectangle
    bool expectPaints;
};

class Repaint : public ::testing::TestWithParam<RepaintCase> {};

// Twelve frames at 60 fps: a rectangle placed on frame 1, then either moved on every frame
// or left alone. Paints are counted from frame 2 to the last frame.
TEST_P(Repaint, OnlyFramesThatChangeTheStageArePainted) {
    const RepaintCase c = GetParam();
    std::vector<std::vector<TagValue>> frames{{place(1, 1, 10, 10)}};
    for (int f = 1; f < 12; ++f)
        frames.push_back(c.moves ? std::vector<TagValue>{moveTo(1, 10 + f * 5, 10)} : std::vector<TagValue>{});
    QTemporaryDir dir;
    TShockwaveFlash flash;
    flash.resize(320, 240);
    flash.show();
    flash.SetMovie(writeMovie(dir, movie({rectShape(1, 0, 0, 40, 40, {200, 0, 0, 255})}, frames, 60)));
    PaintCounter counter;
    flash.installEventFilter(&counter);
    ASSERT_TRUE(waitFor([&] { return flash.FrameNum() >= 1 && counter.paints > 0; })) << c.name;
    counter.paints = 0;
    ASSERT_TRUE(waitFor([&] { return flash.FrameNum() >= 11; })) << c.name;
    if (c.expectPaints)
        EXPECT_GE(counter.paints, 1) << c.name;
    else
        EXPECT_EQ(counter.paints, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Movies, Repaint,
                         ::testing::Values(RepaintCase{"moving", true, true}, RepaintCase{"still", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "platform/StageMapping.h"

#include "platform/FlashKeys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace yx::platform;

namespace {

struct MapCase {
    const char* name;
    QSizeF stage;
    QRect viewport;
    QRectF shown;
};

class ShowAll : public ::testing::TestWithParam<MapCase> {};

TEST_P(ShowAll, KeepsAspectAndCentres) {
    const MapCase& c = GetParam();
    EXPECT_EQ(showAllRect(c.stage, c.viewport), c.shown);
    if (c.shown.isEmpty()) return;
    // The stage's corners map back to the stage's corners.
    EXPECT_EQ(viewportToStage(c.shown.topLeft(), c.stage, {}, c.viewport), QPointF(0, 0));
    const QPointF far = viewportToStage(c.shown.bottomRight(), c.stage, {}, c.viewport);
    EXPECT_NEAR(far.x(), c.stage.width(), 1e-9);
    EXPECT_NEAR(far.y(), c.stage.height(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Viewports, ShowAll,
    ::testing::Values(MapCase{"exact", {550, 400}, {0, 0, 550, 400}, {0, 0, 550, 400}},
                      MapCase{"barsLeftRight", {400, 300}, {0, 0, 800, 300}, {200, 0, 400, 300}},
                      MapCase{"barsTopBottom", {400, 300}, {0, 0, 400, 600}, {0, 150, 400, 300}},
                      MapCase{"offsetViewport", {100, 100}, {10, 20, 200, 100}, {60, 20, 100, 100}},
                      MapCase{"emptyStage", {0, 0}, {0, 0, 100, 100}, {}},
                      MapCase{"emptyViewport", {100, 100}, {0, 0, 0, 0}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowAll, PointsInTheBarsMapOutsideTheStageWithItsOrigin) {
    const QPointF p = viewportToStage({100, 150}, {400, 300}, {10, 20}, {0, 0, 800, 300});
    EXPECT_EQ(p, QPointF(-90, 170)); // 100 px left of the stage, origin added
}

struct KeyCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    QString text;
    int code;
    char32_t ch;
};

class FlashKeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FlashKeyCodes, MapQtKeys) {
    const KeyCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.text);
    EXPECT_EQ(flashKeyCode(event), c.code);
    EXPECT_EQ(flashKeyChar(event), c.ch);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FlashKeyCodes,
    ::testing::Values(KeyCase{Qt::Key_A, Qt::NoModifier, "a", 65, U'a'},
                      KeyCase{Qt::Key_A, Qt::ShiftModifier, "A", 65, U'A'},
                      KeyCase{Qt::Key_7, Qt::NoModifier, "7", 55, U'7'},
                      KeyCase{Qt::Key_7, Qt::KeypadModifier, "7", 103, U'7'},
                      KeyCase{Qt::Key_Return, Qt::NoModifier, "\r", 13, U'\r'},
                      KeyCase{Qt::Key_Escape, Qt::NoModifier, "\x1b", 27, U'\x1b'},
                      KeyCase{Qt::Key_Space, Qt::NoModifier, " ", 32, U' '},
                      KeyCase{Qt::Key_Left, Qt::NoModifier, "", 37, 0},
                      KeyCase{Qt::Key_Down, Qt::KeypadModifier, "", 40, 0},
                      KeyCase{Qt::Key_F12, Qt::NoModifier, "", 123, 0},
                      KeyCase{Qt::Key_Colon, Qt::ShiftModifier, ":", 186, U':'},
                      KeyCase{Qt::Key_Shift, Qt::ShiftModifier, "", 16, 0},
                      KeyCase{Qt::Key_MediaPlay, Qt::NoModifier, "", 0, 0}));

TEST(FlashKeyCodes, WideCharacterIsOneUnit) {
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                          QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(flashKeyChar(event), U'\U0001F600');
}

} // namespace

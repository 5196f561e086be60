#include "platform/ApplicationEvents.h"
#include "platform/SizePanel.h"

#include <QEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(SizePanel, OpensAtItsWidthWithABarOnTheRight) {
    TRzSizePanel panel;
    panel.SetMaxWidth(200);
    panel.SetPanelWidth(160);
    panel.resize(160, 400);
    panel.show();
    EXPECT_EQ(panel.width(), 160);
    EXPECT_EQ(panel.SizeBarRect(), QRect(155, 0, 5, 400));
    EXPECT_EQ(panel.ClientArea()->geometry(), QRect(0, 0, 155, 400));
    // The hot spot covers a fifth of the bar, in its middle.
    EXPECT_EQ(panel.HotSpotRect(), QRect(155, 160, 5, 80));
}

TEST(SizePanel, DraggingTheBarIsLimitedToTheMaximum) {
    QWidget host;
    TRzSizePanel* panel = new TRzSizePanel(&host);
    panel->SetMaxWidth(200);
    panel->SetPanelWidth(160);
    host.resize(600, 400);
    panel->resize(160, 400);
    host.show();
    QWidget* bar = panel->childAt(panel->SizeBarRect().center().x(), 20);
    ASSERT_NE(bar, nullptr);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 20));
    QTest::mouseMove(bar, QPoint(-28, 20));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-28, 20));
    EXPECT_EQ(panel->PanelWidth(), 130);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 20));
    QTest::mouseMove(bar, QPoint(400, 20));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_EQ(panel->PanelWidth(), 200);
    EXPECT_EQ(panel->width(), 200);
}

TEST(SizePanel, HotSpotCollapsesAndReopens) {
    QWidget host;
    TRzSizePanel* panel = new TRzSizePanel(&host);
    panel->SetMaxWidth(200);
    panel->SetPanelWidth(160);
    panel->resize(160, 400);
    host.show();
    const QRect spot = panel->HotSpotRect();
    QWidget* bar = panel->childAt(spot.center());
    ASSERT_NE(bar, nullptr);
    const QPoint inBar = bar->mapFrom(panel, spot.center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, inBar);
    EXPECT_TRUE(panel->HotSpotClosed());
    EXPECT_EQ(panel->width(), panel->SizeBarWidth());
    EXPECT_FALSE(panel->ClientArea()->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->mapFrom(panel, panel->HotSpotRect().center()));
    EXPECT_FALSE(panel->HotSpotClosed());
    EXPECT_EQ(panel->width(), 160);
    EXPECT_TRUE(panel->ClientArea()->isVisible());
}

TEST(ApplicationEvents, SeesEveryEventAndCanSwallowIt) {
    struct Counter : QObject {
        int delivered = 0;
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) ++delivered;
            return QObject::event(e);
        }
    } target;
    TApplicationEvents hook;
    int seen = 0;
    hook.OnMessage = [&](QObject* obj, QEvent* e, bool& handled) {
        if (obj == &target && e->type() == QEvent::User) {
            ++seen;
            handled = true;
        }
    };
    QEvent user(QEvent::User);
    QCoreApplication::sendEvent(&target, &user);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(target.delivered, 0);
    hook.OnMessage = nullptr;
    QCoreApplication::sendEvent(&target, &user);
    EXPECT_EQ(target.delivered, 1);
}

} // namespace

// The main window as the desktop frames it: outer sizes and the least size with the frame,
// stay-on-top and the window itself kept through any number of view switches, maximised
// through full screen, captions without the desktop's additions, Qt's texts in Chinese.
#include "common/OwnedDialogs.h"
#include "platform/SizePanel.h"
#include "shell/Translations.h"
#include "shell/UFlashMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
        w->TimerPlayCtrl->stop();
        w->tmrPlaying->stop();
    }
    void TearDown() override { w.reset(); }

    void show() {
        w->show();
        QCoreApplication::processEvents();
    }
    QRect outer() const {
        const QMargins frame = w->windowFlags() & Qt::FramelessWindowHint
                                   ? QMargins()
                                   : w->windowHandle()->frameMargins();
        return w->geometry().marginsAdded(frame);
    }
    static QRect screen() { return QGuiApplication::primaryScreen()->geometry(); }

    std::unique_ptr<TfmFlashMain> w;
};

TEST_F(Frame, TheWindowStartsAt700By525WithItsFrameCentredOnTheScreen) {
    show();
    ASSERT_FALSE(w->windowHandle()->frameMargins().isNull()); // the test platform frames it
    EXPECT_EQ(outer().size(), QSize(700, 525));
    EXPECT_LE((outer().center() - screen().center()).manhattanLength(), 1);
    // The preset of the same size changes nothing.
    w->pmmN700X525Click();
    EXPECT_EQ(outer().size(), QSize(700, 525));
}

TEST_F(Frame, TheLeastSizeIsThatOfTheFramedWindow) {
    show();
    w->resize(10, 10);
    EXPECT_EQ(outer().size(), QSize(300, 225));
    // Borderless in full screen, the window itself may be that small.
    w->EnterFullScreen();
    w->resize(10, 10);
    EXPECT_EQ(w->size(), QSize(300, 225));
    w->LeaveFullScreen();
    w->resize(10, 10);
    EXPECT_EQ(outer().size(), QSize(300, 225));
}

class StayOnTop : public Frame, public ::testing::WithParamInterface<bool> {};

TEST_P(StayOnTop, HeldThroughManyViewSwitchesOnTheSameNativeWindow) {
    show();
    if (!GetParam()) w->pmmNerver->trigger();
    QWindow* native = w->windowHandle();
    const WId id = w->winId();
    for (int i = 0; i < 60; ++i) {
        w->ToggleFullScreen();
        QCoreApplication::processEvents();
        ASSERT_EQ(w->windowHandle(), native) << i; // never re-created
        ASSERT_EQ(w->winId(), id) << i;
        ASSERT_TRUE(w->isVisible()) << i;
        ASSERT_EQ(w->FNormalView, i % 2 == 1) << i;
        ASSERT_EQ(native->flags().testFlag(Qt::WindowStaysOnTopHint), GetParam()) << i;
        ASSERT_EQ(native->flags().testFlag(Qt::FramelessWindowHint), !w->FNormalView) << i;
        ASSERT_EQ(w->windowFlags(), native->flags()) << i;
    }
    EXPECT_EQ(w->FStayOnTop, GetParam());
    EXPECT_EQ(w->pmmAllway->isChecked(), GetParam());
    // Switched in either view, on the same window too.
    for (int i = 0; i < 10; ++i) {
        if (i % 3 == 0) w->ToggleFullScreen();
        if (w->FStayOnTop)
            w->pmmNerver->trigger();
        else
            w->pmmAllway->trigger();
        ASSERT_EQ(w->windowHandle(), native);
        ASSERT_EQ(native->flags().testFlag(Qt::WindowStaysOnTopHint), w->FStayOnTop);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, StayOnTop, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnTop" : "Normal"; });

struct MaximiseCase {
    const char* name;
    bool before; // maximised in the normal view
    bool during; // "最大化" in full screen
};

class MaximiseThroughFullScreen : public Frame,
                                  public ::testing::WithParamInterface<MaximiseCase> {};

TEST_P(MaximiseThroughFullScreen, TheWindowStateOutlastsTheViewSwitch) {
    const MaximiseCase& c = GetParam();
    show();
    w->setGeometry(80, 90, 500, 400);
    QCoreApplication::processEvents();
    const QRect normal = w->geometry();
    if (c.before) w->pmmMaxFormClick();
    QCoreApplication::processEvents();
    w->EnterFullScreen();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->geometry(), QRect(0, -20, screen().width(), screen().height() + 20));
    if (c.during) w->pmmMaxFormClick();
    EXPECT_FALSE(w->FNormalView);
    w->LeaveFullScreen();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->isMaximized(), c.before || c.during);
    EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint);
    // Back from maximised, it has the bounds it had before.
    w->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->geometry(), normal);
}

INSTANTIATE_TEST_SUITE_P(States, MaximiseThroughFullScreen,
                         ::testing::Values(MaximiseCase{"Normal", false, false},
                                           MaximiseCase{"MaximisedBefore", true, false},
                                           MaximiseCase{"MaximisedInFullScreen", false, true},
                                           MaximiseCase{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Frame, CaptionsGetNothingAppended) {
    // The desktop integration appends Qt's application display name to every window's
    // caption once it is set; the window's title goes to the program's own title instead.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(yx::ui::ApplicationTitle(), QStringLiteral("影匣 - 青禾绿色版 "));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("影匣 - 青禾绿色版 "));
}

TEST(Translations, QtsOwnTextsAreChinese) {
    ASSERT_TRUE(yx::shell::InstallQtTranslations(*QCoreApplication::instance()));
    EXPECT_TRUE(yx::shell::InstallQtTranslations(*QCoreApplication::instance())); // once is enough
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    const std::pair<QMessageBox::StandardButton, QString> buttons[] = {
        {QMessageBox::Ok, QStringLiteral("确定")},
        {QMessageBox::Cancel, QStringLiteral("取消")},
        {QMessageBox::Yes, QStringLiteral("是")},
        {QMessageBox::No, QStringLiteral("否")}};
    for (const auto& [which, text] : buttons)
        EXPECT_TRUE(box.button(which)->text().startsWith(text))
            << box.button(which)->text().toStdString();

    // The file dialog: its buttons and labels, none left in English.
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList english;
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<const QAbstractButton*>(child)) text = b->text();
        if (auto* l = qobject_cast<const QLabel*>(child)) text = l->text();
        static const QStringList kEnglish{
            "Open", "Cancel", "Look in:", "File name:", "Files of type:", "&Open", "&Cancel"};
        if (kEnglish.contains(text)) english << text;
    }
    EXPECT_TRUE(english.isEmpty()) << english.join(", ").toStdString();
    // Texts this Qt's catalogue lacks, which the file list shows for every folder.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"),
              QStringLiteral("文件夹"));
}

struct OpenButtonCase {
    const char* name;
    bool mouseOver; // where the mouse is when the drop-down's command is done
};

class OpenButton : public Frame, public ::testing::WithParamInterface<OpenButtonCase> {};

TEST_P(OpenButton, IsDrawnReleasedOnceItsDropDownHasClosed) {
    show();
    QToolButton* b = w->btnOpen;
    // As the drop-down leaves it: pressed, with the mouse last seen over it.
    b->setDown(true);
    b->setAttribute(Qt::WA_UnderMouse, true);
    QCursor::setPos(GetParam().mouseOver ? b->mapToGlobal(b->rect().center())
                                         : w->mapToGlobal(QPoint(w->width() / 2, 10)));
    QMetaObject::invokeMethod(b->menu(), "aboutToHide");
    QCoreApplication::processEvents(); // the command (a dialog, say) has had its turn
    EXPECT_FALSE(b->isDown());
    EXPECT_EQ(b->underMouse(), GetParam().mouseOver);
}

INSTANTIATE_TEST_SUITE_P(Mouse, OpenButton,
                         ::testing::Values(OpenButtonCase{"Elsewhere", false},
                                           OpenButtonCase{"OverIt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

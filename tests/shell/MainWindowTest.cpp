/*
 * Tests the main window built by TfmFlashMain: that constructing it fills the global window,
 * playlist and controller pointers, its starting state, layout sizes, toolbars and popup menu, and
 * that its buttons and menu items reach the playlist and the play controller. Each fixture test
 * builds a fresh window in SetUp and destroys it in TearDown. ScriptedDialogs answers the
 * playlist's file and address prompts from queues, so menu items run without user input. The last
 * test runs the whole program twice through RunProgram, ending it from a zero-delay timer once by
 * the exit item and once by closing the window.
 */
#include "common/OwnedDialogs.h"
#include "platform/ProgressBar.h"
#include "platform/ShockwaveFlash.h"
#include "platform/SizePanel.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/Program.h"
#include "shell/UFlashMain.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Queued answers for the playlist's prompts: each file prompt takes the front of files, and an
// empty queue answers nullopt, which the playlist treats as a cancel. The folder prompt always
// cancels. The address prompt returns an empty string once addresses runs out, which the tests
// below also treat as cancelled.
class ScriptedDialogs : public TPlayListDialogs {
public:
    explicit ScriptedDialogs(QStringList answers) : files(std::move(answers)) {}
    std::optional<QString> ChooseFile(QWidget*) override {
        if (files.isEmpty()) return std::nullopt;
        return files.takeFirst();
    }
    std::optional<QString> ChooseFolder(QWidget*) override { return std::nullopt; }
    QString InputAddress(QWidget*) override {
        return addresses.isEmpty() ? QString() : addresses.takeFirst();
    }
    QStringList files;
    QStringList addresses;
};

// Renders the icon at 16x16 in the given mode and converts it to ARGB32, so icons and ImageList1
// pixmaps from different sources compare pixel for pixel with QImage equality.
QImage imageOf(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(16, 16, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

class MainWindow : public ::testing::Test {
protected:
    // Constructing the window is what sets fmFlashMain, fmPlayList and FlashCtrl, so every test
    // starts from the globals of a new window.
    void SetUp() override { w = std::make_unique<TfmFlashMain>(); }
    void TearDown() override { w.reset(); }
    std::unique_ptr<TfmFlashMain> w;
};

TEST_F(MainWindow, GlobalsAreCreatedInOrder) {
    EXPECT_EQ(fmFlashMain, w.get());
    ASSERT_FALSE(fmPlayList.isNull());
    EXPECT_TRUE(w->pnlLeft->isAncestorOf(fmPlayList));
    EXPECT_FALSE(fmPlayList->isWindow());
    ASSERT_NE(FlashCtrl, nullptr);
    EXPECT_EQ(&FlashCtrl->Flash(), static_cast<IShockwaveFlash*>(w->Flash));
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);
    EXPECT_EQ(FlashCtrl->FTotalFrames, 0);
    // The open button's drop-down is the playlist's own popup menu, and InstantPopup makes a plain
    // click open it rather than needing the arrow.
    EXPECT_EQ(w->btnOpen->menu(), fmPlayList->ppM);
    EXPECT_EQ(w->btnOpen->popupMode(), QToolButton::InstantPopup);

    // A second CreatePlayList call must keep the existing playlist and add no second child.
    TfmPlayList* first = fmPlayList;
    w->CreatePlayList();
    EXPECT_EQ(fmPlayList, first);
    EXPECT_EQ(w->findChildren<TfmPlayList*>().size(), 1);
}

TEST_F(MainWindow, StartState) {
    EXPECT_EQ(w->windowTitle(), "影匣 - 青禾绿色版 ");
    EXPECT_EQ(yx::ui::ApplicationTitle(), w->windowTitle());
    EXPECT_EQ(w->size(), QSize(700, 525)); // not framed yet: the whole window (see WindowFrameTest)
    EXPECT_EQ(w->minimumSize(), QSize(300, 225));
    EXPECT_FALSE(w->FLoading);
    EXPECT_TRUE(w->pnlFlashProgress->isHidden());
    EXPECT_TRUE(w->pnlLeft->isHidden());
    EXPECT_FALSE(w->FPlayListShown);
    EXPECT_TRUE(w->KeyPreview);
    EXPECT_TRUE(w->FNormalView);
    EXPECT_EQ(w->FIdleTicks, 1);
    EXPECT_TRUE(w->FStayOnTop);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->pmmAllway->isChecked());
    EXPECT_FALSE(w->pmmNerver->isChecked());
    EXPECT_EQ(w->FLastTrackPos, 0);
    EXPECT_TRUE(w->acceptDrops());

    EXPECT_EQ(w->tbSound->orientation(), Qt::Vertical);
    EXPECT_EQ(w->tbSound->minimum(), 0);
    EXPECT_EQ(w->tbSound->maximum(), 255);
    EXPECT_EQ(w->tbSound->value(), 156);
    EXPECT_EQ(w->pnlSound->geometry(), QRect(521, 276, 36, 105));
    EXPECT_EQ(w->tbFlash->minimum(), 0);
    EXPECT_EQ(w->tbFlash->maximum(), 10);
    EXPECT_EQ(w->tbFlash->value(), 0);
    EXPECT_EQ(w->rzprgrsbrFlash->Percent(), 0);
    EXPECT_EQ(w->rzprgrsbrFlash->Tag, 0);
    EXPECT_EQ(w->pnlFlashProgress->size(), QSize(200, 24));

    EXPECT_TRUE(w->TimerPlayCtrl->isActive());
    EXPECT_EQ(w->TimerPlayCtrl->interval(), 1000);
    EXPECT_TRUE(w->tmrPlaying->isActive());
    EXPECT_EQ(w->tmrPlaying->interval(), 50);

    EXPECT_EQ(w->Flash->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w->Flash->Movie(), ""); // no command-line movie in a test run
    // The font falls back to one that has the window's Chinese characters.
    EXPECT_EQ(w->font().pixelSize(), 13);
    // value(0) yields an empty string on an empty family list, so a missing font fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(w->font().families().value(0), "SimSun");
    const QFontMetrics metrics(w->font());
    // Checks each character of the title and the play and pause captions; the streamed code point
    // names the character that has no glyph.
    for (QChar c : QStringLiteral("影匣青禾绿色版播放暂停"))
        EXPECT_TRUE(metrics.inFont(c)) << int(c.unicode());
}

TEST_F(MainWindow, LayoutSizes) {
    // Showing the window runs the layout, so the sizes below are the laid-out ones.
    w->show();
    const int clientWidth = w->centralWidget()->width();
    EXPECT_EQ(w->pnlStatus->height(), 27);
    EXPECT_EQ(w->pnlStatus->y(), w->pnlDisplay->height() - 27);
    EXPECT_EQ(w->Panel7->width(), 247);
    EXPECT_EQ(w->Panel1->width(), 93);
    // Panel6 takes what the two fixed panels leave: a 700-pixel client width would give 700 - 4 -
    // 247 - 93 = 356.
    EXPECT_EQ(w->Panel6->width(), clientWidth - 4 - 247 - 93); // border 2 on either side
    EXPECT_EQ(w->Panel7->height(), 23);
    EXPECT_EQ(w->pnlCenter->height(), w->pnlDisplay->height() - 27);
    // The hidden playlist panel leaves the whole width to the movie.
    EXPECT_EQ(w->WorkSpace->geometry(), w->pnlCenter->rect());
    EXPECT_EQ(w->Flash->geometry(), w->WorkSpace->rect());
    EXPECT_EQ(w->pnlLeft->PanelWidth(), 160);
    EXPECT_EQ(w->pnlLeft->MaxWidth(), 200);
    EXPECT_EQ(w->pnlLeft->SizeBarWidth(), 5);
    w->pnlLeft->show();
    // Lets the layout rerun after the panel is shown, before its geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->pnlLeft->width(), 160);
    EXPECT_EQ(w->WorkSpace->x(), 160);
    // 260 is past MaxWidth, so the width is clamped to 200.
    w->pnlLeft->SetPanelWidth(260);
    EXPECT_EQ(w->pnlLeft->width(), 200);
}

// Expected button: object name, tooltip, index of its normal icon in ImageList1, and width in
// pixels.
struct ButtonSpec {
    const char* name;
    QString hint;
    int image;
    int width;
};

// First compares the object names of the bar's widgets, in action order, with layoutOrder, which
// may also list spacers absent from specs; actions without a widget are skipped. Then each spec's
// button is found by name anywhere in the window and its tooltip, width and icon are checked. A
// failed ASSERT_NE returns from this helper only, skipping the remaining specs while the test goes
// on.
void expectToolbar(TfmFlashMain& w, QToolBar* bar, const QList<ButtonSpec>& specs,
                   const QStringList& layoutOrder) {
    QStringList order;
    for (QAction* a : bar->actions())
        if (QWidget* widget = bar->widgetForAction(a)) order << widget->objectName();
    EXPECT_EQ(order, layoutOrder);
    for (const ButtonSpec& s : specs) {
        auto* b = w.findChild<QToolButton*>(QLatin1String(s.name));
        ASSERT_NE(b, nullptr) << s.name;
        EXPECT_EQ(b->toolTip(), s.hint) << s.name;
        EXPECT_EQ(b->width(), s.width) << s.name;
        EXPECT_EQ(imageOf(b->icon()),
                  w.ImageList1.at(s.image).toImage().convertToFormat(QImage::Format_ARGB32))
            << s.name;
    }
}

TEST_F(MainWindow, ToolbarsInLayoutOrder) {
    // 36 entries, each 16x16, so every index used in the specs below exists.
    ASSERT_EQ(w->ImageList1.size(), 36);
    for (const QPixmap& image : w->ImageList1)
        EXPECT_EQ(image.size(), QSize(16, 16));
    expectToolbar(*w, w->tbCtrl,
                  {{"tbBtnShowPlayList", "播放列表", 0, 25},
                   {"btnOpen", "打开文件", 30, 39},
                   {"tbBtnPlay", "播放", 2, 25},
                   {"btBtnSleep", "暂停", 4, 25},
                   {"btBtnStop", "停止", 6, 25},
                   {"tbBtnPrv", "上一首", 8, 25},
                   {"tbBtnNext", "下一首", 10, 25},
                   {"btBtnReplay", "重播", 18, 25},
                   {"btBtnReplayList", "全部重播", 12, 25}},
                  {"tbBtnShowPlayList", "btnOpen", "tbBtnPlay", "btBtnSleep", "btBtnStop",
                   "tbBtnPrv", "tbBtnNext", "btBtnReplay", "btBtnReplayList", "RzSpacer1"});
    expectToolbar(*w, w->RzToolbar1,
                  {{"btnFullScreen", "全屏切换", 16, 25},
                   {"btnSound", "音量", 15, 25},
                   {"btnHelp", "联系我们", 34, 25}},
                  {"rzspcr2", "btnFullScreen", "btnSound", "btnHelp"});
    w->show();
    EXPECT_FALSE(w->RzSpacer1->isVisible()); // past the strip's end, never seen
    const auto disabledImage = [&](int index) {
        return w->ImageList1.at(index).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // Disabled icons use their own images, the entry after the normal one: btnOpen 30 and 31,
    // btnHelp 34 and 35.
    EXPECT_EQ(imageOf(w->btnOpen->icon(), QIcon::Disabled), disabledImage(31));
    EXPECT_EQ(imageOf(w->btnHelp->icon(), QIcon::Disabled), disabledImage(35));
}

// "name caption" per item, submenus indented, separators as "-".
void flatten(const QMenu* menu, const QString& indent, QStringList& out) {
    // Recursion adds two spaces of indent per submenu level; separators are listed by object name.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + a->objectName() + " -";
        } else if (QMenu* sub = a->menu()) {
            out << indent + sub->objectName() + " " + sub->title();
            flatten(sub, indent + "  ", out);
        } else {
            out << indent + a->objectName() + " " + a->text();
        }
    }
}

TEST_F(MainWindow, PopupMenuItems) {
    QStringList items;
    flatten(w->ppmFlash, "", items);
    const QStringList expected{"pmmOpen 打开",
                               "  pmmOpenFile 打开文件",
                               "  pmmAddFile 添加文件",
                               "  pmmAddDir 添加文件夹",
                               "  pmmAddUrl 添加链接(URL)",
                               "N3 -",
                               "pmmGame Flash游戏",
                               "pmmN3 -",
                               "pmmFullScreen 全屏",
                               "mmiNormalScreen 正常",
                               "pmmMaxForm 最大化",
                               "N20 最前端",
                               "  pmmAllway 始终",
                               "  pmmNerver 从不",
                               "N800X6002 800 X 600",
                               "pmmN700X525 700 X 525",
                               "N600X450 600 X 450",
                               "N400X300 400 X 300",
                               "N23 -",
                               "pmmPlay 播放",
                               "pmmSleep 暂停",
                               "pmmStop 停止",
                               "pmmReplay 重播",
                               "pmmPrv 上一个(首)",
                               "pmmNext 下一个(首)",
                               "pmmReplayList 重播列表",
                               "N5 -",
                               "pmmExit 退出",
                               "N2 -",
                               "pmmDownLoad 下载最新版本",
                               "pmmUpdateAt 更新补丁"};
    // One comparison of the whole list checks order, names and captions together.
    EXPECT_EQ(items, expected);
    // The two stay-on-top items are radio items: choosing one takes the mark.
    w->pmmNerver->trigger();
    EXPECT_TRUE(w->pmmNerver->isChecked());
    EXPECT_FALSE(w->pmmAllway->isChecked());
    // Triggering back restores the start state seen in StartState.
    w->pmmAllway->trigger();
    EXPECT_TRUE(w->pmmAllway->isChecked());
    EXPECT_FALSE(w->pmmNerver->isChecked());
}

TEST_F(MainWindow, OpenItemsActLikeThePlaylistsOwn) {
    // The three answers are used in order: the window's add item takes one, the playlist's own add
    // item takes two, and open-file takes three.
    auto scripted =
        std::make_unique<ScriptedDialogs>(QStringList{"/m/one.swf", "/m/two.swf", "/m/three.swf"});
    // The raw pointer is kept before ownership passes to the playlist, so the test can refill
    // addresses later; it stays valid while the playlist lives.
    ScriptedDialogs* dialogs = scripted.get();
    fmPlayList->SetDialogs(std::move(scripted));
    w->pmmAddFile->trigger();
    EXPECT_EQ(fmPlayList->EntryCount(), 1);
    EXPECT_EQ(w->Flash->Movie(), "/m/one.swf"); // the first entry plays
    fmPlayList->pmmAddFile->trigger();
    EXPECT_EQ(fmPlayList->EntryCount(), 2);
    // Adding to a list that already has entries does not change the playing movie.
    EXPECT_EQ(w->Flash->Movie(), "/m/one.swf");
    w->pmmOpenFile->trigger(); // clears the list, then adds and plays
    EXPECT_EQ(fmPlayList->EntryCount(), 1);
    EXPECT_EQ(w->Flash->Movie(), "/m/three.swf");
    w->pmmAddDir->trigger(); // cancelled
    w->pmmAddUrl->trigger(); // cancelled
    EXPECT_EQ(fmPlayList->EntryCount(), 1);
    fmPlayList->ClearList();
    dialogs->addresses = {"http://h/web.swf"};
    w->pmmAddUrl->trigger(); // into the empty list: added and played
    EXPECT_EQ(fmPlayList->EntryCount(), 1);
    EXPECT_EQ(w->Flash->Movie(), "http://h/web.swf");
}

TEST_F(MainWindow, ButtonsAndItemsDriveTheController) {
    // Reads the global controller on each call.
    const auto state = [] { return FlashCtrl->GetPlayState(); };
    w->btBtnSleep->click();
    EXPECT_EQ(state(), psPaused);
    EXPECT_FALSE(w->Flash->Playing());
    w->tbBtnPlay->click(); // no movie has completed loading: nothing
    EXPECT_EQ(state(), psPaused);
    w->btBtnStop->click();
    EXPECT_EQ(state(), psStopped);
    w->pmmSleep->trigger();
    EXPECT_EQ(state(), psPaused);
    // A nonzero frame count lets Play take effect, where the same press with no frames did
    // nothing.
    FlashCtrl->FTotalFrames = 4;
    w->pmmPlay->trigger();
    EXPECT_EQ(state(), psPlaying);
    EXPECT_TRUE(w->Flash->Playing());
    w->pmmStop->trigger();
    EXPECT_EQ(state(), psStopped);
    // Replay starts play again from the stopped state.
    w->btBtnReplay->click();
    EXPECT_EQ(state(), psPlaying);

    // The entries are added without a selection, so the first Next opens entry 0.
    for (const char* path : {"/m/a.swf", "/m/b.swf"})
        fmPlayList->AddEntry(QString::fromLatin1(path));
    w->tbBtnNext->click();
    EXPECT_EQ(w->Flash->Movie(), "/m/a.swf");
    w->pmmNext->trigger();
    EXPECT_EQ(w->Flash->Movie(), "/m/b.swf");
    w->tbBtnNext->click(); // past the end: the movie stays
    EXPECT_EQ(w->Flash->Movie(), "/m/b.swf");
    w->tbBtnPrv->click();
    EXPECT_EQ(w->Flash->Movie(), "/m/a.swf");
    // The replay-list item selects the first entry; the button that follows then plays it.
    w->pmmReplayList->trigger();
    EXPECT_EQ(fmPlayList->Selected(), fmPlayList->Entry(0));
    w->btBtnReplayList->click();
    EXPECT_EQ(w->Flash->Movie(), "/m/a.swf");
}

TEST_F(MainWindow, LoadingIndicatorIsCentredInTheMovieArea) {
    w->show();
    w->ShowLoading(true);
    // The 200x24 indicator sits at half the free space, with integer division: a 540x420 movie
    // area gives (170, 198).
    const auto centred = [&] {
        const QWidget* ws = w->WorkSpace;
        return w->pnlFlashProgress->pos() ==
               QPoint((ws->width() - 200) / 2, (ws->height() - 24) / 2);
    };
    EXPECT_TRUE(w->pnlFlashProgress->isVisible());
    EXPECT_TRUE(centred());
    // Processing events lets the resize reach the movie area before the position is checked again.
    w->resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(centred());
    w->pnlLeft->show(); // the movie area narrows and moves right; the indicator stays centred
    QCoreApplication::processEvents();
    EXPECT_EQ(w->WorkSpace->x(), 160);
    EXPECT_TRUE(centred());
    w->ShowLoading(false);
    EXPECT_FALSE(w->pnlFlashProgress->isVisible());
}

// No fixture here: RunProgram builds its own window and runs the event loop. The zero-delay timer
// fires once the loop is running, when fmFlashMain exists. Both ways of ending must return 0 and
// clear the globals, and the second run shows the program can start again in the same process.
TEST(Program, ExitItemAndClosingEndWithCodeZero) {
    // The cast relies on the test's main having created a QApplication, not just a core
    // application.
    auto& app = *static_cast<QApplication*>(QCoreApplication::instance());
    QTimer::singleShot(0, [] { fmFlashMain->pmmExit->trigger(); });
    EXPECT_EQ(RunProgram(app), 0);
    EXPECT_TRUE(fmFlashMain.isNull());
    EXPECT_EQ(FlashCtrl, nullptr);

    QTimer::singleShot(0, [] { fmFlashMain->close(); });
    EXPECT_EQ(RunProgram(app), 0);
    EXPECT_TRUE(fmFlashMain.isNull());
    EXPECT_TRUE(fmPlayList.isNull());
}

} // namespace

// The main window wired to the services around it: the games menus and game launch, the
// library update command, the about box, the file association, the command line, dropped
// files and the volume.
#include "ShellTestEnv.h"
#include "UiTestKit.h"
#include "about/UDlg.h"
#include "engine/audio/AudioEngine.h"
#include "online/ProgressTarget.h"
#include "online/UGameMenu.h"
#include "online/UThread.h"
#include "online/UserMessages.h"
#include "platform/ProgressBar.h"
#include "platform/ShockwaveFlash.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/ShellIntegration.h"
#include "shell/UFlashMain.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using shelltest::Messages;
using shelltest::ProgramFolder;

void writeFile(const QString& path, const QByteArray& bytes) {
    // The parent folders are created first, and an existing file is truncated. A failed open ends
    // only this helper, because a gtest ASSERT returns from the function it is in, not from the
    // test.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Captions of a menu's items, submenus as "caption[ item item ]".
QString captions(const QMenu* menu) {
    // For example, an item "z" after a submenu "A" holding "x" and "y" gives "A[x y] z", with no
    // spaces inside the brackets.
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (const QMenu* sub = a->menu())
            out << sub->title() + "[" + captions(sub) + "]";
        else
            out << a->text();
    }
    return out.join(' ');
}

QAction* findItem(const QMenu* menu, const QString& caption) {
    // The search is depth-first and returns the first match. An item that opens a submenu is never
    // returned itself, even when its caption matches.
    for (QAction* a : menu->actions()) {
        if (a->text() == caption && !a->menu()) return a;
        if (a->menu())
            if (QAction* inner = findItem(a->menu(), caption)) return inner;
    }
    return nullptr;
}

class Services : public ::testing::Test {
protected:
    void SetUp() override {
        // Background checks of windows shown before report their failures late.
        yx::online::StopUpdateThreads(10000);
        QCoreApplication::processEvents();
        Messages().clear();
    }
    void TearDown() override {
        // The window goes first. Then the library and the cached games the test placed in the
        // program folder are removed, so the next test starts without them.
        w.reset();
        QFile::remove(libraryPath());
        QDir(ProgramFolder() + "/Game").removeRecursively();
    }
    static QString libraryPath() { return ProgramFolder() + "/VOze.dll"; }
    // The sample library beside the program; false when it is not built.
    static bool installLibrary() {
        const QString sample = shelltest::SampleLibrary();
        // QFile::copy does not overwrite an existing file, which is one reason the tear-down
        // removes the library.
        return !sample.isEmpty() && QFile::copy(sample, libraryPath());
    }

    std::unique_ptr<TfmFlashMain> w;
};

TEST_F(Services, GamesMenusOfBothPopupsAreFilledAtCreation) {
    // The library is installed before the window is created because both menus get their games at
    // creation.
    if (!installLibrary()) GTEST_SKIP() << "the sample companion library is not built";
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    // In the format used by `captions`, this is a games submenu holding a submenu with the two
    // sample games.
    const QString games = "Flash游戏[动画[弹跳小球 风车]]";
    EXPECT_TRUE(captions(w->ppmFlash).contains(games)) << captions(w->ppmFlash).toStdString();
    EXPECT_TRUE(captions(fmPlayList->ppM).contains(games));
}

TEST_F(Services, ChosenGameIsPlayedThroughTheController) {
    if (!installLibrary()) GTEST_SKIP() << "the sample companion library is not built";
    const QString cached = ProgramFolder() + "/Game/bounce";
    // The cached movie is written before the window exists, so choosing the game plays it without
    // fetching it, and no message is recorded.
    writeFile(cached, uitest::miniSwf(5));
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    QAction* game = findItem(w->ppmFlash, "弹跳小球");
    ASSERT_NE(game, nullptr);
    game->trigger();
    ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4; }));
    EXPECT_EQ(QFileInfo(w->Flash->Movie()), QFileInfo(cached));
    EXPECT_TRUE(Messages().isEmpty());

    // The playlist's games item plays through the same controller.
    QAction* other = findItem(fmPlayList->ppM, "弹跳小球");
    ASSERT_NE(other, nullptr);
    // The movie is cleared first so that the wait notices the second load.
    w->Flash->SetMovie({});
    other->trigger();
    ASSERT_TRUE(uitest::waitFor([&] { return !w->Flash->Movie().isEmpty(); }));
    EXPECT_EQ(QFileInfo(w->Flash->Movie()), QFileInfo(cached));
}

TEST_F(Services, CachedGameThatIsNoMovieIsFetchedAgain) {
    if (!installLibrary()) GTEST_SKIP() << "the sample companion library is not built";
    // The cached file is not a movie, so the game is fetched again. The server refuses, which
    // records one network message and leaves nothing loaded.
    writeFile(ProgramFolder() + "/Game/bounce", "<html>not a movie</html>");
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    findItem(w->ppmFlash, "弹跳小球")->trigger();
    // The server refuses: the fetch fails with the network message and nothing plays.
    ASSERT_TRUE(uitest::waitFor([] { return !Messages().isEmpty(); }));
    EXPECT_EQ(Messages(), QStringList{yx::online::kNetworkMessage});
    EXPECT_EQ(w->Flash->ReadyState(), 0);
}

TEST_F(Services, GamesShowProgressOnTheLoadingBar) {
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    yx::online::GameLauncher* launcher = yx::online::CurrentGameLauncher();
    ASSERT_NE(launcher, nullptr);
    yx::online::ProgressTarget* bar = launcher->LoadingBar();
    ASSERT_NE(bar, nullptr);
    // SetTag(0) must overwrite the animation's phase on the window's bar. SetPercent and
    // SetParentVisible also reach that bar and its panel.
    w->rzprgrsbrFlash->Tag = 40; // the loading animation's phase
    bar->SetTag(0);
    EXPECT_EQ(w->rzprgrsbrFlash->Tag, 0);
    bar->SetPercent(30);
    EXPECT_EQ(w->rzprgrsbrFlash->Percent(), 30);
    bar->SetParentVisible(true);
    EXPECT_FALSE(w->pnlFlashProgress->isHidden());
    // The launcher lives only as long as the window, so there is none once the window is
    // destroyed.
    w.reset();
    EXPECT_EQ(yx::online::CurrentGameLauncher(), nullptr);
}

TEST_F(Services, UpdateItemFetchesTheLibrary) {
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    // The item runs synchronously: when it returns, the refusal has been recorded, no library has
    // been written, and the progress panel is hidden again.
    w->pmmUpdateAt->trigger(); // no library here, and the server refuses
    EXPECT_EQ(Messages(), QStringList{yx::online::kNetworkMessage});
    EXPECT_FALSE(QFileInfo::exists(libraryPath()));
    EXPECT_TRUE(w->pnlFlashProgress->isHidden());
}

TEST_F(Services, AboutBoxOpensFromTheButtonAndTheMenuItem) {
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    const std::function<void()> openers[] = {[&] { w->btnHelp->click(); },
                                             [&] { w->pmmDownLoad->trigger(); }};
    for (const auto& open : openers) {
        bool aboutBox = false;
        EXPECT_TRUE(shelltest::WithNextModal(open, [&](QWidget* modal) {
            // While the box is modal, `Dlg` points at it, and the box's parent is the main window.
            // Once the box has closed, `Dlg` is null.
            aboutBox = qobject_cast<TDlg*>(modal) && modal == Dlg.data();
            EXPECT_EQ(modal->parentWidget(), w.get());
        }));
        EXPECT_TRUE(aboutBox);
        EXPECT_TRUE(Dlg.isNull());
    }
}

TEST_F(Services, StartRegistersTheAssociationInTheUsersFolders) {
    const QString entry =
        qEnvironmentVariable("XDG_DATA_HOME") + "/applications/swf_auto_file.desktop";
    // The entry is removed first, so only the one written during this window's start can pass.
    QFile::remove(entry);
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Name=关联flash文件\n"));
    EXPECT_TRUE(
        text.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName() + " %f\n"));
    // The icon the entry names lies beside the program.
    const QString icon = yx::shell::CurrentAssociationTarget().iconPath;
    EXPECT_TRUE(text.contains("Icon=" + icon + "\n"));
    EXPECT_FALSE(QImage(icon).isNull()) << icon.toStdString();
}

TEST_F(Services, FailedRegistrationIsShownAndTheRestOfTheStartGoesOn) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("given.swf");
    writeFile(movie, uitest::miniSwf(3));
    // A configuration "folder" that is a file: mimeapps.list cannot be written.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    writeFile(dir.filePath("config"), "a file");
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia", movie});
    qputenv("XDG_CONFIG_HOME", savedConfig);
    EXPECT_TRUE(w->acceptDrops());
    EXPECT_EQ(fmPlayList->EntryCount(), 1);
    EXPECT_EQ(w->Flash->Movie(), movie);

    bool shown = false;
    // The box comes up after the constructor returns, so the action waits until the inspection has
    // run.
    shelltest::WithNextModal([&] { uitest::waitFor([&] { return shown; }); },
                             [&](QWidget* modal) {
                                 shown = true;
                                 auto* box = qobject_cast<QMessageBox*>(modal);
                                 ASSERT_NE(box, nullptr);
                                 EXPECT_EQ(box->windowTitle(), "影匣 - 青禾绿色版 ");
                                 EXPECT_FALSE(box->text().isEmpty());
                             });
    EXPECT_TRUE(shown);
}

TEST_F(Services, CommandLineMovieIsAddedAndPlayed) {
    // Only the first movie after the program name is taken. Its upper-case extension is accepted,
    // and the new entry is not selected.
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia", "/m/given.SWF", "/m/second.swf"});
    ASSERT_EQ(fmPlayList->EntryCount(), 1);
    EXPECT_EQ(fmPlayList->Entry(0)->text(0), "given.SWF");
    EXPECT_EQ(fmPlayList->Selected(), nullptr);
    EXPECT_EQ(w->Flash->Movie(), "/m/given.SWF");
    w.reset();
    // A name ending in ".swf2" is rejected: nothing is added and nothing plays.
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia", "/m/given.swf2"});
    EXPECT_EQ(fmPlayList->EntryCount(), 0);
    EXPECT_EQ(w->Flash->Movie(), "");
}

QMimeData* filesMime(const QStringList& paths) {
    // The caller owns the returned object, which the tests hold in unique_ptr.
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

TEST_F(Services, DroppedMoviesAreAddedAndTheLastPlaysIntoAnEmptyList) {
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    const QPoint at(100, 100);
    // Plain text without file URLs is refused at drag enter.
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText("/m/a.swf");
    QDragEnterEvent refused(at, Qt::CopyAction, text.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Only the names ending in .swf are added, compared without regard to case, and in their
    // order. The last one added, c.SWF, plays because the list was empty.
    std::unique_ptr<QMimeData> files(filesMime({"/m/a.swf", "/m/b.txt", "/m/c.SWF"}));
    QDragEnterEvent enter(at, Qt::CopyAction, files.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, files.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.get(), &drop);
    ASSERT_EQ(fmPlayList->EntryCount(), 2);
    EXPECT_EQ(fmPlayList->Entry(0)->text(0), "a.swf");
    EXPECT_EQ(fmPlayList->Entry(1)->text(0), "c.SWF");
    EXPECT_EQ(w->Flash->Movie(), "/m/c.SWF");
    EXPECT_EQ(fmPlayList->Selected(), nullptr);

    std::unique_ptr<QMimeData> more(filesMime({"/m/d.swf"}));
    QDragEnterEvent again(at, Qt::CopyAction, more.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.get(), &again);
    QDropEvent second(at, Qt::CopyAction, more.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.get(), &second);
    EXPECT_EQ(fmPlayList->EntryCount(), 3);
    EXPECT_EQ(w->Flash->Movie(), "/m/c.SWF"); // a list with entries: nothing more plays
}

// The level one channel of a constant 10000 comes out at after the volume.
std::pair<int, int> levels(yx::audio::AudioEngine& engine) {
    // The sound is 64 stereo-free frames of the constant 10000. Rendering 8 frames gives an
    // interleaved two-channel buffer, and the helper returns its first left and right samples.
    constexpr uint32_t kFrames = 64;
    yx::format::DefineSound sound;
    sound.id = 1;
    sound.format = 3; // uncompressed, little-endian
    sound.rate = 3;   // 44 kHz
    sound.is16Bit = true;
    sound.sampleCount = kFrames;
    for (uint32_t i = 0; i < kFrames; ++i) {
        const int16_t v = 10000;
        // The low byte comes first: 10000 is 0x2710, so each sample is stored as 0x10 followed by
        // 0x27.
        sound.data.push_back(uint8_t(v & 0xFF));
        sound.data.push_back(uint8_t(v >> 8));
    }
    // Stopping all sounds before and after keeps other sounds out of this render and keeps this
    // sound out of later ones.
    engine.stopAll();
    engine.registerSound(1, sound);
    engine.startSound(1, {});
    int16_t out[2 * 8] = {};
    engine.render(out, 8);
    engine.stopAll();
    return {out[0], out[1]};
}

int scaled(int volume) {
    // The volume times 256 reaches at most 0xFF00, which is then divided by 65535, all in 64-bit
    // arithmetic. For example, 156 gives 399360000 / 65535, which is 6093, and 255 gives 9961.
    return int(10000LL * (volume * 256) / 65535);
}

TEST_F(Services, VolumeReachesTheSoundOutputPerChannel) {
    w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
    yx::audio::AudioEngine& out = w->Flash->AudioOutput();
    // The window applies volume 156 at creation, before any change.
    EXPECT_EQ(levels(out), std::make_pair(scaled(156), scaled(156))); // applied at creation
    w->tbSound->setValue(255);
    EXPECT_EQ(levels(out), std::make_pair(scaled(255), scaled(255))); // 0xFF00, not full
    // Neither -1 nor 256 moves the level away from the one for 255. Then 0 gives silence, and 1
    // gives 2560000 / 65535, which is 39.
    w->SetVolume(-1);
    w->SetVolume(256);
    EXPECT_EQ(levels(out), std::make_pair(scaled(255), scaled(255)));
    w->SetVolume(0);
    EXPECT_EQ(levels(out), std::make_pair(0, 0));
    w->SetVolume(1);
    EXPECT_EQ(levels(out), std::make_pair(scaled(1), scaled(1)));
}

} // namespace

// A movie that cannot be loaded counts as played to its end, and the user is told why without
// a box; a movie loaded after an early pause starts by itself. Real control, real files, a real
// HTTP server on 127.0.0.1.
#include "FakeFlash.h"
#include "UiTestKit.h"
#include "platform/ShockwaveFlash.h"
#include "playback/MovieNotice.h"
#include "playback/UFlashCtrl.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ---- the notice text -----------------------------------------------------------------------

struct NoticeCase {
    const char* name;
    QString movie; // "%1" stands for a temporary folder holding "broken.swf"
    QString reason;
    QString expected;
};

class FailureNoticeText : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(FailureNoticeText, NamesTheEntryAndWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("broken.swf"), "not a movie"));
    const NoticeCase& c = GetParam();
    const QString movie = c.movie.contains("%1") ? c.movie.arg(dir.path()) : c.movie;
    EXPECT_EQ(TFlashCtrl::FailureNotice(movie, c.reason), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FailureNoticeText,
    ::testing::Values(
        NoticeCase{"MissingFile", "/no/such/gone.swf", "cannot open /no/such/gone.swf",
                   "无法播放“gone.swf”：文件不存在。"},
        NoticeCase{"MissingFileUrl", "file:///no/such/gone.swf", "",
                   "无法播放“gone.swf”：文件不存在。"},
        NoticeCase{"BrokenFile", "%1/broken.swf", "not a Flash movie",
                   "无法播放“broken.swf”：文件已损坏或不是Flash影片。（not a Flash movie）"},
        NoticeCase{"WebAddress", "http://127.0.0.1:9/m/web.swf", "HTTP status 404",
                   "无法播放“web.swf”：无法从网络取得影片。（HTTP status 404）"},
        NoticeCase{"BlanksAround", "  /no/such/gone.swf ", "", "无法播放“gone.swf”：文件不存在。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MovieFailed, StopsSoTheListMovesOnAndHandsTheNoticeOver) {
    for (const TPlayState start : {psPlaying, psPaused, psStopped}) {
        FakeFlash flash;
        TFlashCtrl ctrl(flash, nullptr);
        if (start == psPaused) ctrl.Pause();
        if (start == psStopped) ctrl.Stop();
        flash.calls.clear();
        QStringList notices;
        ctrl.SetNoticeSink([&](const QString& text) { notices << text; });
        ctrl.MovieFailed("/no/such/a.swf", "cannot open");
        EXPECT_EQ(flash.calls, (QStringList{"StopPlay", "Rewind"}));
        EXPECT_EQ(ctrl.GetPlayState(), psStopped);
        EXPECT_EQ(notices, QStringList{"无法播放“a.swf”：文件不存在。"});
    }
}

// ---- the real control ----------------------------------------------------------------------

class RealControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        window.resize(400, 300);
        flash = new TShockwaveFlash(&window);
        flash->setGeometry(0, 0, 400, 260);
        window.show();
        ctrl = std::make_unique<TFlashCtrl>(*flash, nullptr);
        good = dir.filePath("good.swf");
        ASSERT_TRUE(writeFile(good, uitest::miniSwf(30, 30)));
        broken = dir.filePath("broken.swf");
        ASSERT_TRUE(writeFile(broken, "GIF89a, not a movie at all"));
        truncated = dir.filePath("truncated.swf");
        ASSERT_TRUE(writeFile(truncated, uitest::miniSwf(30, 30).left(6)));
    }

    QTemporaryDir dir;
    QWidget window;
    TShockwaveFlash* flash = nullptr;
    std::unique_ptr<TFlashCtrl> ctrl;
    QString good, broken, truncated;
};

struct SourceCase {
    const char* name;
    int kind; // 0 missing file, 1 not a movie, 2 cut-off header, 3 web address answering 404
    QString noticePart;
};

class FailedSource : public RealControl, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(FailedSource, CountsAsTheEndAndShowsWhy) {
    uitest::HttpServer server;
    server.route("/gone.swf", {404, "missing", -1});
    const QString movies[] = {dir.filePath("gone.swf"), broken, truncated, server.url("/gone.swf")};
    const QString movie = movies[GetParam().kind];
    ctrl->LoadMovie(movie);
    ASSERT_TRUE(uitest::waitFor([&] { return ctrl->GetPlayState() == psStopped; }));
    TMovieNotice* notice = TMovieNotice::Find(flash);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(GetParam().noticePart)) << notice->text().toStdString();
    // Over the movie's bottom edge, never taking its clicks or the focus.
    EXPECT_EQ(notice->geometry().bottom(), flash->geometry().bottom());
    EXPECT_EQ(notice->width(), flash->width());
    EXPECT_TRUE(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // It goes away by itself.
    EXPECT_TRUE(notice->HideTimer().isActive());
    EXPECT_EQ(notice->HideTimer().interval(), TMovieNotice::kShownMs);
    notice->HideTimer().start(0); // its time is up at once
    EXPECT_TRUE(uitest::waitFor([&] { return !notice->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(Sources, FailedSource,
                         ::testing::Values(SourceCase{"MissingFile", 0, "文件不存在"},
                                           SourceCase{"NotAMovie", 1, "不是Flash影片"},
                                           SourceCase{"CutOffHeader", 2, "不是Flash影片"},
                                           SourceCase{"NotFoundOnServer", 3, "无法从网络取得影片"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure reported for a movie that has since been replaced does not stop the new one.
TEST_F(RealControl, LateFailureOfAReplacedMovieIsIgnored) {
    ctrl->LoadMovie(dir.filePath("gone.swf"));
    ctrl->LoadMovie(good);
    ASSERT_TRUE(uitest::waitFor([&] { return flash->ReadyState() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ctrl->GetPlayState(), psPlaying);
    EXPECT_EQ(TMovieNotice::Find(flash), nullptr);
    EXPECT_TRUE(flash->Playing());
}

// 暂停 (or 停止) before any movie must not leave the next movie frozen on its first frame.
TEST_F(RealControl, MovieLoadedAfterAnEarlyPauseStartsByItself) {
    for (const bool stopInstead : {false, true}) {
        SCOPED_TRACE(stopInstead ? "stop" : "pause");
        if (stopInstead)
            ctrl->Stop();
        else
            ctrl->Pause();
        EXPECT_FALSE(flash->Playing());
        ctrl->LoadMovie(good);
        EXPECT_EQ(ctrl->GetPlayState(), psPlaying);
        ASSERT_TRUE(uitest::waitFor([&] { return flash->ReadyState() >= 3; }));
        EXPECT_TRUE(flash->Playing());
        EXPECT_TRUE(uitest::waitFor([&] { return flash->FrameNum() > 2; }));
    }
}

} // namespace

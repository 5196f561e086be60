#include "platform/ShockwaveFlash.h"

#include "UiTestKit.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using uitest::miniSwf;
using uitest::waitFor;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QList<int> states(const QSignalSpy& spy) {
    QList<int> out;
    for (const auto& args : spy)
        out.append(args.at(0).toInt());
    return out;
}

// Waits until the control has taken in all it will take.
void settle(TShockwaveFlash& flash) {
    ASSERT_TRUE(waitFor([&] { return !flash.Loading(); }));
}

TEST(ShockwaveFlash, StartsFromTheStoredState) {
    TShockwaveFlash flash;
    EXPECT_EQ(flash.Movie(), "");
    EXPECT_EQ(flash.FrameNum(), 0);
    EXPECT_EQ(flash.TotalFrames(), 0);
    EXPECT_TRUE(flash.Playing()); // a movie starts by itself once set
    EXPECT_EQ(flash.ReadyState(), 0);
    EXPECT_FALSE(flash.Loading());
    EXPECT_EQ(flash.WMode(), "Window");
    EXPECT_EQ(flash.Quality2(), "High");
    EXPECT_EQ(flash.Scale(), "ShowAll");
    EXPECT_EQ(flash.BGColor(), "000000");
    EXPECT_EQ(flash.AllowNetworking(), "none");
    EXPECT_EQ(flash.AllowFullScreen(), "false");
    // Nothing loaded draws only the background colour.
    flash.resize(40, 30);
    const QImage shot = flash.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 15), QColor(0, 0, 0));
}

TEST(ShockwaveFlash, PlayFlagIsKeptUntilAMovieShows) {
    TShockwaveFlash flash;
    flash.Stop();
    EXPECT_FALSE(flash.Playing());
    flash.Play();
    EXPECT_TRUE(flash.IsPlaying());
    flash.StopPlay();
    flash.Rewind();
    EXPECT_FALSE(flash.Playing());
    flash.GotoFrame(3); // no movie: nothing to show, and it does not crash
    EXPECT_EQ(flash.FrameNum(), 0);
}

struct BadMovie {
    const char* name;
    std::function<QString(const QTemporaryDir&)> make;
    bool failsAtOnce = true; // known to be no movie before SetMovie returns
};

class UnreadableMovie : public ::testing::TestWithParam<BadMovie> {};

// A movie that cannot be read or parsed shows nothing, raises no ready state and leaves
// the control usable.
TEST_P(UnreadableMovie, ShowsNothingAndRaisesNoReadyState) {
    QTemporaryDir dir;
    TShockwaveFlash flash;
    flash.resize(64, 48);
    QSignalSpy spy(&flash, &TShockwaveFlash::OnReadyStateChange);
    const QString movie = GetParam().make(dir);
    flash.SetMovie(movie);
    EXPECT_EQ(flash.Movie(), movie);
    EXPECT_EQ(flash.ErrorMessage().isEmpty(), !GetParam().failsAtOnce);
    settle(flash);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(flash.ReadyState(), 0);
    EXPECT_FALSE(flash.ErrorMessage().isEmpty());
    EXPECT_EQ(flash.TotalFrames(), 0);
    EXPECT_EQ(flash.FrameNum(), 0);
    EXPECT_EQ(flash.grab().toImage().pixelColor(32, 24), QColor(0, 0, 0));
    flash.Play();
    flash.GotoFrame(1);
    flash.Rewind();
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableMovie,
    ::testing::Values(
        BadMovie{"missing", [](const QTemporaryDir& d) { return d.filePath("none.swf"); }},
        BadMovie{"folder", [](const QTemporaryDir& d) { return d.path(); }},
        BadMovie{"empty", [](const QTemporaryDir& d) { return writeFile(d, "e.swf", {}); }},
        BadMovie{"garbage",
                 [](const QTemporaryDir& d) { return writeFile(d, "g.swf", "not a movie"); }},
        BadMovie{"truncated",
                 [](const QTemporaryDir& d) { return writeFile(d, "t.swf", miniSwf(3).left(11)); },
                 false},
        BadMovie{"largeGarbage",
                 [](const QTemporaryDir& d) {
                     return writeFile(d, "l.swf", QByteArray(700 * 1024, 'x'));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShockwaveFlash, HttpErrorsShowNothing) {
    uitest::HttpServer server;
    server.route("/bad.swf", {200, "<html>not a movie</html>"});
    server.route("/gone.swf", {404, "not found"});
    server.route("/broken.swf", {500, miniSwf(2)}); // a movie's bytes behind an error status
    TShockwaveFlash flash;
    QSignalSpy spy(&flash, &TShockwaveFlash::OnReadyStateChange);
    for (const char* path : {"/bad.swf", "/gone.swf", "/broken.swf"}) {
        flash.SetMovie(server.url(path));
        settle(flash);
        EXPECT_FALSE(flash.ErrorMessage().isEmpty()) << path;
        EXPECT_EQ(flash.TotalFrames(), 0) << path;
    }
    // Nobody listens on a port just closed.
    quint16 freePort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        freePort = probe.serverPort();
    }
    flash.SetMovie(QStringLiteral("http://127.0.0.1:%1/a.swf").arg(freePort));
    settle(flash);
    EXPECT_FALSE(flash.ErrorMessage().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

TEST(ShockwaveFlash, EmptyMovieUnloads) {
    TShockwaveFlash flash;
    flash.SetMovie(QStringLiteral("/no/such/movie.swf"));
    settle(flash);
    flash.SetMovie(QString());
    EXPECT_EQ(flash.Movie(), "");
    EXPECT_TRUE(flash.ErrorMessage().isEmpty());
    EXPECT_FALSE(flash.Loading());
}

TEST(ShockwaveFlash, LocalMovieRaisesThreeThenFourAfterTheSetter) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "m.swf", miniSwf(5));
    TShockwaveFlash flash;
    QSignalSpy spy(&flash, &TShockwaveFlash::OnReadyStateChange);
    flash.SetMovie(path);
    EXPECT_EQ(spy.count(), 0); // never inside the setter
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 2; }));
    EXPECT_EQ(states(spy), (QList<int>{3, 4}));
    EXPECT_EQ(flash.TotalFrames(), 5);
    EXPECT_TRUE(flash.Playing());
}

TEST(ShockwaveFlash, RelativePathIsTakenFromTheWorkingFolder) {
    QTemporaryDir dir;
    writeFile(dir, "rel.swf", miniSwf(2));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TShockwaveFlash flash;
    QSignalSpy spy(&flash, &TShockwaveFlash::OnReadyStateChange);
    flash.SetMovie(QStringLiteral("rel.swf"));
    QDir::setCurrent(saved);
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 2; }));
    EXPECT_EQ(flash.TotalFrames(), 2);
}

TEST(ShockwaveFlash, StreamedMovieShowsBeforeItsEnd) {
    const QByteArray swf = miniSwf(40);
    uitest::HttpServer server;
    server.route("/m.swf", {200, swf, 40}); // header and first frames, then the rest held
    TShockwaveFlash flash;
    QSignalSpy spy(&flash, &TShockwaveFlash::OnReadyStateChange);
    flash.SetMovie(server.url("/m.swf"));
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 1; }));
    EXPECT_EQ(states(spy), (QList<int>{3}));
    server.release();
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 2; }));
    EXPECT_EQ(states(spy), (QList<int>{3, 4}));
    EXPECT_EQ(flash.TotalFrames(), 40);
}

TEST(ShockwaveFlash, ANewMovieSetInsideTheHandlerSilencesTheOldOne) {
    QTemporaryDir dir;
    const QString first = writeFile(dir, "a.swf", miniSwf(3));
    const QString second = writeFile(dir, "b.swf", miniSwf(7));
    TShockwaveFlash flash;
    QList<QPair<QString, int>> seen;
    QObject::connect(&flash, &TShockwaveFlash::OnReadyStateChange, &flash, [&](int state) {
        seen.append({flash.Movie(), state});
        if (flash.Movie() == first) flash.SetMovie(second);
    });
    flash.SetMovie(first);
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 3; }));
    const QList<QPair<QString, int>> expected{{first, 3}, {second, 3}, {second, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(flash.TotalFrames(), 7);
}

TEST(ShockwaveFlash, EndOfMovieReportsTotalFramesAndGotoClamps) {
    QTemporaryDir dir;
    TShockwaveFlash flash;
    QSignalSpy spy(&flash, &TShockwaveFlash::OnReadyStateChange);
    flash.SetMovie(writeFile(dir, "m.swf", miniSwf(3, 120)));
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 2; }));
    ASSERT_TRUE(waitFor([&] { return flash.FrameNum() == 3; }));
    EXPECT_FALSE(flash.Playing());
    flash.GotoFrame(99);
    EXPECT_EQ(flash.FrameNum(), 2);
    EXPECT_FALSE(flash.IsPlaying());
    flash.GotoFrame(-5);
    EXPECT_EQ(flash.FrameNum(), 0);
    flash.Play();
    EXPECT_TRUE(flash.Playing());
    flash.StopPlay();
    flash.Rewind();
    EXPECT_EQ(flash.FrameNum(), 0);
    EXPECT_FALSE(flash.Playing());
}

} // namespace

// The HTTP download module against a real server on 127.0.0.1 that misbehaves on request.
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

namespace {

// ---- page body text ------------------------------------------------------------------------

struct BodyCase {
    const char* name;
    Route route;
    QString expected;
};

class BodyTextTest : public OnlineTest, public testing::WithParamInterface<BodyCase> {};

Route Page(const QByteArray& body) {
    return Ok(body);
}

Route Status(int status, const QByteArray& body = "<body>2.0</body>") {
    Route r = Ok(body);
    r.status = status;
    return r;
}

Route Redirect() {
    Route r = Status(302);
    r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
    return r;
}

Route Lying(const QByteArray& body) {
    Route r = Ok(body);
    r.length = Route::Length::Lying;
    return r;
}

TEST_P(BodyTextTest, GivesTheTrimmedLowerCasedBodyOrOne) {
    server.SetRoute("/page", GetParam().route);
    QString text = "unset";
    TFileDown::GetUrlBodyText(server.Url("/page"), text);
    EXPECT_EQ(text, GetParam().expected);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BodyTextTest,
    testing::Values(
        BodyCase{"CapitalTags", Page("<HTML><BODY>\r\n  1.5 \n</BODY></HTML>"), "1.5"},
        BodyCase{"LowerCasesLettersOnly", Page("<body> V1.5-Beta </body>"), "v1.5-beta"},
        // No "<body>": from the sixth character up to "</body>", markup included.
        BodyCase{"BodyTagWithAttributes", Page("<html><body class=\"v\">1.2</body>"),
                 "><body class=\"v\">1.2"},
        BodyCase{"NoClosingTag", Page("<body>1.3"), ""},
        BodyCase{"ClosingBeforeOpening", Page("</body><body>1.4"), ""},
        BodyCase{"EmptyBody", Page(""), ""},
        BodyCase{"NoLengthGiven",
                 [] {
                     Route r = Page("<body>2.5</body>");
                     r.length = Route::Length::None;
                     return r;
                 }(),
                 "2.5"},
        BodyCase{"NotFound", Status(404), "1"}, BodyCase{"ServerError", Status(500), "1"},
        BodyCase{"RedirectIsFailure", Redirect(), "1"},
        BodyCase{"Truncated", Lying("<body>3.0</body>"), "1"},
        BodyCase{"OverLongPage", Page(QByteArray(TFileDown::kMaxPageBytes + 10, 'x')), "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineTest, BodyTextOfAnUnreachableHostIsOne) {
    QString text;
    TFileDown::GetUrlBodyText(QStringLiteral("http://127.0.0.1:%1/page").arg(ClosedPort()), text);
    EXPECT_EQ(text, "1");
    EXPECT_TRUE(messages.empty());
}

// ---- downloads: outcomes -------------------------------------------------------------------

struct DownloadCase {
    const char* name;
    Route route;
    bool received;
    bool networkMessage;
};

class DownloadOutcomeTest : public OnlineTest, public testing::WithParamInterface<DownloadCase> {};

// Each case starts with an old file at the destination: success replaces it, failure leaves it
// as it was, and no temporary file survives either way.
TEST_P(DownloadOutcomeTest, EndsWithTheRightFiles) {
    const DownloadCase& c = GetParam();
    if (c.route.stallHead || c.route.stallGet || c.route.stallAfterHalf)
        TFileDown::SetReadTimeoutMs(300);
    server.SetRoute("/file", c.route);
    const QString destination = ProgramFile("game");
    ASSERT_TRUE(WriteAll(destination, "OLD"));

    const DownloadResult result = TFileDown::DownloadFile(server.Url("/file"), destination);

    EXPECT_EQ(result.received, c.received);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(ReadAll(destination), c.received ? c.route.body : QByteArray("OLD"));
    EXPECT_FALSE(QFileInfo::exists(destination + "tmp"));
    ASSERT_EQ(messages.size(), c.networkMessage ? 1u : 0u);
    if (c.networkMessage) {
        EXPECT_EQ(messages[0].text, kNetworkMessage);
    }
}

Route Drip(const QByteArray& body, Route::Length length = Route::Length::Exact) {
    Route r = Ok(body);
    r.length = length;
    r.dripChunk = 100;
    r.dripIntervalMs = 10;
    return r;
}

QByteArray Bytes(int n) {
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DownloadOutcomeTest,
    testing::Values(DownloadCase{"Ok", Ok(Bytes(5000)), true, false},
                    DownloadCase{"EmptyBody", Ok(""), true, false},
                    DownloadCase{"NoLength",
                                 [] {
                                     Route r = Ok(Bytes(3000));
                                     r.length = Route::Length::None;
                                     return r;
                                 }(),
                                 true, false},
                    DownloadCase{"SlowDrip", Drip(Bytes(1500)), true, false},
                    DownloadCase{"SlowDripNoLength", Drip(Bytes(1500), Route::Length::None), true,
                                 false},
                    DownloadCase{"NotFound", Status(404), false, true},
                    DownloadCase{"ServerError", Status(500), false, true},
                    DownloadCase{"Redirect", Redirect(), false, true},
                    DownloadCase{"TruncatedBody", Lying(Bytes(4000)), false, false},
                    DownloadCase{"StalledHead",
                                 [] {
                                     Route r = Ok(Bytes(10));
                                     r.stallHead = true;
                                     return r;
                                 }(),
                                 false, true},
                    DownloadCase{"StalledGet",
                                 [] {
                                     Route r = Ok(Bytes(10));
                                     r.stallGet = true;
                                     return r;
                                 }(),
                                 false, false},
                    DownloadCase{"StallsHalfway",
                                 [] {
                                     Route r = Ok(Bytes(6000));
                                     r.stallAfterHalf = true;
                                     return r;
                                 }(),
                                 false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineTest, RefusedConnectionShowsTheNetworkMessage) {
    const QString destination = ProgramFile("game");
    const DownloadResult result = TFileDown::DownloadFile(
        QStringLiteral("http://127.0.0.1:%1/file").arg(ClosedPort()), destination);
    EXPECT_FALSE(result.received);
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_FALSE(QFileInfo::exists(destination + "tmp"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kNetworkMessage);
}

TEST_F(OnlineTest, RedirectTargetIsNeverRequested) {
    server.SetRoute("/file", Redirect());
    server.SetRoute("/elsewhere", Ok("x"));
    EXPECT_FALSE(TFileDown::DownloadFile(server.Url("/file"), ProgramFile("f")).received);
    EXPECT_EQ(server.Count("HEAD", "/elsewhere") + server.Count("GET", "/elsewhere"), 0);
    EXPECT_EQ(server.Count("GET", "/file"), 0);
}

// The read time-out as shipped: a server that never answers costs three seconds, not more.
TEST_F(OnlineTest, RealReadTimeOutIsThreeSeconds) {
    TFileDown::SetReadTimeoutMs(3000);
    Route r = Ok("x");
    r.stallHead = true;
    server.SetRoute("/file", r);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(TFileDown::DownloadFile(server.Url("/file"), ProgramFile("f")).received);
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_EQ(messages.size(), 1u);
}

// ---- request form --------------------------------------------------------------------------

TEST_F(OnlineTest, ProbesWithHeadThenGetsWithTheModulesHeadersAndProbeCookie) {
    Route r = Ok("data");
    r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
    server.SetRoute("/file", r);
    ASSERT_TRUE(TFileDown::DownloadFile(server.Url("/file"), ProgramFile("f")).received);

    const QList<SeenRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].method, "HEAD");
    EXPECT_EQ(seen[1].method, "GET");
    for (const SeenRequest& s : seen) {
        EXPECT_EQ(s.headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(s.headers.value("accept"), "text/html, */*");
        EXPECT_EQ(s.headers.value("content-type"), "text/html");
    }
    EXPECT_FALSE(seen[0].headers.contains("cookie"));
    EXPECT_EQ(seen[1].headers.value("cookie"), "session=abc");

    // Cookies live with one module only: the next call's probe carries none.
    server.ClearRequests();
    ASSERT_TRUE(TFileDown::DownloadFile(server.Url("/file"), ProgramFile("g")).received);
    ASSERT_FALSE(server.Requests().isEmpty());
    EXPECT_FALSE(server.Requests()[0].headers.contains("cookie"));
}

// ---- progress display ----------------------------------------------------------------------

TEST(FileDownPercent, Uses64BitArithmetic) {
    EXPECT_EQ(TFileDown::Percent(52'428'800, 104'857'600), 50);
    EXPECT_EQ(TFileDown::Percent(1, 3), 33);
    EXPECT_EQ(TFileDown::Percent(0, 100), 0);
    EXPECT_EQ(TFileDown::Percent(10, 0), 0);
    EXPECT_EQ(TFileDown::Percent(150, 100), 100);
    EXPECT_EQ(TFileDown::Percent(4'000'000'000'000'000'000, 8'000'000'000'000'000'000), 50);
}

Route HeldHalf(const QByteArray& body, Route::Length length = Route::Length::Exact) {
    Route r = Ok(body);
    r.holdHalf = true;
    r.length = length;
    return r;
}

TEST_F(OnlineTest, ProgressShowsOnTheBarAndGivesThePanelBack) {
    const QByteArray body = Bytes(10000);
    server.SetRoute("/file", HeldHalf(body));
    RecordingBar bar;
    // The second half is sent once the bar has shown the first.
    bar.onPercent = [&](int p) {
        if (p == 50) server.Release();
    };
    const DownloadResult result =
        TFileDown::DownloadFileWithProgress(server.Url("/file"), ProgramFile("f"), &bar);
    ASSERT_TRUE(result.received);
    EXPECT_EQ(ReadAll(ProgramFile("f")), body);
    ASSERT_GE(bar.percents.size(), 2u);
    EXPECT_EQ(bar.percents.front(), 0);
    EXPECT_NE(std::find(bar.percents.begin(), bar.percents.end(), 50), bar.percents.end());
    EXPECT_TRUE(std::is_sorted(bar.percents.begin(), bar.percents.end()));
    EXPECT_EQ(bar.tag, 0);
    EXPECT_EQ(bar.visibilityChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(bar.visible);
}

// The bar moves as the data arrives, not on the next timer tick: with a tick far away the
// second half is only sent once the bar has shown the first.
TEST_F(OnlineTest, BarFollowsTheDataWithoutWaitingForTheTimer) {
    TFileDown::SetProgressIntervalMs(600000);
    const QByteArray body = Bytes(10000);
    server.SetRoute("/file", HeldHalf(body));
    RecordingBar bar;
    bar.onPercent = [&](int p) {
        if (p == 50) server.Release();
    };
    ASSERT_TRUE(
        TFileDown::DownloadFileWithProgress(server.Url("/file"), ProgramFile("f"), &bar).received);
    EXPECT_EQ(bar.percents.front(), 0);
    EXPECT_NE(std::find(bar.percents.begin(), bar.percents.end(), 50), bar.percents.end());
    EXPECT_EQ(bar.percents.back(), 100);
    // Each value once: the bar is set only when the figure changes.
    EXPECT_EQ(std::adjacent_find(bar.percents.begin(), bar.percents.end()), bar.percents.end());
}

TEST_F(OnlineTest, ResponseWithoutLengthLeavesTheBarAtZero) {
    server.SetRoute("/file", HeldHalf(Bytes(10000), Route::Length::None));
    RecordingBar bar;
    bar.visible = true;
    // Let the bar's timer tick a while during the transfer before the rest is sent.
    QTimer::singleShot(300, [&] { server.Release(); });
    ASSERT_TRUE(
        TFileDown::DownloadFileWithProgress(server.Url("/file"), ProgramFile("f"), &bar).received);
    EXPECT_EQ(bar.percents, std::vector<int>{0});
    EXPECT_TRUE(bar.visible);
}

TEST_F(OnlineTest, FailedDownloadAlsoGivesThePanelBack) {
    server.SetRoute("/file", Lying(Bytes(3000)));
    RecordingBar bar;
    EXPECT_FALSE(
        TFileDown::DownloadFileWithProgress(server.Url("/file"), ProgramFile("f"), &bar).received);
    EXPECT_EQ(bar.visibilityChanges, (std::vector<bool>{true, false}));
}

// ---- nesting and the temporary file --------------------------------------------------------

TEST_F(OnlineTest, DownloadRunsNestedInsideAPendingOne) {
    const QByteArray outer = Bytes(8000);
    const QByteArray inner = Bytes(3000).toBase64();
    server.SetRoute("/outer", HeldHalf(outer));
    server.SetRoute("/inner", Ok(inner));
    RecordingBar bar;
    bool nestedDone = false;
    bar.onPercent = [&](int p) {
        if (p != 50 || nestedDone) return;
        nestedDone = true;
        // Runs on the GUI thread inside the outer download's loop.
        EXPECT_TRUE(TFileDown::DownloadFile(server.Url("/inner"), ProgramFile("inner")).received);
        server.Release();
    };
    ASSERT_TRUE(
        TFileDown::DownloadFileWithProgress(server.Url("/outer"), ProgramFile("outer"), &bar)
            .received);
    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(ReadAll(ProgramFile("outer")), outer);
    EXPECT_EQ(ReadAll(ProgramFile("inner")), inner);
}

// A second download of the same file while the first is still arriving must not truncate the
// first one's data: it fails to create the temporary file and says so.
TEST_F(OnlineTest, SecondDownloadOfTheSameFileCannotTakeItsTemporaryFile) {
    const QByteArray body = Bytes(8000);
    server.SetRoute("/file", HeldHalf(body));
    RecordingBar bar;
    DownloadResult second;
    bar.onPercent = [&](int p) {
        if (p != 50 || !second.error.isEmpty()) return;
        second = TFileDown::DownloadFile(server.Url("/file"), ProgramFile("f"));
        server.Release();
    };
    ASSERT_TRUE(
        TFileDown::DownloadFileWithProgress(server.Url("/file"), ProgramFile("f"), &bar).received);
    EXPECT_FALSE(second.received);
    EXPECT_TRUE(second.error.contains("Cannot create file")) << second.error.toStdString();
    EXPECT_EQ(ReadAll(ProgramFile("f")), body);
}

TEST_F(OnlineTest, TemporaryFileThatCannotBeCreatedIsAnErrorForTheCaller) {
    server.SetRoute("/file", Ok("data"));
    const QString destination = ProgramFile("missing-folder/f");
    RecordingBar bar;
    const DownloadResult result =
        TFileDown::DownloadFileWithProgress(server.Url("/file"), destination, &bar);
    EXPECT_FALSE(result.received);
    EXPECT_TRUE(result.error.contains(destination + "tmp")) << result.error.toStdString();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(bar.visible);
}

// A destination that cannot be replaced keeps its content; the new data stays under the
// temporary name and the download still counts as received.
TEST_F(OnlineTest, DestinationThatCannotBeReplacedKeepsTheDataInTheTemporaryFile) {
    server.SetRoute("/file", Ok("new"));
    const QString destination = ProgramFile("busy");
    ASSERT_TRUE(QDir().mkpath(destination + "/inside"));
    EXPECT_TRUE(TFileDown::DownloadFile(server.Url("/file"), destination).received);
    EXPECT_TRUE(QFileInfo(destination + "/inside").isDir());
    EXPECT_EQ(ReadAll(destination + "tmp"), "new");
}

TEST_F(OnlineTest, ContentCheckRejectionKeepsTheOldFile) {
    server.SetRoute("/file", Ok("<html>error page</html>"));
    const QString destination = ProgramFile("lib");
    ASSERT_TRUE(WriteAll(destination, "WORKING"));
    const DownloadResult result = TFileDown::DownloadFile(
        server.Url("/file"), destination, [](const QString&) { return QStringLiteral("bad"); });
    EXPECT_FALSE(result.received);
    EXPECT_EQ(result.error, "bad");
    EXPECT_EQ(ReadAll(destination), "WORKING");
    EXPECT_FALSE(QFileInfo::exists(destination + "tmp"));
}

// ---- other threads -------------------------------------------------------------------------

TEST_F(OnlineTest, NetworkMessageOfAnotherThreadIsShownOnTheGuiThread) {
    const QString url = QStringLiteral("http://127.0.0.1:%1/file").arg(ClosedPort());
    bool received = true;
    std::unique_ptr<QThread> thread(QThread::create(
        [&] { received = TFileDown::DownloadFile(url, ProgramFile("f")).received; }));
    thread->start();
    ASSERT_TRUE(thread->wait(20000));
    EXPECT_FALSE(received);
    EXPECT_TRUE(messages.empty()); // handed over, not shown from the thread
    RunPosted();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kNetworkMessage);
    EXPECT_TRUE(messages[0].onGuiThread);
}

TEST_F(OnlineTest, InterruptedThreadAbandonsItsDownload) {
    TFileDown::SetReadTimeoutMs(60000);
    Route r = Ok(Bytes(6000));
    r.stallAfterHalf = true;
    server.SetRoute("/file", r);
    const QString destination = ProgramFile("f");
    bool received = true;
    std::unique_ptr<QThread> thread(QThread::create(
        [&] { received = TFileDown::DownloadFile(server.Url("/file"), destination).received; }));
    thread->start();
    // Interrupt once the transfer is under way (the GET has reached the server).
    while (server.Count("GET", "/file") == 0)
        QThread::yieldCurrentThread();
    thread->requestInterruption();
    ASSERT_TRUE(thread->wait(20000));
    EXPECT_FALSE(received);
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_FALSE(QFileInfo::exists(destination + "tmp"));
    RunPosted();
    EXPECT_TRUE(messages.empty());
}

} // namespace

namespace {

// The stock progress target over a real QProgressBar inside a panel; the bar may even go away
// while the download runs.
TEST_F(OnlineTest, ProgressBarTargetDrivesARealBarAndSurvivesItsDeletion) {
    const QByteArray body = Bytes(10000);
    server.SetRoute("/file", HeldHalf(body));
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* bar = new QProgressBar(panel);
    bar->setProperty(ProgressBarTarget::kTagProperty, 40);
    panel->hide();
    window.show();
    ProgressBarTarget target(bar);

    bool shownDuringTransfer = false;
    int tagDuringTransfer = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (server.Count("GET", "/file") == 0 || !bar) return;
        shownDuringTransfer = panel->isVisible();
        tagDuringTransfer = bar->property(ProgressBarTarget::kTagProperty).toInt();
        delete bar;
        bar = nullptr;
        server.Release();
    });
    watch.start();
    EXPECT_TRUE(TFileDown::DownloadFileWithProgress(server.Url("/file"), ProgramFile("f"), &target)
                    .received);
    EXPECT_TRUE(shownDuringTransfer);
    EXPECT_EQ(tagDuringTransfer, 0);
    EXPECT_EQ(bar, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(ReadAll(ProgramFile("f")), body);
}

} // namespace

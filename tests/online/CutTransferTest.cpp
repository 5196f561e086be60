// Transfers that the server cuts short: a download counts as received only when the whole body
// arrived (as long as announced, or a body without a length that ended cleanly). The cut points
// are random but drawn from fixed seeds, so every run checks the same points.
#include "TestSupport.h"
#include "online/UGameMenu.h"

#include <QFileInfo>
#include <random>

namespace {

QByteArray Pattern(int n) {
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 31 + 7) ^ (i >> 8));
    return b;
}

struct CutCase {
    const char* name;
    Route::Length length;
    Route::CutStyle style;
    unsigned seed;
};

class CutTransferTest : public OnlineTest, public testing::WithParamInterface<CutCase> {
protected:
    // The whole position from which every byte of the body has been sent: the end of the body,
    // or for chunked coding the end of the last data byte (the framing after it carries none).
    static qsizetype WholeFrom(const Route& route) {
        if (route.length != Route::Length::Chunked) return route.body.size();
        qsizetype size = 0;
        for (qsizetype at = 0; at < route.body.size(); at += route.chunkSize) {
            const qsizetype piece = std::min<qsizetype>(route.chunkSize, route.body.size() - at);
            size += QByteArray::number(piece, 16).size() + 2 + piece + 2;
        }
        return size - 2;
    }
};

// Every cut, from no body at all to the last byte missing, leaves the old file alone and no
// temporary file; the same route without a cut is received byte for byte.
TEST_P(CutTransferTest, NoCutTransferIsEverTakenAsComplete) {
    const CutCase& c = GetParam();
    Route route = Ok(Pattern(1935));
    route.length = c.length;
    route.chunkSize = 300;
    route.headLength = true; // the only proof a chunked body is whole
    route.cutStyle = c.style;
    const qsizetype whole = WholeFrom(route);
    const QString destination = ProgramFile("movie");
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<qsizetype> cutPoint(0, whole - 1);

    std::vector<qsizetype> cuts{0, 1, whole / 2, whole - 1};
    for (int i = 0; i < 40; ++i)
        cuts.push_back(cutPoint(random));
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cut after " << cut << " of " << whole << " bytes");
        ASSERT_TRUE(WriteAll(destination, "OLD"));
        route.cutAt = cut;
        server.SetRoute("/movie.swf", route);
        const DownloadResult result =
            TFileDown::DownloadFile(server.Url("/movie.swf"), destination);
        EXPECT_FALSE(result.received);
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(ReadAll(destination), "OLD");
        EXPECT_FALSE(QFileInfo::exists(destination + "tmp"));
    }
    EXPECT_TRUE(messages.empty());

    route.cutAt = -1;
    server.SetRoute("/movie.swf", route);
    ASSERT_TRUE(TFileDown::DownloadFile(server.Url("/movie.swf"), destination).received);
    EXPECT_EQ(ReadAll(destination), route.body);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, CutTransferTest,
    testing::Values(
        CutCase{"ContentLength", Route::Length::Exact, Route::CutStyle::Close, 1935u},
        CutCase{"ContentLengthReset", Route::Length::Exact, Route::CutStyle::Reset, 967u},
        CutCase{"ContentLengthLateBody", Route::Length::Exact, Route::CutStyle::Separately, 7u},
        CutCase{"Chunked", Route::Length::Chunked, Route::CutStyle::Close, 4242u},
        CutCase{"ChunkedReset", Route::Length::Chunked, Route::CutStyle::Reset, 99u},
        CutCase{"ChunkedLateBody", Route::Length::Chunked, Route::CutStyle::Separately, 31u}),
    [](const auto& info) { return std::string(info.param.name); });

// A game whose transfer is cut short is neither kept nor played, at any cut point, and the
// next choice of the same game fetches it again instead of playing a stub from the cache.
TEST_F(OnlineTest, CutGameTransferIsNeitherKeptNorPlayed) {
    struct Host : GameLauncher {
        bool StopMovie() override { return true; }
        bool LoadMovie(const QString& path) override {
            loaded << path;
            return true;
        }
        ProgressTarget* LoadingBar() override { return &bar; }
        QStringList loaded;
        RecordingBar bar;
    } host;
    const QByteArray path = "/uploads/Flash/Game/cut.swf";
    Route route = Ok(Pattern(1935));
    std::mt19937 random(2026u);
    std::uniform_int_distribution<qsizetype> cutPoint(0, route.body.size() - 1);
    for (int i = 0; i < 25; ++i) {
        route.cutAt = cutPoint(random);
        SCOPED_TRACE(testing::Message() << "cut after " << route.cutAt << " bytes");
        server.SetRoute(path, route);
        const int before = server.Count("GET", path);
        PlayGame(host, "cut", &host.bar);
        EXPECT_TRUE(host.loaded.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(ProgramFile("Game/cut")));
        EXPECT_FALSE(QFileInfo::exists(ProgramFile("Game/cuttmp")));
        EXPECT_FALSE(host.bar.visible);
        // Every choice fetches the game again; Qt may itself repeat a GET whose connection
        // was closed under it, so one choice can count twice.
        EXPECT_GE(server.Count("GET", path) - before, 1);
    }

    route.cutAt = -1;
    server.SetRoute(path, route);
    PlayGame(host, "cut", &host.bar);
    EXPECT_EQ(host.loaded, QStringList{ProgramFile("Game/cut")});
    EXPECT_EQ(ReadAll(ProgramFile("Game/cut")), route.body);
}

// A chunked body whose length nobody announced cannot be told from one cut short (the HTTP
// client reports both as finished), so it is not kept; pages are read as they come.
TEST_F(OnlineTest, ChunkedFileWithoutAnyAnnouncedLengthIsNotKept) {
    Route route = Ok(Pattern(1000));
    route.length = Route::Length::Chunked;
    server.SetRoute("/movie.swf", route);
    const QString destination = ProgramFile("movie");
    EXPECT_FALSE(TFileDown::DownloadFile(server.Url("/movie.swf"), destination).received);
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_FALSE(QFileInfo::exists(destination + "tmp"));

    server.SetRoute("/page", [] {
        Route page = Ok("<body> 2.5 </body>");
        page.length = Route::Length::Chunked;
        return page;
    }());
    QString text;
    TFileDown::GetUrlBodyText(server.Url("/page"), text);
    EXPECT_EQ(text, "2.5");
}

} // namespace

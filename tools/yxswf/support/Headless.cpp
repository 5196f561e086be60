#include "support/Headless.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include "engine/player/LoadService.h"
#include "engine/player/ScriptEngine.h"
#include "engine/render/StageRenderer.h"
#include "engine/render/BitmapBackendQt.h"

namespace yxswf {

void TraceCollector::trace(std::string_view line) {
    text_.append(line);
    text_ += '\n';
    if (echo_) {
        std::fwrite(line.data(), 1, line.size(), echo_);
        std::fputc('\n', echo_);
    }
}

void TraceCollector::message(std::string_view text) {
    // Only what the player did to the movie is a warning; other diagnostics (skipped tags)
    // stay quiet.
    const bool warning = text.starts_with("script stopped:") || text.starts_with("The movie was stopped") ||
                         text.starts_with("shared object not saved");
    if (!warning) return;
    warnings_.emplace_back(text);
    if (warnOut_) {
        std::fputs("warning: ", warnOut_);
        std::fwrite(text.data(), 1, text.size(), warnOut_);
        std::fputc('\n', warnOut_);
        std::fflush(warnOut_);
    }
}

void QuitWatcher::fsCommand(std::string_view command, std::string_view) {
    if (command == "quit") quit_ = true;
}

std::unique_ptr<Headless> Headless::open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto h = std::make_unique<Headless>();
    auto trace = std::make_unique<TraceCollector>();
    auto nav = std::make_unique<QuitWatcher>();
    h->trace = trace.get();
    h->navigation = nav.get();
    h->player.backends().setLog(std::move(trace));
    h->player.backends().setNavigation(std::move(nav));
    h->player.backends().setAudio(&h->audio);
    h->player.backends().setBitmaps(std::make_unique<yx::render::QtBitmapBackend>(h->player));
    h->player.setScriptEngineFactory(&makeScriptEngine);
    // Movies load from their own folder; http(s)://host/path reads <folder>/host/path.
    const QFileInfo info(QString::fromStdString(path));
    h->player.loadService().setBackend(std::make_unique<yx::player::FolderLoadBackend>(
        info.absolutePath().toStdString(), true));
    h->player.load(std::move(bytes));
    if (h->player.loadState() == yx::player::LoadState::Failed) {
        error = path + ": " + h->player.errorMessage();
        return nullptr;
    }
    double fps = h->player.stage().frameRate > 0 ? h->player.stage().frameRate : 60;
    h->frameAudio = std::make_unique<yx::audio::FrameAudio>(h->audio, fps);
    return h;
}

void Headless::step(StepMode mode, double tickMs) {
    const double interval = player.frameIntervalMs();
    if (mode == StepMode::Frame) {
        player.advanceFrame();
        player.advanceTime(interval);
    } else {
        player.tick(tickMs > 0 ? tickMs : interval);
    }
    if (frameAudio) lastAudio_ = frameAudio->renderFrame();
}

void ensureGuiApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt would warn and pick this folder itself; a headless tool has no session.
        const QString dir = QDir::tempPath() + "/runtime-yxswf-" + QString::number(getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    static int argc = 1;
    static char name[] = "yxswf";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

QImage renderImage(const yx::player::Player& player, QSize size) {
    ensureGuiApplication();
    const auto& st = player.stage();
    if (size.isEmpty())
        size = QSize(std::max(1, int(std::lround(st.widthTwips / 20.0))),
                     std::max(1, int(std::lround(st.heightTwips / 20.0))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const uint32_t bg = st.background;
    const QColor background(int(bg >> 16 & 0xFF), int(bg >> 8 & 0xFF), int(bg & 0xFF));
    image.fill(background);
    QPainter painter(&image);
    yx::render::renderStage(player, painter, image.rect(), background);
    return image;
}

} // namespace yxswf

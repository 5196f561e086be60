#include "FuzzMovie.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/FrameAudio.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/player/Backends.h"
#include "engine/player/Player.h"
#include "engine/render/BitmapBackendQt.h"
#include "engine/render/StageRenderer.h"

namespace yx::fuzz {

namespace {

constexpr int kFrames = 4;
// Short enough that an endless script ends in milliseconds, so a timeout is a real hang.
constexpr uint64_t kActionsPerEntry = 20000;

void limitScripts(player::Player& player) {
    if (auto* engine = dynamic_cast<avm1::bridge::Avm1Engine*>(player.scriptEngine()))
        if (auto* vm = engine->vm()) vm->limits.maxActions = kActionsPerEntry;
}

void draw(const player::Player& player, QImage& image) {
    const uint32_t bg = player.stage().background;
    const QColor background(int(bg >> 16 & 0xFF), int(bg >> 8 & 0xFF), int(bg & 0xFF));
    image.fill(background);
    QPainter painter(&image);
    render::renderStage(player, painter, image.rect(), background);
}

} // namespace

void initMovieFuzzing() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_movie";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

void runMovie(const uint8_t* data, size_t size, MovieRun how) {
    // Declared before the player, which talks to it while it is destroyed.
    audio::AudioEngine mixer;
    player::Player player;
    player.backends().setAudio(&mixer);
    player.backends().setBitmaps(std::make_unique<render::QtBitmapBackend>(player));
    // The scripts' time limit runs on a clock that moves 50 ms at each reading: an endless
    // script of the first frame (run before the machine exists to take the action cap below)
    // ends after a few hundred readings, so a time-out of the fuzzer is a real hang.
    player.backends().setMonotonicClock([now = 0.0]() mutable { return now += 50; });
    player.setScriptEngine(avm1::bridge::makeAvm1Engine(player));
    player.setScreenSize(800, 600);
    player.setViewSize(160, 120);
    player.load(std::vector<uint8_t>(data, data + size));
    if (player.loadState() == player::LoadState::Failed) return;
    audio::FrameAudio sound(mixer, player.stage().frameRate > 0 ? player.stage().frameRate : 60);
    // A small image: the fuzzer's stage sizes are arbitrary, the drawing code is the same.
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int frame = 0; frame < kFrames; ++frame) {
        limitScripts(player);
        player.advanceFrame();
        player.advanceTime(player.frameIntervalMs());
        (void)sound.renderFrame();
        switch (frame) {
        case 1:
            player.mouseMove(10, 10);
            player.mouseDown(10, 10);
            player.mouseUp(10, 10);
            break;
        case 2:
            player.keyDown(65, U'a');
            player.keyUp(65, U'a');
            break;
        default:
            break;
        }
        if (how == MovieRun::PlayAndDraw) draw(player, image);
    }
}

} // namespace yx::fuzz

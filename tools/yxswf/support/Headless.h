#pragma once
// Running a movie without a window: the player with a trace collector, an fscommand
// watcher and the script engine when this build has one, stepped exactly.

#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/FrameAudio.h"
#include "engine/player/Backends.h"
#include "engine/player/Player.h"

namespace yxswf {

class TraceCollector final : public yx::player::LogBackend {
public:
    void trace(std::string_view line) override;
    void message(std::string_view text) override;
    // Also write each line to `out` as it comes (nullptr: only collect).
    void echoTo(FILE* out) { echo_ = out; }
    // Write the player's warnings about the movie (stopped scripts, a stopped movie) to
    // `out` as "warning: ..." lines as they come.
    void warnTo(FILE* out) { warnOut_ = out; }
    const std::string& text() const { return text_; }
    // The warnings so far, one per line.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    std::string text_;
    FILE* echo_ = nullptr;
    FILE* warnOut_ = nullptr;
    std::vector<std::string> warnings_;
};

class QuitWatcher final : public yx::player::NavigationBackend {
public:
    void fsCommand(std::string_view command, std::string_view args) override;
    bool quit() const { return quit_; }

private:
    bool quit_ = false;
};

enum class StepMode { Frame, Tick };

struct Headless {
    // Declared before the player: the player talks to its audio backend while it is destroyed.
    yx::audio::AudioEngine audio;
    std::unique_ptr<yx::audio::FrameAudio> frameAudio;
    yx::player::Player player;
    TraceCollector* trace = nullptr; // owned by the player's backends
    QuitWatcher* navigation = nullptr;

    // Loads the whole file; on failure returns null and says why in `error`.
    static std::unique_ptr<Headless> open(const std::string& path, std::string& error);

    // One step: a frame (then timers move by one frame interval), or one tick of `tickMs`
    // (0: one frame interval) running the frames that fall due. Mixes that step's sound,
    // so sounds end at the same points whether or not anyone listens.
    void step(StepMode mode, double tickMs = 0);
    // The sound mixed by the last step (stereo interleaved, 44100 Hz).
    const std::vector<int16_t>& lastAudio() const { return lastAudio_; }

private:
    std::vector<int16_t> lastAudio_;
};

// The stage drawn "show all" into an ARGB32-premultiplied image of `size`
// (default: the stage size), bars in the movie's background colour.
QImage renderImage(const yx::player::Player& player, QSize size = {});

// Text drawing needs a Qt GUI application (fonts); this makes one on the offscreen
// platform the first time it is called, when the program has none.
void ensureGuiApplication();

// The script machine of this build for the player's movie (the one its stage info names), or
// null when the build has none (the timeline then plays alone).
std::unique_ptr<yx::player::ScriptEngine> makeScriptEngine(yx::player::Player& player);

} // namespace yxswf

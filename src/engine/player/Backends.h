#pragma once
// Services the player is plugged into, each replaceable by its owner and each with a null
// version, so a headless run needs nothing: audio, log (trace lines, warnings), navigation
// (getURL, fscommand) and the networking switch.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/player/AudioBackend.h"
#include "engine/player/BitmapBackend.h"

namespace yx::player {

class LogBackend {
public:
    virtual ~LogBackend() = default;
    // A trace() line or a player warning meant for the trace output ("Warning: ..."),
    // without the line ending.
    virtual void trace(std::string_view line) {}
    // Diagnostics for the program's log: bad tags, skipped content.
    virtual void message(std::string_view text) {}
};

enum class HttpMethod : uint8_t { None, Get, Post };

class NavigationBackend {
public:
    virtual ~NavigationBackend() = default;
    // getURL to a window (`target` "_blank", "_self", ...).
    virtual void openUrl(std::string_view url, std::string_view target, HttpMethod method) {}
    // fscommand("name", "args"); "quit" ends a headless run.
    virtual void fsCommand(std::string_view command, std::string_view args) {}
};

class Backends {
public:
    Backends();
    ~Backends();
    Backends(const Backends&) = delete;
    Backends& operator=(const Backends&) = delete;

    LogBackend& log() { return *log_; }
    AudioBackend& audio() { return audio_ ? *audio_ : nullAudio_; }
    // Not owned: the owner keeps the audio engine (usually shared with the sound device)
    // alive while the player uses it. nullptr: silence.
    void setAudio(AudioBackend* audio) { audio_ = audio; }
    NavigationBackend& navigation() { return *navigation_; }
    // A null argument puts the null version back.
    void setLog(std::unique_ptr<LogBackend> log);
    void setNavigation(std::unique_ptr<NavigationBackend> navigation);

    // Loading or sending data from inside a movie (loadMovie, loadVariables, XML, sockets).
    // Off by default: a movie reaches the network only when its owner allows it.
    bool networkingAllowed() const { return networking_; }
    void setNetworkingAllowed(bool allowed) { networking_ = allowed; }

    // ---- script bitmaps ----
    // The drawing layer BitmapData decodes and draws with; nullptr puts the null one back.
    BitmapBackend& bitmaps() { return bitmaps_ ? *bitmaps_ : nullBitmaps_; }
    void setBitmaps(std::unique_ptr<BitmapBackend> bitmaps) { bitmaps_ = std::move(bitmaps); }

    // ---- calendar clock ----
    // The calendar clock scripts read (Date): a fixed instant and UTC offset make runs
    // reproducible; unset, the system clock and the local time zone.
    struct FixedClock {
        double utcMs = 0;
        double offsetMinutes = 0; // local time minus UTC
    };
    const std::optional<FixedClock>& fixedClock() const { return fixedClock_; }
    void setFixedClock(std::optional<FixedClock> clock) { fixedClock_ = clock; }

    // ---- runaway scripts and late frames ----
    // The monotonic clock (milliseconds) that a script's running time and the work of one
    // clock tick are measured on; unset, the system's steady clock. Tests give one that
    // moves as they say.
    void setMonotonicClock(std::function<double()> clock) { monotonic_ = std::move(clock); }
    double monotonicMs() const;
    // Asked when a script has run past its time limit: true stops the script, false lets
    // it run for another period (Flash Player's question to the user). Unset: stop it.
    void setSlowScriptQuestion(std::function<bool()> ask) { slowScript_ = std::move(ask); }
    bool abortSlowScript() const { return slowScript_ ? slowScript_() : true; }

private:
    std::function<double()> monotonic_;
    std::function<bool()> slowScript_;
    std::optional<FixedClock> fixedClock_;
    std::unique_ptr<LogBackend> log_;
    std::unique_ptr<NavigationBackend> navigation_;
    AudioBackend* audio_ = nullptr;
    NullAudioBackend nullAudio_;
    bool networking_ = false;
    std::unique_ptr<BitmapBackend> bitmaps_;
    BitmapBackend nullBitmaps_;
};

} // namespace yx::player

#include "engine/avm1/bridge/PlayerHost.h"
#include "engine/player/MemoryBudget.h"
#include "engine/player/Runtime.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <ctime>

#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/avm1/bridge/DisplayAdapter.h"
#include "engine/player/Backends.h"
#include "engine/player/LoadService.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm1::bridge {

namespace {

bool startsWithFolded(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

} // namespace

PlayerHost::PlayerHost(player::Player& player, Avm1Engine& engine)
    : player_(player), engine_(engine), random_(std::random_device{}()) {}

void PlayerHost::trace(std::string_view line) { player_.backends().log().trace(line); }

double PlayerHost::timerMs() { return player_.timerMs(); }

double PlayerHost::nowUtcMs() {
    if (const auto& fixed = player_.backends().fixedClock()) return fixed->utcMs;
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double PlayerHost::localOffsetMinutes(double utcMs) {
    if (const auto& fixed = player_.backends().fixedClock()) return fixed->offsetMinutes;
    if (!std::isfinite(utcMs)) return 0;
    std::time_t t = static_cast<std::time_t>(std::floor(utcMs / 1000.0));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return static_cast<double>(tm.tm_gmtoff) / 60.0;
}

uint32_t PlayerHost::random(uint32_t n) {
    if (n == 0) return 0;
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_);
}

DisplayObject* PlayerHost::level(int n) {
    player::MovieClip* clip = player_.level(n);
    return clip ? &DisplayAdapter::of(*clip) : nullptr;
}

void PlayerHost::stopDrag() { player_.stopDrag(); }

void PlayerHost::stopAllSounds() { player_.backends().audio().stopAll(); }

void PlayerHost::toggleQuality() {
    player_.setQuality(player_.quality() == player::Quality::Low ? player::Quality::High
                                                                 : player::Quality::Low);
}

void PlayerHost::getUrl(std::string_view url, std::string_view target, int method,
                        bool loadTarget, bool loadVariables) {
    auto& backends = player_.backends();
    // A window target opens a page through the owner; anything loaded into the movie itself
    // (a level, a clip, variables) is data from outside and needs networking allowed.
    const bool intoMovie = loadTarget || loadVariables || startsWithFolded(target, "_level");
    if (!intoMovie) {
        backends.navigation().openUrl(url, target,
                                      method == 1   ? player::HttpMethod::Get
                                      : method == 2 ? player::HttpMethod::Post
                                                    : player::HttpMethod::None);
        return;
    }
    loadIntoMovie(url, target, method, loadVariables);
}

void PlayerHost::fsCommand(std::string_view command, std::string_view args) {
    player_.backends().navigation().fsCommand(command, args);
}

double PlayerHost::stageWidth() { return player_.stage().widthTwips / 20.0; }
double PlayerHost::stageHeight() { return player_.stage().heightTwips / 20.0; }

bool PlayerHost::keyDown(int code) { return engine_.isKeyDown(code); }
int PlayerHost::lastKeyCode() { return engine_.lastKeyCode(); }
int PlayerHost::lastKeyAscii() { return engine_.lastKeyAscii(); }

void PlayerHost::scriptAborted(std::string_view reason) {
    std::string text = "script stopped: ";
    text.append(reason);
    player_.backends().log().message(text);
}

double PlayerHost::scriptClockMs() { return player_.backends().monotonicMs(); }
bool PlayerHost::abortSlowScript() { return player_.backends().abortSlowScript(); }

std::shared_ptr<void> PlayerHost::chargeBitmap(uint64_t bytes) {
    auto charge = player_.memory().chargeBitmap(bytes);
    if (!charge) memoryExceeded("bitmaps");
    return charge;
}

uint64_t PlayerHost::maxStringBytes() { return player_.memory().limits.stringBytes; }

void PlayerHost::memoryExceeded(const char* what) {
    player_.runtime().halt(player::MemoryBudget::overMessage(what));
}

bool PlayerHost::movieStopped() { return player_.halted(); }

uint64_t PlayerHost::sharedObjectQuota() { return player_.storageQuota(); }

bool PlayerHost::wantsCollection() {
    constexpr uint64_t kGrowth = uint64_t(128) << 20;
    const uint64_t now = player_.memory().bitmapBytes();
    if (now < bitmapMark_) bitmapMark_ = now; // freed since: measure growth from here
    if (now - bitmapMark_ < kGrowth) return false;
    bitmapMark_ = now;
    return true;
}

} // namespace yx::avm1::bridge

// ---- Sound objects ----
// Sound objects reach the player's audio backend here; sounds from the library are
// registered on first use, as frames and buttons do.

namespace yx::avm1::bridge {

namespace {

// The audio owner key of a clip: the root is its own key, other clips their serial.
player::TimelineKey ownerKey(DisplayObject* owner) {
    if (!owner) return player::kAllSounds;
    auto* a = dynamic_cast<DisplayAdapter*>(owner);
    if (!a) return player::kRootTimeline;
    if (auto* clip = dynamic_cast<player::MovieClip*>(&a->object())) return clip->timelineKey();
    return a->object().serial();
}

} // namespace

Value PlayerHost::capability(std::string_view name) {
    if (name == "screenResolutionX" && player_.screenWidth() > 0) return player_.screenWidth();
    if (name == "screenResolutionY" && player_.screenHeight() > 0) return player_.screenHeight();
    return Value();
}

bool PlayerHost::viewSize(double& width, double& height) {
    if (player_.viewWidth() <= 0 || player_.viewHeight() <= 0) return false;
    width = player_.viewWidth();
    height = player_.viewHeight();
    return true;
}

void PlayerHost::logMessage(std::string_view text) { player_.backends().log().message(text); }

namespace {

// A file name part made of safe characters only.
std::string safePart(std::string_view s) {
    std::string out;
    for (char ch : s)
        out += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '_') ? ch : '_';
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

} // namespace

// <folder>/<movie file>/<local path>/<name>.sol; the key is "local path\nname".
std::string PlayerHost::sharedObjectFile(std::string_view key) const {
    const std::string& folder = player_.storageFolder();
    if (folder.empty()) return {};
    size_t nl = key.find('\n');
    std::string_view localPath = nl == std::string_view::npos ? std::string_view() : key.substr(0, nl);
    std::string_view name = nl == std::string_view::npos ? key : key.substr(nl + 1);
    std::string movie = player_.url();
    size_t slash = movie.find_last_of("/\\");
    if (slash != std::string::npos) movie = movie.substr(slash + 1);
    return folder + "/" + safePart(movie.empty() ? "movie" : movie) + "/" + safePart(localPath) + "/" +
           safePart(name) + ".sol";
}

bool PlayerHost::loadSharedObject(std::string_view key, std::string& bytes) {
    const std::string file = sharedObjectFile(key);
    if (file.empty()) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return true;
}

namespace {

// Bytes of the stores a movie keeps (all its .sol files but `except`); links are not
// followed, and anything unreadable counts as full.
uint64_t storedBytes(const std::filesystem::path& movieFolder, const std::filesystem::path& except,
                     uint64_t quota) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(movieFolder, ec)) return 0;
    uint64_t total = 0;
    for (fs::recursive_directory_iterator it(movieFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path() == except) continue;
        total += it->file_size(ec);
        if (ec || total > quota) return quota + 1;
    }
    return ec ? quota + 1 : total;
}

// True when `path` lies inside `folder` once links are resolved.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code ec;
    const auto base = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto full = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f)
        if (f == full.end() || *b != *f) return false;
    return true;
}

} // namespace

int64_t PlayerHost::sharedObjectRoom(std::string_view key) {
    const std::string file = sharedObjectFile(key);
    if (file.empty()) return -1;
    const std::filesystem::path target(file);
    const uint64_t quota = player_.storageQuota();
    const uint64_t others = storedBytes(target.parent_path().parent_path(), target, quota);
    return others >= quota ? 0 : int64_t(quota - others);
}

bool PlayerHost::saveSharedObject(std::string_view key, const std::string& bytes) {
    namespace fs = std::filesystem;
    const std::string file = sharedObjectFile(key);
    if (file.empty()) return false;
    std::error_code ec;
    const fs::path target(file);
    const fs::path folder(player_.storageFolder());
    // <folder>/<movie>/<local path>/<name>.sol: the movie's stores share one quota.
    const fs::path movieFolder = target.parent_path().parent_path();
    if (bytes.empty()) {
        if (!inside(folder, target.parent_path())) return false;
        fs::remove(file, ec);
        return !ec;
    }
    const uint64_t quota = player_.storageQuota();
    if (bytes.size() > quota || storedBytes(movieFolder, target, quota) + bytes.size() > quota) {
        logMessage("shared object not saved: the movie's " + std::to_string(quota / 1024) +
                   " KB of local storage are used up");
        return false;
    }
    fs::create_directories(target.parent_path(), ec);
    // Names are made safe when the path is built; a link planted in the folder must not
    // lead a write elsewhere either.
    if (!inside(folder, target.parent_path())) {
        logMessage("shared object not saved: its folder leads outside the storage folder");
        return false;
    }
    // Written beside the store and renamed over it, so a failed write loses nothing.
    const std::string temp = file + ".new";
    fs::remove(temp, ec); // a link left there is replaced, not followed
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        logMessage("shared object not saved: " + ec.message());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

int64_t PlayerHost::exportedSoundId(std::string_view exportName) {
    const player::Character* c = player_.library().byExportName(exportName);
    if (!c || !c->as<format::DefineSound>()) return -1;
    return c->id;
}

double PlayerHost::soundDurationMs(uint32_t id) {
    player::AudioBackend& audio = player_.backends().audio();
    if (id < 0x10000) {
        const player::Character* c = player_.library().get(static_cast<uint16_t>(id));
        const auto* sound = c ? c->as<format::DefineSound>() : nullptr;
        if (!sound || !player_.root()) return -1;
        if (player_.root()->runtime().markSoundRegistered(static_cast<uint16_t>(id), &audio))
            audio.registerSound(id, *sound);
    }
    auto ms = audio.soundDurationMs(id);
    return ms ? *ms : -1;
}

uint64_t PlayerHost::startSound(DisplayObject* owner, uint32_t id, double offsetSeconds,
                                int loops) {
    if (soundDurationMs(id) < 0) return 0; // registers a library sound
    format::SoundInfo info;
    if (offsetSeconds > 0)
        info.inPoint = static_cast<uint32_t>(std::min(offsetSeconds * 44100.0, 4.0e9));
    if (loops > 1) info.loopCount = static_cast<uint16_t>(std::min(loops, 65535));
    player::TimelineKey key = owner ? ownerKey(owner) : player::kRootTimeline;
    return player_.backends().audio().startSoundFor(key, id, info);
}

void PlayerHost::stopSound(uint32_t id) { player_.backends().audio().stopSound(id); }

void PlayerHost::stopSoundInstance(uint64_t instance) {
    player_.backends().audio().stopInstance(instance);
}

bool PlayerHost::soundInstanceState(uint64_t instance, double& positionMs, bool& playing) {
    auto st = player_.backends().audio().instanceState(instance);
    if (!st) return false;
    positionMs = st->positionMs;
    playing = st->playing;
    return true;
}

void PlayerHost::applySoundTransform(DisplayObject* owner, const ScriptSoundTransform& t) {
    player::SoundTransform out;
    out.volume = t.volume;
    out.leftToLeft = t.ll;
    out.leftToRight = t.lr;
    out.rightToRight = t.rr;
    out.rightToLeft = t.rl;
    player_.backends().audio().setSoundTransform(ownerKey(owner), out);
}

bool PlayerHost::registerMp3(uint32_t id, const std::vector<uint8_t>& bytes) {
    return player_.backends().audio().registerMp3File(id, bytes);
}

void PlayerHost::mediaStart(uint64_t stream, double streamMs) {
    player_.backends().audio().mediaStart(stream, streamMs);
}

void PlayerHost::mediaAudio(uint64_t stream, double ms, std::span<const uint8_t> tag) {
    player_.backends().audio().mediaAudio(stream, ms, tag);
}

void PlayerHost::mediaStop(uint64_t stream) {
    player_.backends().audio().mediaStop(stream);
}

void PlayerHost::mediaRemove(uint64_t stream) {
    player_.backends().audio().mediaRemove(stream);
}

bool PlayerHost::readMovieFile(std::string_view url, std::vector<uint8_t>& out) {
    // Through the player's load backend, which decides what a movie may read.
    if (url.empty()) return false;
    player::LoadResult r = player_.loadService().backend().fetch(url, player_.url(),
                                                                 player::HttpMethod::None, {});
    if (!r.ok) return false;
    out = std::move(r.bytes);
    return true;
}

} // namespace yx::avm1::bridge

#pragma once
// The script machine's services from the player: trace output, clocks, levels, stage size,
// keyboard state, fscommand and getURL through the player's backends.

#include <random>

#include "engine/avm1/Host.h"

namespace yx::player {
class Player;
}

namespace yx::avm1::bridge {

class Avm1Engine;

class PlayerHost final : public Host {
public:
    PlayerHost(player::Player& player, Avm1Engine& engine);

    void trace(std::string_view line) override;
    double timerMs() override;
    double nowUtcMs() override;
    double localOffsetMinutes(double utcMs) override;
    uint32_t random(uint32_t n) override;
    DisplayObject* level(int n) override;
    void stopDrag() override;
    void stopAllSounds() override;
    void toggleQuality() override;
    void getUrl(std::string_view url, std::string_view target, int method, bool loadTarget,
                bool loadVariables) override;
    void fsCommand(std::string_view command, std::string_view args) override;
    double stageWidth() override;
    double stageHeight() override;
    bool keyDown(int code) override;
    int lastKeyCode() override;
    int lastKeyAscii() override;
    void scriptAborted(std::string_view reason) override;
    double scriptClockMs() override;
    bool abortSlowScript() override;
    std::shared_ptr<void> chargeBitmap(uint64_t bytes) override;
    uint64_t maxStringBytes() override;
    void memoryExceeded(const char* what) override;
    bool movieStopped() override;
    bool wantsCollection() override;
    uint64_t sharedObjectQuota() override;
    int64_t sharedObjectRoom(std::string_view key) override;

    // ---- loading (PlayerHostLoading.cpp) ----
    bool loadMovie(std::string_view url, avm1::DisplayObject* target, int level, int method,
                   std::string postData, ClipLoadListener listener) override;
    void unloadMovie(avm1::DisplayObject* target, int level) override;
    bool loadData(std::string_view url, avm1::DisplayObject* from, int method,
                  std::string postData,
                  std::function<void(bool ok, const std::string& data)> done) override;
    // name=value&... pairs, unescaped ('+' is a space).
    static std::vector<std::pair<std::string, std::string>> decodeVariables(std::string_view text);

    // ---- player objects ----
    Value capability(std::string_view name) override;
    bool viewSize(double& width, double& height) override;
    void logMessage(std::string_view text) override;
    bool loadSharedObject(std::string_view key, std::string& bytes) override;
    bool saveSharedObject(std::string_view key, const std::string& bytes) override;
    // ---- Sound objects ----
    int64_t exportedSoundId(std::string_view exportName) override;
    double soundDurationMs(uint32_t id) override;
    uint64_t startSound(DisplayObject* owner, uint32_t id, double offsetSeconds,
                        int loops) override;
    void stopSound(uint32_t id) override;
    void stopSoundInstance(uint64_t instance) override;
    bool soundInstanceState(uint64_t instance, double& positionMs, bool& playing) override;
    void applySoundTransform(DisplayObject* owner, const ScriptSoundTransform& t) override;
    bool registerMp3(uint32_t id, const std::vector<uint8_t>& bytes) override;
    bool readMovieFile(std::string_view url, std::vector<uint8_t>& out) override;
    // ---- media streams (NetStream sound) ----
    void mediaStart(uint64_t stream, double streamMs) override;
    void mediaAudio(uint64_t stream, double ms, std::span<const uint8_t> tag) override;
    void mediaStop(uint64_t stream) override;
    void mediaRemove(uint64_t stream) override;
    // ---- script bitmaps (BitmapBridge.cpp) ----
    std::shared_ptr<player::BitmapPixels> exportedBitmap(std::string_view name) override;
    void drawIntoBitmap(player::BitmapPixels& target, const BitmapDrawRequest& request) override;

private:
    std::string sharedObjectFile(std::string_view key) const;
    // ---- loading ----
    void loadIntoMovie(std::string_view url, std::string_view target, int method, bool loadVariables);
    std::string encodeVariables(Object* from);
    // Loaded text as UTF-8: in the user's code page for SWF 5 and older movies or while
    // System.useCodepage is true, otherwise Unicode (UTF-8, or UTF-16 after its byte order mark).
    std::string loadedText(const std::vector<uint8_t>& bytes, int swfVersion);
    bool readsCodePage(int swfVersion);
    // The SWF version of the script asking for a load (the root movie's outside scripts).
    int askingVersion() const;

    player::Player& player_;
    Avm1Engine& engine_;
    std::mt19937 random_;
    uint64_t bitmapMark_ = 0; // bitmap bytes at the last collection request
};

} // namespace yx::avm1::bridge

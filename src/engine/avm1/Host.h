#pragma once
// What the virtual machine needs from the player around it. The player (or an
// adapter over it) implements these; the VM never sees the display list itself.
//
// Display objects are reached through DisplayObject pointers. The host keeps each
// one alive while it is on the stage and calls Vm::displayObjectDestroyed() before
// freeing it; the VM then drops every pointer it holds to it.

#include "engine/avm1/Value.h"
#include "engine/format/FilterRecords.h"
#include "engine/format/ShapeRecords.h"
#include "engine/format/TextFormat.h"
#include "engine/video/Picture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yx::player {
struct BitmapPixels;
}

namespace yx::avm1 {

class Object;
struct Code;
class TextFieldAccess;
struct BitmapDrawRequest;

// Display properties by the index GetProperty/SetProperty use.
enum class PropIndex : int {
    X = 0,
    Y = 1,
    XScale = 2,
    YScale = 3,
    CurrentFrame = 4,
    TotalFrames = 5,
    Alpha = 6,
    Visible = 7,
    Width = 8,
    Height = 9,
    Rotation = 10,
    Target = 11,
    FramesLoaded = 12,
    Name = 13,
    DropTarget = 14,
    Url = 15,
    HighQuality = 16,
    FocusRect = 17,
    SoundBufTime = 18,
    Quality = 19,
    XMouse = 20,
    YMouse = 21,
};
constexpr int kPropCount = 22;

enum class DisplayKind : uint8_t { MovieClip, Button, TextField, Shape, Other, Video };

// ---- Sound objects ----
// A sound transform as Sound objects see it: integer percents, kept per clip (and once for
// every sound), whatever values scripts store.
struct ScriptSoundTransform {
    int32_t volume = 100;
    int32_t ll = 100, lr = 0, rr = 100, rl = 0;
};

class DisplayObject {
public:
    virtual ~DisplayObject() = default;

    virtual DisplayKind kind() const = 0;
    virtual std::string name() const = 0;
    virtual void setName(std::string_view name) = 0;
    virtual DisplayObject* parent() const = 0;
    virtual int depth() const = 0;
    // The SWF version of the movie this object came from (for nested loaded movies).
    virtual int swfVersion() const = 0;
    // Level number for a level root (_levelN), -1 for anything else.
    virtual int level() const { return -1; }

    // Children of a container, in depth order.
    virtual DisplayObject* childByName(std::string_view name, bool caseSensitive) const = 0;
    virtual std::vector<DisplayObject*> children() const = 0;
    virtual DisplayObject* childAtDepth(int depth) const { return nullptr; }

    // Numeric display properties (_x, _alpha, ...); strings (_name, _target, _url,
    // _droptarget, _quality) are answered by the VM or by property() returning a string.
    virtual Value property(PropIndex p) const = 0;
    virtual void setProperty(PropIndex p, const Value& v) = 0;

    // Timeline control; frames are 1-based as scripts see them. gotoFrame clamps.
    virtual int currentFrame() const = 0;
    virtual int totalFrames() const = 0;
    virtual int framesLoaded() const = 0;
    virtual void gotoFrame(int frame, bool play) = 0;
    // Returns false when the label does not exist.
    virtual bool gotoLabel(std::string_view label, bool play) = 0;
    virtual int frameForLabel(std::string_view label) const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // The DoAction blocks of one frame, for the Call action.
    virtual std::vector<std::shared_ptr<const Code>> frameActions(int frame) const { return {}; }

    // Clip life cycle. New objects are returned (or nullptr when it failed).
    virtual DisplayObject* duplicate(std::string_view newName, int depth) = 0;
    virtual bool removeSelf() = 0;
    virtual DisplayObject* attachSymbol(std::string_view exportName, std::string_view newName,
                                        int depth) = 0;
    virtual DisplayObject* createEmptyChild(std::string_view name, int depth) = 0;
    virtual bool swapDepths(int depth) = 0;
    virtual int nextHighestDepth() const = 0;

    // Geometry in twips-free pixels of this object's parent space / stage space.
    struct Rect {
        double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    };
    virtual Rect bounds(const DisplayObject* targetSpace) const = 0;
    virtual void localToGlobal(double& x, double& y) const = 0;
    virtual void globalToLocal(double& x, double& y) const = 0;
    virtual bool hitTestPoint(double x, double y, bool shapeFlag) const = 0;

    virtual void startDrag(bool lockCenter, const Rect* constraint) = 0;
    virtual std::string dropTarget() const { return {}; }

    // Text fields: the text as shown (UTF-8, lines ended by \r), its HTML form, whether
    // the field renders HTML, and the variable it follows ("" when none).
    virtual std::string text() const { return {}; }
    virtual void setText(std::string_view utf8) {}
    virtual std::string htmlText() const { return {}; }
    virtual void setHtmlText(std::string_view markup) {}
    virtual bool html() const { return false; }
    virtual void setHtml(bool on) {}
    virtual std::string variable() const { return {}; }
    virtual void setVariable(std::string_view name) {}

    // ---- video: a Video object shows the pictures of an attached stream (null: detach).
    virtual void attachVideo(std::shared_ptr<const video::SharedPicture> source) {}
    virtual void clearVideo() {}
    // Video.smoothing (bitmap smoothing when scaled) and Video.deblocking (0 as the stream
    // says, 1 off, 2 and up on), starting from the video's definition.
    virtual bool videoSmoothing() const { return false; }
    virtual void setVideoSmoothing(bool on) {}
    virtual int videoDeblocking() const { return 0; }
    virtual void setVideoDeblocking(int mode) {}
    // Back to the text the field was defined with.
    virtual void resetText() {}

    // ---- loading ----
    // Bytes of the movie this clip shows, its URL, and _lockroot (a _root inside this clip
    // means this clip).
    virtual double bytesLoaded() const { return 0; }
    virtual double bytesTotal() const { return 0; }
    virtual std::string url() const { return {}; }
    virtual bool lockRoot() const { return false; }
    virtual void setLockRoot(bool on) {}
    // True for a clip showing a loaded image (getSWFVersion answers -1).
    virtual bool showsImage() const { return false; }
    // ---- text fields: settings and styled text of a text field (nullptr for other objects)
    virtual TextFieldAccess* textField() { return nullptr; }
    // A new empty text field child at a script depth, box in pixels (nullptr when it failed).
    virtual DisplayObject* createTextField(std::string_view name, int depth, double x, double y,
                                           double width, double height) {
        return nullptr;
    }
    // Static text shown by this clip's own children, one string per line (UTF-8).
    virtual std::vector<std::string> staticTextLines() const { return {}; }
    // TextFormat.getTextExtent with this movie's fonts: ascent, descent, width, height in
    // pixels; false when the host cannot measure.
    virtual bool textExtent(const format::TextFormat& f, std::string_view utf8, double wrapWidth,
                            double out[4]) const {
        return false;
    }

    // ---- Sound objects ----
    // The transform Sound objects targeting this clip read and set; a new clip starts afresh.
    ScriptSoundTransform soundTransform;

    // ---- script bitmaps ----
    // MovieClip.attachBitmap: a child at `depth` showing the pixels (nullptr: refused).
    virtual DisplayObject* attachBitmap(std::shared_ptr<player::BitmapPixels> pixels, int depth,
                                        bool snapping, bool smoothing) {
        return nullptr;
    }

    // ---- clips ----
    // Blend mode by its number in the format (1 normal .. 14 hardlight).
    virtual int blendMode() const { return 1; }
    virtual void setBlendMode(int mode) {}
    virtual bool cacheAsBitmap() const { return false; }
    virtual void setCacheAsBitmap(bool on) {}
    // ---- cache: scrollRect and opaqueBackground ----
    // The scroll rectangle in pixels (x, y, width, height); false when the clip has none.
    virtual bool scrollRect(double out[4]) const { return false; }
    // `rect` in pixels as above; nullptr removes it.
    virtual void setScrollRect(const double* rect) {}
    // The background colour as 0xRRGGBB; nullopt when the clip has none.
    virtual std::optional<uint32_t> opaqueBackground() const { return std::nullopt; }
    virtual void setOpaqueBackground(std::optional<uint32_t> rgb) {}
    // ---- filters ----
    virtual std::vector<format::Filter> filters() const { return {}; }
    virtual void setFilters(std::vector<format::Filter> f) {}
    // Colour transform: multipliers as factors (1 leaves a channel alone), offsets in
    // 0..255 units.
    struct ColorXform {
        double rMul = 1, gMul = 1, bMul = 1, aMul = 1;
        double rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;
    };
    virtual ColorXform colorTransform() const { return {}; }
    virtual void setColorTransform(const ColorXform& c) {}
    // The matrix into the parent's space (tx, ty in pixels), and the one into the stage's.
    struct MatrixXform {
        double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    };
    virtual MatrixXform matrix() const { return {}; }
    virtual void setMatrix(const MatrixXform& m) {}
    virtual MatrixXform concatenatedMatrix() const { return {}; }
    virtual ColorXform concatenatedColorTransform() const { return {}; }

    // ---- drawing ----
    // One drawing method call on a clip (other objects ignore them).
    struct DrawOp {
        enum class Kind : uint8_t { BeginFill, EndFill, LineStyle, LineFill, MoveTo, LineTo, CurveTo, Clear };
        Kind kind = Kind::EndFill;
        std::optional<format::FillStyle> fill; // BeginFill (none: no fill), LineFill
        std::shared_ptr<player::BitmapPixels> bitmap; // BeginFill with a bitmap fill
        std::optional<format::LineStyle> line; // LineStyle (none: no line)
        double x = 0, y = 0, cx = 0, cy = 0;   // twips; cx, cy: a curve's control point
    };
    virtual void draw(const DrawOp& op) {}
    // setMask: `mask` masks this object from now on (null: unmasked); false when refused.
    virtual bool setMask(DisplayObject* mask) { return false; }
};

// ---- loading ----
// What a movie or image load reports, in order: started, progress, completed, then
// initialized after the content's first frame ran; or failed with Flash Player's error
// name ("URLNotFound", ...). The clip may be null for a failure.
struct ClipLoadListener {
    std::function<void(DisplayObject* clip)> started;
    std::function<void(DisplayObject* clip, double loaded, double total)> progress;
    std::function<void(DisplayObject* clip)> completed;
    std::function<void(DisplayObject* clip)> initialized;
    std::function<void(DisplayObject* clip, std::string_view error)> failed;
};

// Per-movie facts and services.
class Host {
public:
    virtual ~Host() = default;

    // One trace() line or player warning, without the line ending.
    virtual void trace(std::string_view line) = 0;
    // Milliseconds since the movie started (getTimer, GetTime).
    virtual double timerMs() = 0;
    // Wall-clock time in ms since 1970 UTC, and the local zone's offset in minutes
    // for a given UTC time (local = utc + offset).
    virtual double nowUtcMs() = 0;
    virtual double localOffsetMinutes(double utcMs) = 0;
    // A uniformly distributed integer in [0, n).
    virtual uint32_t random(uint32_t n) = 0;

    // _level0 and other levels; nullptr when absent.
    virtual DisplayObject* level(int n) = 0;
    virtual void stopDrag() {}
    virtual void stopAllSounds() {}
    virtual void toggleQuality() {}
    // getURL / loadMovie / loadVariables; target is a window name or clip path.
    virtual void getUrl(std::string_view url, std::string_view target, int method,
                        bool loadTarget, bool loadVariables) {}
    virtual void fsCommand(std::string_view command, std::string_view args) {}
    // Stage size in pixels (Stage.width/height) and a System.capabilities entry
    // (undefined for the VM's default).
    virtual double stageWidth() { return 550; }
    virtual double stageHeight() { return 400; }
    virtual Value capability(std::string_view name) { return Value(); }
    // Keyboard state for Key.isDown / getCode / getAscii.
    virtual bool keyDown(int code) { return false; }
    virtual int lastKeyCode() { return 0; }
    virtual int lastKeyAscii() { return 0; }
    // A script was stopped (runaway loop, recursion limit); for logs, not for trace.
    virtual void scriptAborted(std::string_view reason) {}
    // Monotonic milliseconds for the script time limit; hosts of tests give a clock of
    // their own so the limit is reached without waiting.
    virtual double scriptClockMs() {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    }
    // A script has run past its time limit: true stops it, false gives it another period
    // (the player's question to the user).
    virtual bool abortSlowScript() { return true; }
    // ---- the movie's memory budget ----
    // Pixels of a new script bitmap: a share of the budget held as long as the bitmap lives,
    // or null when the movie is over its budget (the host then stops the movie).
    virtual std::shared_ptr<void> chargeBitmap(uint64_t bytes) { return std::make_shared<char>(0); }
    // The longest string a script may build (bytes).
    virtual uint64_t maxStringBytes() { return uint64_t(64) << 20; }
    // The movie went over its budget for `what`: the host stops it.
    virtual void memoryExceeded(const char* what) {}
    // True once the host stopped the movie: running scripts end at their next check.
    virtual bool movieStopped() { return false; }
    // Memory held outside the heap (bitmap pixels) has grown a lot since the last check:
    // collect garbage before the next script, whatever the heap's own count says.
    virtual bool wantsCollection() { return false; }

    // ---- loading ----
    // A movie or image into a clip (`target`) or a level (`target` null, `level` >= 0),
    // served on a later frame. method: 0 none, 1 GET, 2 POST (with `postData`).
    // False when refused at once.
    virtual bool loadMovie(std::string_view url, DisplayObject* target, int level, int method,
                           std::string postData, ClipLoadListener listener) { return false; }
    virtual void unloadMovie(DisplayObject* target, int level) {}
    // Text from `url` (relative to the movie of `from`), handed to `done` on a later frame
    // (ok false: it could not be read).
    virtual bool loadData(std::string_view url, DisplayObject* from, int method,
                          std::string postData,
                          std::function<void(bool ok, const std::string& data)> done) {
        return false;
    }

    // ---- player objects ----
    // The area the movie is shown in, in pixels; false when not known.
    virtual bool viewSize(double& width, double& height) { return false; }
    // A note for the program's log (not the trace output).
    virtual void logMessage(std::string_view text) {}
    // SharedObject stores by key (the local path and the name): the stored bytes, false when
    // there are none; saving empty bytes removes the store. False when it cannot be kept.
    virtual bool loadSharedObject(std::string_view key, std::string& bytes) { return false; }
    virtual bool saveSharedObject(std::string_view key, const std::string& bytes) { return false; }
    // Bytes of local storage the movie may fill with all its stores together.
    virtual uint64_t sharedObjectQuota() { return 100 * 1024; }
    // Bytes the store `key` may take: the quota less what the movie's other stores hold;
    // negative when the movie may store nothing at all.
    virtual int64_t sharedObjectRoom(std::string_view key) { return int64_t(sharedObjectQuota()); }
    // ---- Sound objects ----
    // The transform of `new Sound()` without a target: it applies to every sound.
    ScriptSoundTransform globalSoundTransform;
    // Character id of an exported DefineSound (-1: no such sound).
    virtual int64_t exportedSoundId(std::string_view exportName) { return -1; }
    // Length in ms of a sound by id (negative: unknown or undecodable).
    virtual double soundDurationMs(uint32_t id) { return -1; }
    // Starts a sound that belongs to a clip (nullptr: the movie); offset in seconds. Returns
    // the playing instance, 0 when nothing started.
    virtual uint64_t startSound(DisplayObject* owner, uint32_t id, double offsetSeconds,
                                int loops) { return 0; }
    virtual void stopSound(uint32_t id) {}
    virtual void stopSoundInstance(uint64_t instance) {}
    // Where an instance is (ms into the sound) and whether it still plays; false: unknown.
    virtual bool soundInstanceState(uint64_t instance, double& positionMs, bool& playing) {
        return false;
    }
    // A clip's (nullptr: every sound's) transform changed.
    virtual void applySoundTransform(DisplayObject* owner, const ScriptSoundTransform& t) {}
    // A whole MP3 file for Sound.loadSound, given the id to use; false: nothing decodes.
    virtual bool registerMp3(uint32_t id, const std::vector<uint8_t>& bytes) { return false; }
    // The bytes of a file a movie names by URL (resolved against the movie's own location);
    // false when it cannot be read or loading is not allowed.
    virtual bool readMovieFile(std::string_view url, std::vector<uint8_t>& out) { return false; }
    // ---- media streams (NetStream sound; see player::AudioBackend's media calls) ----
    virtual void mediaStart(uint64_t stream, double streamMs) {}
    virtual void mediaAudio(uint64_t stream, double ms, std::span<const uint8_t> tag) {}
    virtual void mediaStop(uint64_t stream) {}
    virtual void mediaRemove(uint64_t stream) {}

    // ---- script bitmaps ----
    // A bitmap symbol exported under `name`, decoded (null: none).
    virtual std::shared_ptr<player::BitmapPixels> exportedBitmap(std::string_view name) {
        return nullptr;
    }
    // BitmapData.draw: renders the request's source into `target`.
    virtual void drawIntoBitmap(player::BitmapPixels& target, const BitmapDrawRequest& request) {}
};

} // namespace yx::avm1

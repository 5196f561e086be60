#pragma once
// The script machine's view of one player display object. It lives in the object's script
// data slot, so it is freed with the object; the engine tells the machine to drop it first.
//
// Depths are shown to scripts relative to the script depth base (timeline objects negative).

#include "engine/avm1/Host.h"
#include "engine/avm1/TextField.h"
#include "engine/player/DisplayObject.h"

namespace yx::avm1::bridge {

class Avm1Engine;

class DisplayAdapter final : public player::DisplayObject::ScriptData, public avm1::DisplayObject {
public:
    explicit DisplayAdapter(player::DisplayObject& object) : obj_(object) {}

    // The adapter of `object`, made on first use.
    static DisplayAdapter& of(player::DisplayObject& object);
    static DisplayAdapter* existing(const player::DisplayObject& object);

    player::DisplayObject& object() const { return obj_; }
    // The script object the clip had when it left the display list: references to it are
    // dead from then on, but its unload handler still runs on it.
    Object* removedObject = nullptr;

    DisplayKind kind() const override;
    std::string name() const override { return obj_.name(); }
    void setName(std::string_view name) override { obj_.setName(std::string(name)); }
    avm1::DisplayObject* parent() const override;
    int depth() const override { return obj_.depth() - player::kScriptDepthBase; }
    int swfVersion() const override { return obj_.swfVersion(); }
    int level() const override { return obj_.parent() ? -1 : obj_.depth(); }

    avm1::DisplayObject* childByName(std::string_view name, bool caseSensitive) const override;
    std::vector<avm1::DisplayObject*> children() const override;
    avm1::DisplayObject* childAtDepth(int depth) const override;

    Value property(PropIndex p) const override;
    void setProperty(PropIndex p, const Value& v) override;

    int currentFrame() const override;
    int totalFrames() const override;
    int framesLoaded() const override;
    void gotoFrame(int frame, bool play) override;
    bool gotoLabel(std::string_view label, bool play) override;
    int frameForLabel(std::string_view label) const override;
    void play() override;
    void stop() override;
    bool isPlaying() const override;
    std::vector<std::shared_ptr<const Code>> frameActions(int frame) const override;

    avm1::DisplayObject* duplicate(std::string_view newName, int depth) override;
    bool removeSelf() override;
    avm1::DisplayObject* attachSymbol(std::string_view exportName, std::string_view newName,
                                      int depth) override;
    avm1::DisplayObject* createEmptyChild(std::string_view name, int depth) override;
    bool swapDepths(int depth) override;
    int nextHighestDepth() const override;

    Rect bounds(const avm1::DisplayObject* targetSpace) const override;
    void localToGlobal(double& x, double& y) const override;
    void globalToLocal(double& x, double& y) const override;
    bool hitTestPoint(double x, double y, bool shapeFlag) const override;

    void startDrag(bool lockCenter, const Rect* constraint) override;
    std::string dropTarget() const override;

    std::string text() const override;
    void setText(std::string_view utf8) override;
    std::string htmlText() const override;
    void setHtmlText(std::string_view markup) override;
    bool html() const override;
    void setHtml(bool on) override;
    std::string variable() const override;
    void setVariable(std::string_view name) override;
    // video
    void attachVideo(std::shared_ptr<const video::SharedPicture> source) override;
    void clearVideo() override;
    bool videoSmoothing() const override;
    void setVideoSmoothing(bool on) override;
    int videoDeblocking() const override;
    void setVideoDeblocking(int mode) override;
    void resetText() override;

    // ---- loading (DisplayAdapterLoading.cpp) ----
    double bytesLoaded() const override;
    double bytesTotal() const override;
    std::string url() const override;
    bool lockRoot() const override { return obj_.lockRoot(); }
    void setLockRoot(bool on) override { obj_.setLockRoot(on); }
    bool showsImage() const override;
    // ---- script bitmaps (BitmapBridge.cpp) ----
    avm1::DisplayObject* attachBitmap(std::shared_ptr<player::BitmapPixels> pixels, int depth,
                                      bool snapping, bool smoothing) override;
    // ---- text fields (TextFieldAdapter.cpp) ----
    TextFieldAccess* textField() override;
    avm1::DisplayObject* createTextField(std::string_view name, int depth, double x, double y,
                                         double width, double height) override;
    std::vector<std::string> staticTextLines() const override;
    bool textExtent(const format::TextFormat& f, std::string_view utf8, double wrapWidth,
                    double out[4]) const override;
    // _width/_height of a text field size its box rather than scale it.
    bool setFieldSize(PropIndex p, double px);

    // ---- clips ----
    int blendMode() const override;
    void setBlendMode(int mode) override;
    bool cacheAsBitmap() const override { return obj_.cacheAsBitmap(); }
    void setCacheAsBitmap(bool on) override { obj_.setCacheAsBitmap(on); }
    // ---- cache (CacheBridge.cpp) ----
    bool scrollRect(double out[4]) const override;
    void setScrollRect(const double* rect) override;
    std::optional<uint32_t> opaqueBackground() const override;
    void setOpaqueBackground(std::optional<uint32_t> rgb) override;
    // ---- filters ----
    std::vector<format::Filter> filters() const override { return obj_.filters(); }
    void setFilters(std::vector<format::Filter> f) override { obj_.setFilters(std::move(f)); }
    ColorXform colorTransform() const override;
    void setColorTransform(const ColorXform& c) override;
    MatrixXform matrix() const override;
    void setMatrix(const MatrixXform& m) override;
    MatrixXform concatenatedMatrix() const override;
    ColorXform concatenatedColorTransform() const override;
    Value focusRect_ = Value::null(); // _focusrect of a clip below the root
    // ---- drawing (DrawingBridge.cpp) ----
    void draw(const DrawOp& op) override;
    bool setMask(avm1::DisplayObject* mask) override;

private:
    player::MovieClip* clip() const;
    Avm1Engine* engine() const;

    player::DisplayObject& obj_;
    std::unique_ptr<TextFieldAccess> text_;
};

} // namespace yx::avm1::bridge

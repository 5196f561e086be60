#pragma once
// Video on the display list. A placed DefineVideoStream shows the frame its ratio names,
// decoded from the VideoFrame tags of the stream; a script can instead attach a stream
// (NetStream) that hands it decoded pictures.

#include <memory>
#include <optional>

#include "engine/format/Tag.h"
#include "engine/player/DisplayObject.h"
#include "engine/video/Decoder.h"

namespace yx::player {

class Library;

// Loader hooks: DefineVideoStream and VideoFrame arrive as unknown tags. Returns true when
// the tag was one of them.
bool addVideoTag(Library& lib, const format::UnknownTag& tag, Runtime& rt);
// VideoFrame tags may also sit inside a sprite's own tags.
void addSpriteVideoFrames(Library& lib, const format::DefineSprite& sprite, Runtime& rt);

class VideoObject final : public DisplayObject {
public:
    VideoObject(Runtime& rt, const Character* character);
    ~VideoObject() override;

    const VideoDef* def() const;
    Bounds localBounds() const override;
    // Smoothing and deblocking start as the definition says; scripts may change them.
    bool smoothing() const;
    void setSmoothing(bool on);
    int deblocking() const;
    void setDeblocking(int mode); // applies to frames decoded from now on

    // The picture to draw now (null: nothing yet). For a timeline video this decodes up to
    // the frame the ratio names.
    const video::Picture* picture() const;
    // Changes whenever picture() would return something new.
    uint64_t pictureSerial() const;

    // ---- attached streams: the stream's decoder shows through this object until cleared.
    void attachPicture(std::shared_ptr<const video::SharedPicture> source);
    void clear();
    bool hasAttachedStream() const { return attached_ != nullptr; }

private:
    void decodeTo(int frame) const;

    std::shared_ptr<const video::SharedPicture> attached_;
    mutable std::unique_ptr<video::Decoder> decoder_;
    mutable int decodedFrame_ = -1;
    mutable bool unsupportedLogged_ = false;
    mutable bool decodeErrorLogged_ = false;
    bool cleared_ = false;
    std::optional<bool> smoothing_;
    std::optional<int> deblocking_;
};

} // namespace yx::player

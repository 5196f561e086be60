/*
 * Loads video definitions and shows their frames. addVideoTag turns DefineVideoStream into a
 * library character and files each VideoFrame's payload under its stream by frame number;
 * addSpriteVideoFrames sends the VideoFrame tags nested in a sprite through the same path.
 * VideoObject draws either a picture attached by a stream or, lazily inside picture(), the
 * timeline frame its ratio names. It decodes through one decoder that it keeps. Decoding state is
 * mutable so that the const picture() can advance it.
 */
#include "engine/player/Video.h"

#include <algorithm>

#include "engine/format/TagReader.h"
#include "engine/format/Tags.h"
#include "engine/player/Character.h"
#include "engine/player/Runtime.h"

namespace yx::player {

bool addVideoTag(Library& lib, const format::UnknownTag& tag, Runtime& rt) {
    if (tag.code == uint16_t(format::TagCode::DefineVideoStream)) {
        auto def = format::readDefineVideoStream(tag.body);
        if (!def) {
            rt.log("skipped tag: " + def.error().describe());
            // A malformed tag is logged but still counts as handled.
            return true;
        }
        auto c = std::make_unique<Character>();
        c->id = def->id;
        c->kind = CharacterKind::Video;
        c->data = VideoDef{*def, {}};
        // When the id is already taken, the character already in the library stays and this one is
        // discarded.
        if (!lib.add(std::move(c)))
            rt.log("character " + std::to_string(def->id) + " defined twice; the first one stays");
        return true;
    }
    if (tag.code == uint16_t(format::TagCode::VideoFrame)) {
        auto frame = format::readVideoFrame(tag.body);
        if (!frame) {
            rt.log("skipped tag: " + frame.error().describe());
            return true;
        }
        Character* c = lib.get(frame->streamId);
        VideoDef* def = c ? c->as<VideoDef>() : nullptr;
        // A frame whose id is unknown, or names a character that is not a video stream, is logged
        // and dropped. A VideoFrame read before its stream's definition is therefore lost.
        if (!def) {
            rt.log("VideoFrame for " + std::to_string(frame->streamId) + ", which is no video stream");
            return true;
        }
        // The first frame of a number wins, as for characters.
        def->frames.emplace(frame->frameNumber, std::move(frame->data));
        return true;
    }
    return false;
}

void addSpriteVideoFrames(Library& lib, const format::DefineSprite& sprite, Runtime& rt) {
    format::TagReader reader(sprite.tags, sprite.tagsOffset);
    for (;;) {
        format::TagStep step = reader.next();
        // Reading stops at the end of the sprite's tags, or at any step that is not a tag.
        if (step.kind != format::TagStep::Tag) break;
        if (step.tag.code != uint16_t(format::TagCode::VideoFrame)) continue;
        // The body is copied into an owned UnknownTag so that the same handler as for top-level
        // tags can be reused.
        format::UnknownTag tag{step.tag.code, std::vector<uint8_t>(step.tag.body.begin(), step.tag.body.end())};
        addVideoTag(lib, tag, rt);
    }
}

VideoObject::VideoObject(Runtime& rt, const Character* character)
    : DisplayObject(rt, DisplayType::Video, character) {}

VideoObject::~VideoObject() = default;

const VideoDef* VideoObject::def() const { return character() ? character()->as<VideoDef>() : nullptr; }

Bounds VideoObject::localBounds() const {
    Bounds b;
    if (const VideoDef* d = def()) {
        b.xMin = 0;
        b.yMin = 0;
        b.xMax = d->stream.width * 20.0;
        b.yMax = d->stream.height * 20.0;
        b.valid = true;
    }
    return b;
}

bool VideoObject::smoothing() const {
    // A script's setting overrides the definition; without a definition, smoothing is off.
    if (smoothing_) return *smoothing_;
    const VideoDef* d = def();
    return d && d->stream.smoothing;
}

void VideoObject::setSmoothing(bool on) {
    smoothing_ = on;
    changed();
}

int VideoObject::deblocking() const {
    if (deblocking_) return *deblocking_;
    const VideoDef* d = def();
    return d ? d->stream.deblocking : 0;
}

void VideoObject::setDeblocking(int mode) {
    // Negative modes clamp to 0. A decoder that already exists takes the value at once; one
    // created later reads it through deblocking().
    deblocking_ = std::max(0, mode);
    if (decoder_) decoder_->setDeblocking(*deblocking_);
}

void VideoObject::attachPicture(std::shared_ptr<const video::SharedPicture> source) {
    attached_ = std::move(source);
    cleared_ = false;
    changed();
}

void VideoObject::clear() {
    cleared_ = true;
    changed();
}

void VideoObject::decodeTo(int frame) const {
    const VideoDef* d = def();
    // Returns at once when this frame is already decoded, so repeated picture() calls at the same
    // ratio do no work.
    if (!d || frame == decodedFrame_) return;
    if (!decoder_) {
        // The decoder is created once per object. An unsupported codec is logged only the first
        // time, and every later call returns without a picture.
        decoder_ = video::makeDecoder(d->stream.codec);
        if (decoder_) {
            decoder_->setDeblocking(deblocking());
            decoder_->setStreamSize(d->stream.width, d->stream.height);
        } else if (!unsupportedLogged_) {
            runtime().log("video " + std::to_string(d->stream.id) + ": codec " +
                          std::to_string(d->stream.codec) + " is not supported; nothing is shown");
            unsupportedLogged_ = true;
        }
    }
    if (!decoder_) return;
    // Start again from the last keyframe at or before the frame when going back or jumping.
    int from = decodedFrame_ + 1;
    // Stepping forward resumes after the last decoded frame; going back, or decoding for the first
    // time, searches from frame 0.
    if (frame < decodedFrame_ || decodedFrame_ < 0) from = 0;
    // Walks back from the target to the nearest keyframe not before `from`. For example, with
    // frame 5 decoded, target 12 and a keyframe at 10, decoding starts at 10 and frames 6 to 9 are
    // skipped. With no keyframe in range it starts at `from`.
    for (auto it = d->frames.upper_bound(uint16_t(frame)); it != d->frames.begin();) {
        --it;
        if (it->first < from) break;
        if (video::isKeyframe(d->stream.codec, it->second)) {
            from = it->first;
            break;
        }
    }
    // Frame numbers absent from the map are skipped; the stored frames up to the target are fed in
    // ascending order.
    for (auto it = d->frames.lower_bound(uint16_t(from)); it != d->frames.end() && it->first <= frame; ++it) {
        auto status = decoder_->decode(it->second);
        // Only the first failure is logged, and decoding goes on with the later frames.
        if (!status && !decodeErrorLogged_) {
            decodeErrorLogged_ = true;
            runtime().log("video " + std::to_string(d->stream.id) + " frame " + std::to_string(it->first) +
                          ": " + status.error().message +
                          " (the last good picture stays; further bad frames are not reported)");
        }
    }
    // Recorded even when some frames failed, so the same target is not decoded again.
    decodedFrame_ = frame;
}

const video::Picture* VideoObject::picture() const {
    // A cleared object shows nothing until a new picture is attached, because attaching resets
    // cleared_.
    if (cleared_) return nullptr;
    // An attached stream takes over, and the timeline decoder does not advance while one is
    // attached.
    if (attached_) return attached_->picture.empty() ? nullptr : &attached_->picture;
    decodeTo(ratio());
    if (!decoder_ || decoder_->picture().empty()) return nullptr;
    return &decoder_->picture();
}

uint64_t VideoObject::pictureSerial() const {
    // The serial comes from the attached source, else from the decoder, and is 0 when neither
    // exists.
    if (attached_) return attached_->serial;
    return decoder_ ? decoder_->serial() : 0;
}

} // namespace yx::player

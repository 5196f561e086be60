#pragma once
// Reads a movie's bytes as they arrive: the container, then the root tag stream, filling the
// character library and the root timeline. A frame becomes playable as soon as its ShowFrame
// is in. A bad tag is logged with its code and offset and skipped; the movie plays on.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/format/Container.h"
#include "engine/format/Tag.h"
#include "engine/format/TagReader.h"
#include "engine/player/Character.h"
#include "engine/player/Player.h"
#include "engine/player/Timeline.h"

namespace yx::player {

class Runtime;

class MovieLoader {
public:
    explicit MovieLoader(Runtime& rt);
    // A movie other than the first: its definitions go to `library`, and the player's own
    // SWF version stays as it is.
    MovieLoader(Runtime& rt, Library& library);
    ~MovieLoader();

    void feed(std::span<const uint8_t> bytes);
    void finish();

    LoadState state() const { return state_; }
    const std::string& error() const { return error_; }
    const StageInfo& stage() const { return stage_; }
    const format::SwfHeader& header() const { return decoder_.header(); }
    // Loading: where the movie came from, for the URLs of its ImportAssets (empty: the
    // player's URL).
    std::string baseUrl;
    TimelineDef* rootTimeline() { return root_.get(); }
    const TimelineDef* rootTimeline() const { return root_.get(); }
    size_t bytesReceived() const { return received_; }

    // The tags of a DefineSprite as a timeline (definitions inside sprites are ignored).
    static std::unique_ptr<TimelineDef> readSprite(const format::DefineSprite& sprite,
                                                   uint8_t version, Runtime& rt);

private:
    void afterFeed(const format::Status& status);
    void parseAvailable();
    void handle(format::Tag&& tag);
    void fail(std::string message);
    void importAssets(const format::ImportAssets& import);

    Runtime& rt_;
    Library& library_;
    bool primary_ = true;
    format::SwfDecoder decoder_;
    format::TagReader reader_;
    bool readerStarted_ = false;
    bool ended_ = false;
    bool fileAttributesSeen_ = false;
    LoadState state_ = LoadState::Empty;
    std::string error_;
    StageInfo stage_;
    std::unique_ptr<TimelineDef> root_;
    std::shared_ptr<const format::JpegTables> jpegTables_;
    size_t received_ = 0;
};

} // namespace yx::player

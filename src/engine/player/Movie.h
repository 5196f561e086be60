#pragma once
// A movie loaded into the player besides the first one (into a level or a clip, or read for
// its exported symbols): its own character library, SWF version, URL and root timeline.
// Display objects made from it keep it alive, so its definitions outlive any unload that
// happens while their code still runs. A loaded image is a movie of one frame showing it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/player/Character.h"
#include "engine/player/MovieLoader.h"

namespace yx::player {

class Runtime;

struct Movie {
    Movie(Runtime& rt, std::string url) : loader(rt, library), url(std::move(url)) {}

    Library library; // declared before the loader, which fills it
    MovieLoader loader;
    std::string url;
    // Name/value pairs given with the URL's query string (FlashVars): the root's variables.
    std::vector<std::pair<std::string, std::string>> parameters;
    // Images: the one-frame timeline showing the picture, and the version scripts inside
    // the clip run with (the loading movie's).
    std::unique_ptr<TimelineDef> imageTimeline;
    bool isImage = false;
    uint8_t imageVersion = 0;
    size_t byteCount = 0; // the file's size as loaded

    uint8_t version() const { return isImage ? imageVersion : uint8_t(loader.stage().version); }
    const TimelineDef* timeline() const { return isImage ? imageTimeline.get() : loader.rootTimeline(); }
    // As getBytesTotal reports it: a movie's declared (uncompressed) length, an image's size.
    size_t bytesTotal() const {
        return isImage || loader.state() == LoadState::Empty ? byteCount : loader.header().fileLength;
    }
};

} // namespace yx::player

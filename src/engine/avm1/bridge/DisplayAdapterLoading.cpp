// What scripts read of a clip's loaded movie: bytes, URL, whether it shows an image.

#include "engine/avm1/bridge/DisplayAdapter.h"
#include "engine/player/LoadService.h"
#include "engine/player/Movie.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm1::bridge {

namespace {

// The movie a clip shows as its own: a level root or a clip something was loaded into.
const player::Movie* ownMovie(const player::DisplayObject& obj) {
    const player::Movie* m = obj.movie();
    if (!m) return nullptr;
    const player::DisplayObject* p = obj.parent();
    return p && p->movie() == m ? nullptr : m;
}

} // namespace

double DisplayAdapter::bytesTotal() const {
    if (!obj_.asMovieClip()) return 0;
    if (const player::Movie* m = ownMovie(obj_)) return double(m->bytesTotal());
    if (!obj_.movie() && !obj_.parent()) return double(obj_.runtime().player().bytesTotal());
    // A sprite counts the bytes of its own tags.
    const player::SpriteDef* sprite = obj_.character() ? obj_.character()->as<player::SpriteDef>() : nullptr;
    return sprite ? double(sprite->byteLength) : 0;
}

double DisplayAdapter::bytesLoaded() const { return bytesTotal(); }

std::string DisplayAdapter::url() const {
    return obj_.runtime().player().loadService().urlOf(obj_);
}

bool DisplayAdapter::showsImage() const {
    const player::Movie* m = obj_.movie();
    return m && m->isImage;
}

} // namespace yx::avm1::bridge

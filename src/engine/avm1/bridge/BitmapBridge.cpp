// BitmapData's ties to the player: bitmaps attached to clips, exported bitmap symbols and
// drawing through the player's bitmap backend.
#include "engine/avm1/BitmapDraw.h"
#include "engine/avm1/bridge/DisplayAdapter.h"
#include "engine/avm1/bridge/PlayerHost.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"
#include "engine/player/ScriptBitmap.h"

namespace yx::avm1::bridge {

avm1::DisplayObject* DisplayAdapter::attachBitmap(std::shared_ptr<player::BitmapPixels> pixels,
                                                  int depth, bool snapping, bool smoothing) {
    auto* c = obj_.asMovieClip();
    if (!c || obj_.removed() || !pixels) return nullptr;
    auto bitmap = std::make_unique<player::ScriptBitmap>(obj_.runtime(), std::move(pixels),
                                                         snapping, smoothing);
    player::DisplayObject* placed =
        c->attachObject(std::move(bitmap), std::string(), depth + player::kScriptDepthBase);
    return placed ? &DisplayAdapter::of(*placed) : nullptr;
}

std::shared_ptr<player::BitmapPixels> PlayerHost::exportedBitmap(std::string_view name) {
    const player::Character* c = player_.library().byExportName(name);
    if (!c || c->kind != player::CharacterKind::Bitmap) return nullptr;
    auto px = std::make_shared<player::BitmapPixels>();
    if (!player_.backends().bitmaps().decode(*c, *px) || px->width <= 0 || px->height <= 0)
        return nullptr;
    return px;
}

void PlayerHost::drawIntoBitmap(player::BitmapPixels& target, const BitmapDrawRequest& request) {
    player::BitmapDrawSpec spec;
    if (request.sourceClip) {
        auto* adapter = dynamic_cast<DisplayAdapter*>(request.sourceClip);
        if (!adapter) return;
        spec.object = &adapter->object();
    }
    spec.bitmap = request.sourceBitmap;
    std::copy(request.matrix, request.matrix + 6, spec.matrix);
    std::copy(request.color, request.color + 8, spec.color);
    spec.hasClip = request.hasClip;
    std::copy(request.clip, request.clip + 4, spec.clip);
    spec.smoothing = request.smoothing;
    player_.backends().bitmaps().draw(spec, target);
}

} // namespace yx::avm1::bridge

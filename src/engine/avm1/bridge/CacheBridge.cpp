// scrollRect and opaqueBackground reaching the player's display objects.
#include <cmath>

#include "engine/avm1/bridge/DisplayAdapter.h"

namespace yx::avm1::bridge {

bool DisplayAdapter::scrollRect(double out[4]) const {
    const auto& r = obj_.scrollRect();
    if (!r) return false;
    out[0] = r->xMin / 20.0;
    out[1] = r->yMin / 20.0;
    out[2] = (r->xMax - r->xMin) / 20.0;
    out[3] = (r->yMax - r->yMin) / 20.0;
    return true;
}

void DisplayAdapter::setScrollRect(const double* rect) {
    if (!rect) {
        obj_.setScrollRect(std::nullopt);
        return;
    }
    // Whole twips, as every position the player keeps; a rectangle that is not a number
    // anywhere shows nothing rather than everything.
    auto twips = [](double px) { return std::isfinite(px) ? std::round(px * 20) : 0.0; };
    player::Bounds b;
    b.xMin = twips(rect[0]);
    b.yMin = twips(rect[1]);
    b.xMax = b.xMin + twips(rect[2]);
    b.yMax = b.yMin + twips(rect[3]);
    b.valid = true;
    obj_.setScrollRect(b);
}

std::optional<uint32_t> DisplayAdapter::opaqueBackground() const {
    const auto& c = obj_.opaqueBackground();
    if (!c) return std::nullopt;
    return uint32_t(c->r) << 16 | uint32_t(c->g) << 8 | c->b;
}

void DisplayAdapter::setOpaqueBackground(std::optional<uint32_t> rgb) {
    if (!rgb) {
        obj_.setOpaqueBackground(std::nullopt);
        return;
    }
    obj_.setOpaqueBackground(
        format::RGBA{uint8_t(*rgb >> 16), uint8_t(*rgb >> 8), uint8_t(*rgb), 255});
}

} // namespace yx::avm1::bridge

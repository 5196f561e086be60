#include "engine/avm1/Goto.h"

#include "engine/avm1/Convert.h"
#include "engine/avm1/Vm.h"

#include <cmath>

namespace yx::avm1 {

bool gotoFrameNumber(DisplayObject& d, int64_t frame, int bias, bool play) {
    // The player counts frames from 0 in a 32-bit integer: 1-based numbers that wrap
    // below zero there (0, negatives, -2^31 + 1 ...) go nowhere, -2^31 wraps to the top.
    const int32_t zeroBased = static_cast<int32_t>(static_cast<uint32_t>(frame + bias - 1));
    if (zeroBased < 0) return false;
    d.gotoFrame(static_cast<int>(std::min<int64_t>(zeroBased + int64_t(1), 1 << 30)), play);
    return true;
}

bool gotoFrameText(Vm& vm, DisplayObject& d, std::string_view text, int bias, bool play) {
    double n = stringToNumber(text, vm.version());
    if (!text.empty() && !std::isnan(n)) {
        if (std::isinf(n)) return false;
        return gotoFrameNumber(d, doubleToInt32(n), bias, play);
    }
    int frame = d.frameForLabel(text);
    if (frame < 1) return false;
    return gotoFrameNumber(d, frame, bias, play);
}

bool gotoFrameValue(Vm& vm, DisplayObject& d, const Value& frame, int bias, bool play) {
    if (frame.isNumber()) {
        double n = frame.asNumber();
        if (!std::isfinite(n)) return false;
        return gotoFrameNumber(d, doubleToInt32(n), bias, play);
    }
    return gotoFrameText(vm, d, vm.toString(frame), bias, play);
}

} // namespace yx::avm1

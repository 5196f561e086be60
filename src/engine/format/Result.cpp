/*
 * Formats an Error for display and looks the tag's name up through tagName().
 */
#include "engine/format/Result.h"

#include "engine/format/Tags.h"

namespace yx::format {

std::string Error::describe() const {
    std::string s = message;
    if (tagCode >= 0) {
        auto name = tagName(uint16_t(tagCode));
        s += " (tag ";
        // A code tagName() has no name for reads, for example, "(tag unknown/999 at offset 12)".
        s += name.empty() ? std::string("unknown") : std::string(name);
        s += "/" + std::to_string(tagCode) + " at offset " + std::to_string(offset) + ")";
    } else {
        s += " (at offset " + std::to_string(offset) + ")";
    }
    return s;
}

} // namespace yx::format

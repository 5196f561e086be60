#include "engine/format/Container.h"
#include "engine/format/Tag.h"
#include "engine/format/TagReader.h"
#include "engine/player/ScriptEngine.h"
#include "support/Headless.h"

#ifdef YX_HAS_AVM1_BRIDGE
#include "engine/avm1/bridge/Avm1Engine.h"
#endif
#ifdef YX_HAS_AVM2_BRIDGE
#include "engine/avm2/bridge/Avm2Engine.h"
#endif

namespace yxswf {

bool isActionScript3(std::span<const uint8_t> file) {
    auto swf = yx::format::decodeSwf(file);
    if (!swf) return false;
    const auto& data = swf->data;
    size_t start = swf->header.tagsOffset;
    if (start > data.size()) return false;
    yx::format::TagReader reader(std::span<const uint8_t>(data.data() + start, data.size() - start), start);
    // FileAttributes comes first when present; DoABC without it still means ActionScript 3.
    for (int i = 0; i < 64; ++i) {
        auto step = reader.next();
        if (step.kind != yx::format::TagStep::Tag) return false;
        if (step.tag.code == 69) {
            auto parsed = yx::format::parseTag(step.tag, swf->header.version);
            if (!parsed) return false;
            if (auto* fa = std::get_if<yx::format::FileAttributes>(&parsed->value)) return fa->actionScript3;
        }
        if (step.tag.code == 72 || step.tag.code == 82) return true;
    }
    return false;
}

// The ActionScript engine when this build has it; without it movies play their timelines
// without scripts.
std::unique_ptr<yx::player::ScriptEngine> makeScriptEngine(yx::player::Player& player, bool actionScript3) {
#ifdef YX_HAS_AVM2_BRIDGE
    if (actionScript3) return yx::avm2::bridge::makeAvm2Engine(player);
#endif
#ifdef YX_HAS_AVM1_BRIDGE
    if (!actionScript3) return yx::avm1::bridge::makeAvm1Engine(player);
#endif
    (void)player;
    return nullptr;
}

} // namespace yxswf

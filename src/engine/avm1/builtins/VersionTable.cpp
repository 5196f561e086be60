// Which built-in members a movie sees, by its SWF version, in one table. The player defines
// every member for every movie and marks the members added after Flash 5 with the first SWF
// version that may see them; an older movie finds them undefined through every door at once
// (get, typeof, for..in, hasOwnProperty, ASSetPropFlags), while a newer movie sharing the
// same objects sees them. Classes themselves stay visible (a SWF 5 movie sees TextSnapshot);
// only the members listed here, and the packages installed with their own mark, are hidden.
#include "engine/avm1/VersionTable.h"

#include "engine/avm1/Builtins.h"

namespace yx::avm1 {

namespace {

constexpr uint32_t kVersionBits =
    Attr::OnlySwf6 | Attr::IgnoreSwf6 | Attr::OnlySwf7 | Attr::OnlySwf8 | Attr::OnlySwf9 | Attr::OnlySwf10;

// The listener methods AsBroadcaster gives an object; the broadcaster itself came with Flash 6.
constexpr const char* kListeners = "addListener,removeListener,broadcastMessage,_listeners";

} // namespace

const std::vector<VersionRule>& versionRules() {
    static const std::vector<VersionRule> rules = {
        // Object and Function
        {"Object.prototype", "addProperty,watch,unwatch,hasOwnProperty,isPropertyEnumerable,isPrototypeOf", 6},
        {"Object", "registerClass", 6},
        {"Function.prototype", "call,apply", 6},
        // Broadcasters of the player's own events
        {"Key", kListeners, 6},
        {"Mouse", kListeners, 6},
        {"Selection", kListeners, 6},
        {"Stage", kListeners, 6},
        // MovieClip: Flash 6 added depth queries, masks, drawing and made clips/fields from script;
        // Flash 7 depth helpers; Flash 8 bitmaps, filters and display options.
        {"MovieClip.prototype", "getDepth,setMask,createEmptyMovieClip,createTextField,attachAudio", 6},
        {"MovieClip.prototype", "beginFill,beginGradientFill,moveTo,lineTo,curveTo,lineStyle,endFill,clear", 6},
        {"MovieClip.prototype", "getNextHighestDepth,getInstanceAtDepth", 7},
        {"MovieClip.prototype", "attachBitmap,getRect,beginBitmapFill,lineGradientStyle", 8},
        {"MovieClip.prototype", "blendMode,cacheAsBitmap,filters,opaqueBackground,scrollRect,transform", 8},
        {"Button.prototype", "getDepth", 6},
        {"Button.prototype", "blendMode,cacheAsBitmap,filters", 8},
        // Sound: streaming from files and positions came with Flash 6
        {"Sound.prototype", "getDuration,setDuration,getPosition,setPosition,loadSound,getBytesLoaded,getBytesTotal",
         6},
        {"Sound.prototype", "duration,position", 6},
        // Player services by the version that brought them
        {"TextField", "getFontList", 6},
        {"Camera", "get,names", 6},
        {"Microphone", "get,names", 6},
        {"System", "exactSettings", 7},
        {"PrintJob.prototype", "start,addPage,send", 7},
        {"Key", "isAccessible", 8},
        {"System.IME", "getEnabled,setEnabled,getConversionMode,setConversionMode,setCompositionString,doConversion", 8},
        {"System.IME", "ALPHANUMERIC_FULL,ALPHANUMERIC_HALF,CHINESE,JAPANESE_HIRAGANA,JAPANESE_KATAKANA_FULL", 8},
        {"System.IME", "JAPANESE_KATAKANA_HALF,KOREAN,UNKNOWN", 8},
        // Timers that run once came with Flash 8
        {"_global", "setTimeout,clearTimeout", 8},
    };
    return rules;
}

Object* resolveOwner(Vm& vm, std::string_view path) {
    Object* cur = vm.global;
    if (path == "_global") return cur;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t dot = path.find('.', start);
        if (dot == std::string_view::npos) dot = path.size();
        Property* p = cur->findOwn(path.substr(start, dot - start), true);
        cur = p ? p->value.asObject() : nullptr;
        start = dot + 1;
    }
    return cur;
}

uint32_t versionMark(int since) {
    switch (since) {
    case 6:
        return Attr::OnlySwf6;
    case 7:
        return Attr::OnlySwf7;
    case 8:
        return Attr::OnlySwf8;
    case 9:
        return Attr::OnlySwf9;
    case 10:
        return Attr::OnlySwf10;
    default:
        return 0;
    }
}

std::vector<std::string> applyVersionTable(Vm& vm) {
    std::vector<std::string> missing;
    for (const VersionRule& rule : versionRules()) {
        Object* owner = resolveOwner(vm, rule.owner);
        std::string_view names = rule.names;
        size_t start = 0;
        while (start <= names.size()) {
            size_t comma = names.find(',', start);
            if (comma == std::string_view::npos) comma = names.size();
            std::string_view name = names.substr(start, comma - start);
            Property* p = owner ? owner->findOwn(name, true) : nullptr;
            if (p)
                p->attrs = (p->attrs & ~kVersionBits) | versionMark(rule.since);
            else
                missing.push_back(std::string(rule.owner) + "." + std::string(name));
            start = comma + 1;
        }
    }
    return missing;
}

} // namespace yx::avm1

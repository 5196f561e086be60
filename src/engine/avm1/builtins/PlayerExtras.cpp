// Members of the player's objects that a desktop player without capture devices, printer
// dialog or IME still has to answer: they exist, so scripts that test for
// them find them, and they report "not available" as the player does on such a system.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <cmath>
#include <cstdio>

namespace yx::avm1 {

namespace {

Value noop(NativeCall&) { return Value(); }
Value falseFn(NativeCall&) { return false; }
Value nullFn(NativeCall&) { return Value::null(); }

Object* member(Vm& vm, Object* o, const char* name) {
    if (!o) return nullptr;
    Property* p = o->findOwn(name, true);
    return p ? p->value.asObject() : nullptr;
}

Object* prototypeOf(Vm& vm, Object* ctor) { return member(vm, ctor, "prototype"); }

// capabilities.serverString: each capability under its short code, URL-encoded as the
// player sends it to servers ("A=t&SA=t...").
Value serverString(NativeCall& c) {
    Vm& vm = c.vm;
    Object* caps = member(vm, member(vm, vm.global, "System"), "capabilities");
    if (!caps) return std::string();
    const struct {
        const char* code;
        const char* name;
    } codes[] = {{"A", "hasAudio"},          {"SA", "hasStreamingAudio"}, {"SV", "hasStreamingVideo"},
                 {"EV", "hasEmbeddedVideo"}, {"MP3", "hasMP3"},           {"AE", "hasAudioEncoder"},
                 {"VE", "hasVideoEncoder"},  {"ACC", "hasAccessibility"}, {"PR", "hasPrinting"},
                 {"SP", "hasScreenPlayback"}, {"SB", "hasScreenBroadcast"}, {"DEB", "isDebugger"},
                 {"V", "version"},           {"M", "manufacturer"},      {"R", nullptr},
                 {"DP", "screenDPI"},        {"COL", "screenColor"},     {"AR", "pixelAspectRatio"},
                 {"OS", "os"},               {"L", "language"},          {"IME", "hasIME"},
                 {"PT", "playerType"},       {"AVD", "avHardwareDisable"}, {"LFD", "localFileReadDisable"}};
    Value escape = vm.get(vm.global, "escape");
    auto encode = [&](const Value& v) {
        std::string s = v.isBool() ? (v.asBool() ? "t" : "f") : vm.toString(v);
        Value a[1] = {Value(s)};
        return vm.toString(vm.call(escape, Value(), Args(a, 1)));
    };
    std::string out;
    for (auto& entry : codes) {
        std::string value;
        if (entry.name) {
            value = encode(vm.get(caps, entry.name));
        } else {
            value = vm.toString(vm.get(caps, "screenResolutionX")) + "x" +
                    vm.toString(vm.get(caps, "screenResolutionY"));
        }
        if (!out.empty()) out += "&";
        out += std::string(entry.code) + "=" + value;
    }
    return out;
}

Value emptyArray(NativeCall& c) { return c.vm.newArray(); }

// The device fonts every player offers, by their generic names.
Value fontList(NativeCall& c) {
    Value names[] = {Value("_sans"), Value("_serif"), Value("_typewriter")};
    return c.vm.newArray(names);
}

} // namespace

void installPlayerExtras(Vm& vm) {
    Object* g = vm.global;
    const uint32_t h = Attr::DontEnum;
    Object* system = member(vm, g, "System");

    if (Object* caps = member(vm, system, "capabilities")) {
        const struct {
            const char* name;
            bool value;
        } flags[] = {{"hasAudioEncoder", true},    {"hasEmbeddedVideo", true},  {"hasIME", false},
                     {"hasPrinting", true},        {"hasScreenBroadcast", false},
                     {"hasScreenPlayback", true},  {"hasStreamingAudio", true},
                     {"hasStreamingVideo", true},  {"hasVideoEncoder", true}};
        for (auto& f : flags) {
            Value v = vm.host().capability(f.name);
            if (!caps->findOwn(f.name, true)) caps->defineOwn(f.name, v.isUndefined() ? Value(f.value) : v, h);
        }
        defineAccessor(vm, caps, "serverString", serverString, nullptr, h);
    }
    if (system) {
        // Exact domain matching for local data: the player's answer for a desktop movie.
        if (!system->findOwn("exactSettings", true)) system->defineOwn("exactSettings", true, h);
    }
    if (Object* ime = member(vm, system, "IME")) {
        const char* modes[][2] = {{"ALPHANUMERIC_FULL", "ALPHANUMERIC_FULL"},
                                  {"ALPHANUMERIC_HALF", "ALPHANUMERIC_HALF"},
                                  {"CHINESE", "CHINESE"},
                                  {"JAPANESE_HIRAGANA", "JAPANESE_HIRAGANA"},
                                  {"JAPANESE_KATAKANA_FULL", "JAPANESE_KATAKANA_FULL"},
                                  {"JAPANESE_KATAKANA_HALF", "JAPANESE_KATAKANA_HALF"},
                                  {"KOREAN", "KOREAN"},
                                  {"UNKNOWN", "UNKNOWN"}};
        for (auto& m : modes) ime->defineOwn(m[0], Value(m[1]), Attr::Hidden | Attr::ReadOnly);
        // No input method is attached to this player's text input.
        vm.defineMethod(ime, "getEnabled", falseFn, 0, h);
        vm.defineMethod(ime, "setEnabled", falseFn, 0, h);
        vm.defineMethod(ime, "getConversionMode", [](NativeCall&) { return Value("UNKNOWN"); }, 0, h);
        vm.defineMethod(ime, "setConversionMode", falseFn, 0, h);
        vm.defineMethod(ime, "setCompositionString", falseFn, 0, h);
        vm.defineMethod(ime, "doConversion", falseFn, 0, h);
    }
    if (Object* key = member(vm, g, "Key")) vm.defineMethod(key, "isAccessible", falseFn, 0, h);
    if (Object* textField = member(vm, g, "TextField")) vm.defineMethod(textField, "getFontList", fontList, 0, h);

    // No capture devices: get() finds none and the name lists are empty.
    for (const char* device : {"Camera", "Microphone"}) {
        Object* ctor = member(vm, g, device);
        if (!ctor) continue;
        vm.defineMethod(ctor, "get", nullFn, 0, h);
        defineAccessor(vm, ctor, "names", emptyArray, nullptr, h);
    }
    // Printing asks the user first; with no dialog to answer, start() reports a refusal.
    if (Object* p = prototypeOf(vm, member(vm, g, "PrintJob"))) {
        vm.defineMethod(p, "start", falseFn, 0, h);
        vm.defineMethod(p, "addPage", falseFn, 0, h);
        vm.defineMethod(p, "send", noop, 0, h);
    }
    // Socket connections are refused: networking from inside movies is off.
    if (Object* p = prototypeOf(vm, member(vm, g, "XMLSocket"))) {
        vm.defineMethod(p, "connect", falseFn, 0, h);
        vm.defineMethod(p, "send", noop, 0, h);
        vm.defineMethod(p, "close", noop, 0, h);
    }
}

} // namespace yx::avm1

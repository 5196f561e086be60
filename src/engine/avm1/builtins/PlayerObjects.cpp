// The player's global objects and classes whose behaviour belongs to the host:
// Key, Mouse, Selection, Stage, System and the class names scripts test for
// (Sound, Color, LoadVars ...). State that only the player knows comes through Host.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <cmath>

namespace yx::avm1 {

namespace {

Value noop(NativeCall&) { return Value(); }
Value falseFn(NativeCall&) { return false; }
Value trueFn(NativeCall&) { return true; }
Value nullFn(NativeCall&) { return Value::null(); }

// ---- Key ----
Value keyIsDown(NativeCall& c) { return c.vm.host().keyDown(c.vm.toInteger(c.args[0])); }
Value keyGetCode(NativeCall& c) { return static_cast<double>(c.vm.host().lastKeyCode()); }
Value keyGetAscii(NativeCall& c) { return static_cast<double>(c.vm.host().lastKeyAscii()); }

// ---- Stage ----
enum StageProp { Width, Height, Align, ScaleMode, DisplayState, ShowMenu };

Value stageGet(NativeCall& c) {
    Vm& vm = c.vm;
    Object* st = c.thisObject();
    switch (static_cast<Function*>(c.callee)->magic) {
    case Width:
    case Height: {
        // A movie that does not scale sees the size of the area it is shown in.
        double w, h;
        if (st && vm.toString(vm.get(st, "__scaleMode")) == "noScale" && vm.host().viewSize(w, h))
            return static_cast<Function*>(c.callee)->magic == Width ? w : h;
        return static_cast<Function*>(c.callee)->magic == Width ? vm.host().stageWidth()
                                                                 : vm.host().stageHeight();
    }
    case Align:
        return st ? vm.get(st, "__align") : Value();
    case ScaleMode:
        return st ? vm.get(st, "__scaleMode") : Value();
    case DisplayState:
        return st ? vm.get(st, "__displayState") : Value();
    case ShowMenu:
        return st ? vm.get(st, "__showMenu") : Value();
    }
    return Value();
}

Value stageSet(NativeCall& c) {
    Vm& vm = c.vm;
    Object* st = c.thisObject();
    if (!st) return Value();
    switch (static_cast<Function*>(c.callee)->magic) {
    case Align: {
        // Kept as the vertical then horizontal letters the player understands.
        std::string s = vm.toString(c.args[0]);
        std::string out;
        auto has = [&](char ch) {
            for (char x : s)
                if (x == ch || x == ch + 32) return true;
            return false;
        };
        if (has('L')) out += 'L';
        if (has('T')) out += 'T';
        if (has('R')) out += 'R';
        if (has('B')) out += 'B';
        vm.put(st, "__align", out);
        break;
    }
    case ScaleMode: {
        // Unknown modes fall back to showAll.
        std::string s = vm.toString(c.args[0]);
        std::string mode = "showAll";
        for (const char* m : {"showAll", "noBorder", "exactFit", "noScale"})
            if (equalsFolded(s, m)) mode = m;
        const std::string before = vm.toString(vm.get(st, "__scaleMode"));
        vm.put(st, "__scaleMode", mode);
        // Leaving or entering noScale changes the size scripts see when the view differs.
        double w, h;
        if ((before == "noScale") != (mode == "noScale") && vm.host().viewSize(w, h) &&
            (w != vm.host().stageWidth() || h != vm.host().stageHeight())) {
            Value argv[1] = {Value("onResize")};
            vm.callMethod(st, "broadcastMessage", Args(argv, 1));
        }
        break;
    }
    case DisplayState: {
        std::string s = vm.toString(c.args[0]);
        std::string now = vm.toString(vm.get(st, "__displayState"));
        std::string next;
        if (equalsFolded(s, "fullScreen")) next = "fullScreen";
        if (equalsFolded(s, "normal")) next = "normal";
        if (next.empty() || next == now) break;
        vm.put(st, "__displayState", next);
        Value argv[2] = {Value("onFullScreen"), Value(next == "fullScreen")};
        vm.callMethod(st, "broadcastMessage", Args(argv, 2));
        break;
    }
    case ShowMenu:
        vm.put(st, "__showMenu", vm.toBool(c.args[0]));
        break;
    }
    return Value();
}

// ---- System.capabilities ----
template <int Axis> Value screenResolution(NativeCall& c) {
    Value v = c.vm.host().capability(Axis == 0 ? "screenResolutionX" : "screenResolutionY");
    return v.isUndefined() ? Value(Axis == 0 ? 1024.0 : 768.0) : v;
}

// ---- LoadVars ----
std::string urlEscape(Vm& vm, const std::string& s) {
    Value argv[1] = {Value(s)};
    return vm.toString(vm.call(vm.get(vm.global, "escape"), Value(), Args(argv, 1)));
}

Value loadVarsToString(NativeCall& c) {
    Vm& vm = c.vm;
    Object* o = c.thisObject();
    if (!o) return Value();
    std::string out;
    for (auto& name : vm.enumerate(o)) {
        if (!out.empty()) out += "&";
        out += urlEscape(vm, name) + "=" + urlEscape(vm, vm.toString(vm.get(o, name)));
    }
    return out;
}

Value loadVarsDecode(NativeCall& c) {
    Vm& vm = c.vm;
    Object* o = c.thisObject();
    if (!o) return Value();
    std::string s = vm.toString(c.args[0]);
    Value unescape = vm.get(vm.global, "unescape");
    size_t start = 0;
    while (start < s.size()) {
        size_t amp = s.find('&', start);
        if (amp == std::string::npos) amp = s.size();
        std::string pair = s.substr(start, amp - start);
        size_t eq = pair.find('=');
        Value k[1] = {Value(pair.substr(0, eq))};
        Value v[1] = {Value(eq == std::string::npos ? std::string() : pair.substr(eq + 1))};
        std::string key = vm.toString(vm.call(unescape, Value(), Args(k, 1)));
        if (!key.empty()) vm.put(o, key, vm.call(unescape, Value(), Args(v, 1)));
        start = amp + 1;
    }
    return Value();
}

// A class whose instances need nothing native yet.
Function* plainClass(Vm& vm, Object* holder, const char* name, uint32_t attrs = Attr::DontEnum) {
    return vm.defineClass(holder, name, noop, nullptr, attrs);
}

} // namespace

void installPlayerObjects(Vm& vm) {
    Object* g = vm.global;
    const uint32_t h = Attr::DontEnum;

    Object* key = vm.newObject();
    g->defineOwn("Key", key, h);
    const struct {
        const char* name;
        int code;
    } keys[] = {{"ALT", 18},    {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
                {"DOWN", 40},   {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},
                {"INSERT", 45}, {"LEFT", 37},     {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},
                {"SHIFT", 16},  {"SPACE", 32},    {"TAB", 9},       {"UP", 38}};
    for (auto& k : keys) key->defineOwn(k.name, static_cast<double>(k.code), Attr::Hidden | Attr::ReadOnly);
    vm.defineMethod(key, "isDown", keyIsDown, 0, h);
    vm.defineMethod(key, "isToggled", falseFn, 0, h);
    vm.defineMethod(key, "getCode", keyGetCode, 0, h);
    vm.defineMethod(key, "getAscii", keyGetAscii, 0, h);
    makeBroadcaster(vm, key);

    Object* mouse = vm.newObject();
    g->defineOwn("Mouse", mouse, h);
    vm.defineMethod(mouse, "show", trueFn, 0, h);
    vm.defineMethod(mouse, "hide", falseFn, 0, h);
    makeBroadcaster(vm, mouse);

    Object* selection = vm.newObject();
    g->defineOwn("Selection", selection, h);
    vm.defineMethod(selection, "getFocus", nullFn, 0, h);
    vm.defineMethod(selection, "setFocus", falseFn, 0, h);
    vm.defineMethod(selection, "setSelection", noop, 0, h);
    for (const char* n : {"getBeginIndex", "getEndIndex", "getCaretIndex"})
        vm.defineMethod(selection, n, [](NativeCall&) { return Value(-1.0); }, 0, h);
    makeBroadcaster(vm, selection);

    Object* stage = vm.newObject();
    g->defineOwn("Stage", stage, h);
    const struct {
        const char* name;
        int prop;
        bool settable;
    } stageProps[] = {{"width", Width, false},       {"height", Height, false},
                      {"align", Align, true},        {"scaleMode", ScaleMode, true},
                      {"displayState", DisplayState, true}, {"showMenu", ShowMenu, true}};
    for (auto& p : stageProps) {
        Property& prop = stage->defineOwn(p.name, Value(), h);
        prop.getter = vm.newNative(stageGet, p.prop);
        prop.setter = vm.newNative(p.settable ? stageSet : noop, p.prop);
    }
    stage->defineOwn("__align", "", Attr::Hidden);
    stage->defineOwn("__scaleMode", "showAll", Attr::Hidden);
    stage->defineOwn("__displayState", "normal", Attr::Hidden);
    stage->defineOwn("__showMenu", true, Attr::Hidden);
    makeBroadcaster(vm, stage);

    Object* system = vm.newObject();
    g->defineOwn("System", system, h);
    Object* caps = vm.newObject();
    system->defineOwn("capabilities", caps, h);
    Object* security = vm.newObject();
    system->defineOwn("security", security, h);
    vm.defineMethod(security, "allowDomain", trueFn, 0, h);
    vm.defineMethod(security, "allowInsecureDomain", trueFn, 0, h);
    vm.defineMethod(security, "loadPolicyFile", noop, 0, h);
    security->defineOwn("sandboxType", "localWithFile", h);
    Object* ime = vm.newObject();
    system->defineOwn("IME", ime, h);
    makeBroadcaster(vm, ime);
    system->defineOwn("useCodepage", false, h);
    vm.defineMethod(system, "setClipboard", noop, 0, h);
    vm.defineMethod(system, "showSettings", noop, 0, h);
    const struct {
        const char* name;
        Value value;
    } capsList[] = {{"version", Value("LNX 10,0,0,0")}, {"os", Value("Linux")},
                    {"manufacturer", Value("Adobe Linux")}, {"playerType", Value("StandAlone")},
                    {"language", Value("en")},          {"screenDPI", Value(72.0)},
                    {"pixelAspectRatio", Value(1.0)},    {"screenColor", Value("color")},
                    {"hasAudio", Value(true)},           {"hasMP3", Value(true)},
                    {"isDebugger", Value(true)},         {"hasAccessibility", Value(false)},
                    {"avHardwareDisable", Value(true)},  {"localFileReadDisable", Value(false)}};
    for (auto& cap : capsList) {
        Value v = vm.host().capability(cap.name);
        caps->defineOwn(cap.name, v.isUndefined() ? cap.value : v, h);
    }
    // $version, the Flash 4 way to ask, and getVersion() answer what capabilities.version does.
    Property* version = caps->findOwn("version", true);
    g->defineOwn("$version", version ? version->value : Value(), Attr::Hidden);
    vm.defineMethod(g, "getVersion", [](NativeCall& c) {
        Property* v = c.vm.global->findOwn("$version", true);
        return v ? v->value : Value();
    }, 0, h);
    // The screen size is asked for when read: the window may move to another screen.
    defineAccessor(vm, caps, "screenResolutionX", screenResolution<0>, nullptr, h);
    defineAccessor(vm, caps, "screenResolutionY", screenResolution<1>, nullptr, h);

    Object* access = vm.newObject();
    g->defineOwn("Accessibility", access, h);
    vm.defineMethod(access, "isActive", falseFn, 0, h);
    vm.defineMethod(access, "updateProperties", noop, 0, h);

    Function* loadVars = plainClass(vm, g, "LoadVars");
    Object* lvp = vm.get(loadVars, "prototype").asObject();
    vm.defineMethod(lvp, "toString", loadVarsToString, 0, h);
    vm.defineMethod(lvp, "decode", loadVarsDecode, 0, h);
    for (const char* n : {"load", "send", "sendAndLoad"}) vm.defineMethod(lvp, n, falseFn, 0, h);
    vm.defineMethod(lvp, "addRequestHeader", noop, 0, h);
    lvp->defineOwn("contentType", "application/x-www-form-urlencoded", h);

    // A MovieClipLoader broadcasts its events, to itself first.
    vm.defineClass(g, "MovieClipLoader", [](NativeCall& c) {
        if (Object* o = c.thisObject(); o && c.construct) {
            makeBroadcaster(c.vm, o);
            Value self = o;
            c.vm.callMethod(o, "addListener", Args(&self, 1));
        }
        return Value();
    }, nullptr, h);
    for (const char* name : {"Camera", "Color", "Microphone",
                             "PrintJob", "TextFormat", "TextSnapshot",
                             "Video", "XMLSocket"})
        if (!g->findOwn(name, true)) plainClass(vm, g, name); // keep classes built elsewhere
    Object* textField = vm.get(g, "TextField").asObject();
    if (textField) plainClass(vm, textField, "StyleSheet", Attr::DontEnum | Attr::OnlySwf7);
}

} // namespace yx::avm1

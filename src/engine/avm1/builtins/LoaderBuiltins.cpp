// Loading from scripts: MovieClip.loadMovie/unloadMovie/loadVariables and the byte counts,
// MovieClipLoader, and the loading half of LoadVars and XML. The player serves every load
// on a later frame; these only ask and, when the answer comes, call the script's handlers.

#include <cmath>

#include "engine/avm1/Builtins.h"
#include "engine/avm1/Host.h"

namespace yx::avm1 {

namespace {

const uint32_t kHidden = Attr::DontEnum;

Object* prototypeOf(Vm& vm, const char* className) {
    Object* cls = vm.get(vm.global, className).asObject();
    return cls ? vm.get(cls, "prototype").asObject() : nullptr;
}

DisplayObject* selfClip(NativeCall& c) {
    DisplayObject* d = c.vm.displayOf(c.thisObject());
    return d && d->kind() == DisplayKind::MovieClip ? d : nullptr;
}

// "GET"/"POST" (any case) as a getURL method number; anything else sends nothing.
int methodOf(Vm& vm, const Value& v) {
    if (v.isUndefined()) return 0;
    std::string m = vm.toString(v);
    for (char& ch : m) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return m == "GET" ? 1 : m == "POST" ? 2 : 0;
}

std::string escaped(Vm& vm, const std::string& s) {
    Value a[1] = {Value(s)};
    return vm.toString(vm.call(vm.get(vm.global, "escape"), Value(), Args(a, 1)));
}

// The object's enumerable variables as name=value&..., functions left out.
std::string formEncode(Vm& vm, Object* o) {
    std::string out;
    if (!o) return out;
    for (const std::string& name : vm.enumerate(o)) {
        Value v = vm.get(o, name);
        if (v.isObject() && v.asObject()->kind() == ObjectKind::Function) continue;
        if (!out.empty()) out += '&';
        out += escaped(vm, name) + "=" + escaped(vm, vm.toString(v));
    }
    return out;
}

// A request URL with the variables of `o` for GET, or the POST body.
void withVariables(Vm& vm, Object* o, int method, std::string& url, std::string& post) {
    if (method == 0) return;
    std::string vars = formEncode(vm, o);
    if (method == 1) {
        if (!vars.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + vars;
    } else {
        post = std::move(vars);
    }
}

// ---- MovieClip ----

Value clipLoadMovie(NativeCall& c) {
    DisplayObject* d = selfClip(c);
    if (!d || c.args.empty()) return Value();
    std::string url = c.vm.toString(c.args[0]);
    int method = methodOf(c.vm, c.args[1]);
    std::string post;
    withVariables(c.vm, c.thisObject(), method, url, post);
    if (url.empty()) c.vm.host().unloadMovie(d, -1);
    else c.vm.host().loadMovie(url, d, -1, method, std::move(post), {});
    return Value();
}

// clip.getURL(url, window, method): the clip's variables go along when a method is given.
Value clipGetUrl(NativeCall& c) {
    if (!selfClip(c) || c.args.empty()) return Value();
    std::string url = c.vm.toString(c.args[0]);
    std::string window = c.args.size() > 1 && !c.args[1].isUndefined() ? c.vm.toString(c.args[1]) : "";
    int method = methodOf(c.vm, c.args[2]);
    std::string post;
    withVariables(c.vm, c.thisObject(), method, url, post);
    if (url.size() >= 10 && equalsFolded(std::string_view(url).substr(0, 10), "fscommand:")) {
        c.vm.host().fsCommand(url.substr(10), window);
        return Value();
    }
    c.vm.host().getUrl(url, window, method, false, false);
    return Value();
}

Value clipUnloadMovie(NativeCall& c) {
    if (DisplayObject* d = selfClip(c)) c.vm.host().unloadMovie(d, -1);
    return Value();
}

Value clipLoadVariables(NativeCall& c) {
    DisplayObject* d = selfClip(c);
    if (!d || c.args.empty()) return Value();
    std::string url = c.vm.toString(c.args[0]);
    int method = methodOf(c.vm, c.args[1]);
    std::string post;
    withVariables(c.vm, c.thisObject(), method, url, post);
    Vm* vm = &c.vm;
    Object* self = c.thisObject();
    vm->addRoot(self);
    bool asked = vm->host().loadData(url, d, method, std::move(post),
                                     [vm, self](bool ok, const std::string& text) {
        vm->removeRoot(self);
        Object* live = vm->liveClip(self);
        if (!ok || !vm->displayOf(live)) return;
        Object* lv = prototypeOf(*vm, "LoadVars");
        Value decode = lv ? vm->get(lv, "decode") : Value();
        Value a[1] = {Value(text)};
        vm->call(decode, Value(live), Args(a, 1));
        vm->callHandler(live, "onData");
    });
    if (!asked) vm->removeRoot(self);
    return Value();
}

Value clipBytesLoaded(NativeCall& c) {
    DisplayObject* d = selfClip(c);
    return d ? Value(d->bytesLoaded()) : Value();
}

Value clipBytesTotal(NativeCall& c) {
    DisplayObject* d = selfClip(c);
    return d ? Value(d->bytesTotal()) : Value();
}

Value clipSwfVersion(NativeCall& c) {
    DisplayObject* d = selfClip(c);
    if (!d) return Value();
    return d->showsImage() ? -1.0 : double(d->swfVersion());
}

// ---- MovieClipLoader ----

void broadcast(Vm& vm, Object* loader, const char* event, std::vector<Value> args) {
    std::vector<Value> all;
    all.reserve(args.size() + 1);
    all.emplace_back(std::string(event));
    for (auto& a : args) all.push_back(a);
    vm.callMethod(Value(loader), "broadcastMessage", Args(all.data(), all.size()));
}

// The clip or level a loader call names; false when there is none.
bool loaderTarget(Vm& vm, const Value& v, DisplayObject*& clip, int& level) {
    clip = nullptr;
    level = -1;
    if (v.isNumber()) {
        double n = v.asNumber();
        if (!std::isfinite(n) || n < 0) return false;
        level = int(std::floor(n));
        return true;
    }
    if (v.isString()) {
        Object* o = vm.resolveTarget(v.asString());
        clip = o ? vm.displayOf(o) : nullptr;
        if (!clip) {
            // A level that holds nothing yet is still a place to load into.
            const std::string& s = v.asString();
            if (s.size() > 6 && (s.compare(0, 6, "_level") == 0 || s.compare(0, 6, "_LEVEL") == 0)) {
                level = std::atoi(s.c_str() + 6);
                return level >= 0;
            }
        }
        return clip && clip->kind() == DisplayKind::MovieClip;
    }
    // A reference to content that a load replaced finds the clip now at its path.
    Object* o = v.asObject() ? vm.liveClip(v.asObject()) : nullptr;
    clip = o ? vm.displayOf(o) : nullptr;
    return clip && clip->kind() == DisplayKind::MovieClip;
}

Value mclLoadClip(NativeCall& c) {
    Vm& vm = c.vm;
    Object* self = c.thisObject();
    if (!self || c.args.size() < 2) return Value();
    if (!c.args[0].isString()) return false;
    DisplayObject* clip;
    int level;
    if (!loaderTarget(vm, c.args[1], clip, level)) return false;
    Vm* v = &vm;
    ClipLoadListener l;
    auto clipValue = [v](DisplayObject* d) { return d ? Value(v->objectFor(d)) : Value(); };
    l.started = [v, self, clipValue](DisplayObject* d) { broadcast(*v, self, "onLoadStart", {clipValue(d)}); };
    l.progress = [v, self, clipValue](DisplayObject* d, double a, double b) {
        broadcast(*v, self, "onLoadProgress", {clipValue(d), Value(a), Value(b)});
    };
    l.completed = [v, self, clipValue](DisplayObject* d) {
        broadcast(*v, self, "onLoadComplete", {clipValue(d), Value(0.0)});
    };
    l.initialized = [v, self, clipValue](DisplayObject* d) {
        broadcast(*v, self, "onLoadInit", {clipValue(d)});
        v->removeRoot(self);
    };
    l.failed = [v, self, clipValue](DisplayObject* d, std::string_view error) {
        broadcast(*v, self, "onLoadError", {clipValue(d), Value(std::string(error)), Value(0.0)});
        v->removeRoot(self);
    };
    vm.addRoot(self);
    if (!vm.host().loadMovie(c.vm.toString(c.args[0]), clip, level, 0, {}, std::move(l))) {
        vm.removeRoot(self);
        return false;
    }
    return true;
}

Value mclUnloadClip(NativeCall& c) {
    DisplayObject* clip;
    int level;
    if (c.args.empty() || !loaderTarget(c.vm, c.args[0], clip, level)) return false;
    c.vm.host().unloadMovie(clip, level);
    return true;
}

Value mclGetProgress(NativeCall& c) {
    DisplayObject* clip;
    int level;
    if (c.args.empty() || !loaderTarget(c.vm, c.args[0], clip, level)) return Value();
    if (!clip && level >= 0) clip = c.vm.host().level(level);
    Object* o = c.vm.newObject();
    c.vm.put(o, "bytesLoaded", clip ? clip->bytesLoaded() : 0.0);
    c.vm.put(o, "bytesTotal", clip ? clip->bytesTotal() : 0.0);
    return o;
}

Value mclConstruct(NativeCall& c) {
    if (Object* o = c.thisObject(); o && c.construct) {
        makeBroadcaster(c.vm, o);
        Value self = o;
        c.vm.callMethod(o, "addListener", Args(&self, 1));
    }
    return Value();
}

// ---- LoadVars and XML ----

// Starts loading `url` for `receiver`: its loaded flag drops, its byte counts start at 0,
// and onData gets the text (undefined when it failed).
bool startDataLoad(Vm& vm, Object* receiver, const std::string& url, int method, std::string post) {
    if (!receiver || url.empty()) return false;
    Vm* v = &vm;
    vm.put(receiver, "loaded", false);
    defineValue(receiver, "_bytesLoaded", 0.0, kHidden);
    defineValue(receiver, "_bytesTotal", Value(), kHidden);
    vm.addRoot(receiver);
    bool asked = vm.host().loadData(url, nullptr, method, std::move(post),
                                    [v, receiver](bool ok, const std::string& text) {
        v->removeRoot(receiver);
        if (ok) {
            defineValue(receiver, "_bytesLoaded", double(text.size()), kHidden);
            defineValue(receiver, "_bytesTotal", double(text.size()), kHidden);
        }
        Value a[1] = {ok ? Value(text) : Value()};
        v->callMethod(Value(receiver), "onData", Args(a, 1));
    });
    if (!asked) vm.removeRoot(receiver);
    return asked;
}

Value dataLoad(NativeCall& c) {
    if (c.args.empty()) return false;
    return startDataLoad(c.vm, c.thisObject(), c.vm.toString(c.args[0]), 0, {});
}

Value dataSendAndLoad(NativeCall& c) {
    if (c.args.size() < 2) return false;
    Object* target = c.args[1].asObject();
    if (!target) return false;
    std::string url = c.vm.toString(c.args[0]);
    int method = methodOf(c.vm, c.args[2]);
    if (method == 0) method = 2;
    std::string post;
    Object* self = c.thisObject();
    std::string body = (self && c.vm.get(c.vm.global, "XML").asObject() &&
                        c.vm.isInstanceOf(self, c.vm.get(c.vm.global, "XML").asObject()))
                           ? c.vm.toString(Value(self))
                           : formEncode(c.vm, self);
    if (method == 1) url += (url.find('?') == std::string::npos ? "?" : "&") + body;
    else post = std::move(body);
    return startDataLoad(c.vm, target, url, method, std::move(post));
}

Value dataSend(NativeCall& c) { return !c.args.empty(); }

Value dataBytesLoaded(NativeCall& c) {
    Object* o = c.thisObject();
    return o ? c.vm.get(o, "_bytesLoaded") : Value();
}

Value dataBytesTotal(NativeCall& c) {
    Object* o = c.thisObject();
    return o ? c.vm.get(o, "_bytesTotal") : Value();
}

// The default onData: parse what came (through `parser`: decode or parseXML), mark it
// loaded, tell onLoad.
Value parseLoaded(NativeCall& c, const char* parser) {
    Object* o = c.thisObject();
    if (!o) return Value();
    const bool arrived = !c.args[0].isUndefined();
    if (arrived) {
        Value src[1] = {c.args[0]};
        c.vm.callMethod(Value(o), parser, Args(src, 1));
        c.vm.put(o, "loaded", true);
    }
    Value a[1] = {Value(arrived)};
    c.vm.callMethod(Value(o), "onLoad", Args(a, 1));
    return Value();
}

Value loadVarsOnData(NativeCall& c) { return parseLoaded(c, "decode"); }
Value xmlOnData(NativeCall& c) { return parseLoaded(c, "parseXML"); }

} // namespace

void installLoading(Vm& vm) {
    const uint32_t h = kHidden;
    // Replaces what an earlier install put there (stubs that answered false).
    auto define = [&vm](Object* o, std::string_view name, NativeFn fn, int magic, uint32_t attrs) {
        o->removeOwn(name, true);
        vm.defineMethod(o, name, fn, magic, attrs);
    };
    if (Object* p = vm.movieClipProto) {
        define(p, "loadMovie", clipLoadMovie, 0, h);
        define(p, "unloadMovie", clipUnloadMovie, 0, h);
        define(p, "getURL", clipGetUrl, 0, h);
        define(p, "loadVariables", clipLoadVariables, 0, h);
        define(p, "getBytesLoaded", clipBytesLoaded, 0, h);
        define(p, "getBytesTotal", clipBytesTotal, 0, h);
        define(p, "getSWFVersion", clipSwfVersion, 0, h);
    }

    Object* mp = vm.newObject();
    vm.global->removeOwn("MovieClipLoader", true);
    vm.defineClass(vm.global, "MovieClipLoader", mclConstruct, mp, h);
    define(mp, "loadClip", mclLoadClip, 0, h);
    define(mp, "unloadClip", mclUnloadClip, 0, h);
    define(mp, "getProgress", mclGetProgress, 0, h);

    if (Object* lp = prototypeOf(vm, "LoadVars")) {
        define(lp, "load", dataLoad, 0, h);
        define(lp, "sendAndLoad", dataSendAndLoad, 0, h);
        define(lp, "send", dataSend, 0, h);
        define(lp, "getBytesLoaded", dataBytesLoaded, 0, h);
        define(lp, "getBytesTotal", dataBytesTotal, 0, h);
        define(lp, "onData", loadVarsOnData, 0, h);
    }
    if (Object* xp = prototypeOf(vm, "XML")) {
        define(xp, "load", dataLoad, 0, h);
        define(xp, "sendAndLoad", dataSendAndLoad, 0, h);
        define(xp, "getBytesLoaded", dataBytesLoaded, 0, h);
        define(xp, "getBytesTotal", dataBytesTotal, 0, h);
        define(xp, "onData", xmlOnData, 0, h);
    }
}

} // namespace yx::avm1

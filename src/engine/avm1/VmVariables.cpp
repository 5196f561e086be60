// Variables: the scope chain, target paths ("/a/b:x", "_root.a.x", "../x") and the
// special names (_root, _levelN, _global, this).
#include "engine/avm1/Clip.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/Vm.h"

#include <functional>

namespace yx::avm1 {

namespace {

bool nameIs(std::string_view name, std::string_view what, bool cs) {
    return cs ? name == what : equalsFolded(name, what);
}

// "_level12" -> 12; -1 when the name is not a level.
int levelNumber(std::string_view name, bool caseSensitive) {
    if (name.size() < 7) return -1;
    if (caseSensitive ? name.substr(0, 6) != "_level" : !equalsFolded(name.substr(0, 6), "_level"))
        return -1;
    int n = 0;
    for (char c : name.substr(6)) {
        if (c < '0' || c > '9' || n > 100000) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The digits after "_level" up to the first other character (-1: none).
int levelPrefix(std::string_view name, bool caseSensitive) {
    if (name.size() < 7) return -1;
    if (caseSensitive ? name.substr(0, 6) != "_level" : !equalsFolded(name.substr(0, 6), "_level"))
        return -1;
    int n = 0;
    size_t i = 6;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && n <= 100000; ++i) n = n * 10 + (name[i] - '0');
    return i == 6 ? -1 : n;
}

bool isSpecialName(std::string_view name, bool cs) {
    return nameIs(name, "_root", cs) || nameIs(name, "_parent", cs) ||
           nameIs(name, "_global", cs) || levelNumber(name, cs) >= 0;
}

// Dots join path segments from SWF 5 (dot syntax); SWF 4 paths use '/' and ':' alone.
bool isPath(std::string_view name, int version) {
    return name.find_first_of(version >= 5 ? ":/." : ":/") != std::string_view::npos;
}

} // namespace

Object* Vm::rootOf(Object* clip) {
    DisplayObject* d = displayOf(clip);
    if (!d) return objectFor(host_.level(0));
    // A clip with _lockroot set is _root for everything inside it.
    while (!d->lockRoot())
        if (DisplayObject* p = d->parent()) d = p;
        else break;
    return objectFor(d);
}

std::string Vm::targetPath(Object* clip, bool slash) {
    DisplayObject* d = displayOf(clip);
    if (!d) {
        if (auto* c = dynamic_cast<ClipObject*>(clip); c && !c->removedPath.empty())
            return c->removedPath;
        return {};
    }
    std::vector<std::string> names;
    DisplayObject* top = d;
    while (DisplayObject* p = top->parent()) {
        names.push_back(top->name());
        top = p;
    }
    int level = top->level() < 0 ? 0 : top->level();
    std::string out;
    if (slash) {
        out = level == 0 ? "" : "_level" + std::to_string(level);
        if (names.empty()) return out.empty() ? "/" : out;
        for (size_t i = names.size(); i-- > 0;) out += "/" + names[i];
        return out;
    }
    out = "_level" + std::to_string(level);
    for (size_t i = names.size(); i-- > 0;) out += "." + names[i];
    return out;
}

Object* Vm::resolveTarget(std::string_view path) {
    return resolveTargetFrom(path, frame_ ? frame_->target : objectFor(host_.level(0)), true);
}

// Segments are separated by ':' and '/', and by '.' until the first '/' (after it a dot is
// part of a name). Runs of ':' before a segment are skipped, but the path may not end in an
// empty segment. ".." names the parent when a separator or the end follows.
Object* Vm::resolveTargetFrom(std::string_view path, Object* start, bool useScopes) {
    if (path.empty()) return start;
    Frame* const scopes = useScopes ? frame_ : nullptr;
    const bool cs = caseSensitive();
    const bool dots = version() >= 5;
    bool slash = false;
    size_t i = 0;
    if (path[0] == '/') {
        start = rootOf(start);
        slash = true;
        i = 1;
    }

    // One name looked up on `cur`: the special names, then a child clip, then a member.
    auto step = [&](Object* cur, std::string_view seg) -> Object* {
        if (!dots) {
            // SWF 4 knows "/" and ".." for the root and the parent, and a level only as the
            // whole path's start.
            if (DisplayObject* d = displayOf(cur))
                if (DisplayObject* k = d->childByName(seg, cs)) return objectFor(k);
            return nullptr;
        }
        if (nameIs(seg, "_root", cs)) return rootOf(cur);
        if (nameIs(seg, "_parent", cs)) {
            DisplayObject* d = displayOf(cur);
            return d && d->parent() ? objectFor(d->parent()) : nullptr;
        }
        if (nameIs(seg, "_global", cs) && version() >= 6) return global;
        if (int lv = levelNumber(seg, cs); lv >= 0) return objectFor(host_.level(lv));
        if (DisplayObject* d = displayOf(cur))
            if (DisplayObject* k = d->childByName(seg, cs)) return objectFor(k);
        return getMember(cur, seg).asObject();
    };

    // Walks from position i on `cur`; `first` marks the path's first segment.
    std::function<Object*(Object*, size_t, bool, bool)> walk =
        [&](Object* cur, size_t i, bool first, bool slash) -> Object* {
        while (i < path.size() && cur) {
            while (dots && i < path.size() && path[i] == ':') ++i;
            if (path.substr(i, 2) == ".." &&
                (i + 2 == path.size() || path[i + 2] == '/' || (dots && path[i + 2] == ':'))) {
                DisplayObject* d = displayOf(cur);
                cur = d && d->parent() ? objectFor(d->parent()) : nullptr;
                i += 2;
                if (i < path.size()) {
                    if (path[i] == '/') slash = true;
                    ++i;
                }
                first = false;
                continue;
            }
            // After a '/' a dot still ends the special names ("a/_root.b").
            size_t j = i;
            while (j < path.size() && (path[j] != ':' || !dots) && path[j] != '/' &&
                   (path[j] != '.' || !dots || (slash && !isSpecialName(path.substr(i, j - i), cs))))
                ++j;
            std::string_view seg = path.substr(i, j - i);
            if (j < path.size() && path[j] == '/') slash = true;
            const size_t next = j < path.size() ? j + 1 : j;
            if (seg.empty()) return nullptr;
            if (first && scopes && nameIs(seg, "this", cs)) {
                cur = scopes->thisv.asObject();
            } else if (first && scopes && !slash && seg[0] != '_') {
                // A dotted path starts from a variable: each scope that has it is tried in
                // turn until the rest of the path resolves.
                for (Scope* sc = scopes->scope; sc; sc = sc->parent) {
                    Object* o = sc->obj;
                    if (sc->kind == ScopeKind::Target && scopes->target != scopes->baseTarget)
                        o = scopes->target;
                    if (!o) continue;
                    Object* candidate = nullptr;
                    if (sc->kind == ScopeKind::Target || displayOf(o))
                        candidate = step(o, seg);
                    else if (hasProperty(o, seg))
                        candidate = getMember(o, seg).asObject();
                    if (!candidate) continue;
                    if (next >= path.size()) return candidate;
                    if (Object* r = walk(candidate, next, false, slash)) return r;
                }
                return nullptr;
            } else {
                cur = step(cur, seg);
            }
            first = false;
            i = next;
        }
        return cur;
    };
    if (!dots && i == 0) {
        // "_levelN" or the older "_flashN" opens a SWF 4 path; what follows the digits up to
        // the next '/' is not read.
        const size_t end = path.find('/');
        const std::string_view head = path.substr(0, end);
        int lv = levelPrefix(head, cs);
        if (lv < 0 && head.size() > 6 && equalsFolded(head.substr(0, 6), "_flash") &&
            head[6] >= '0' && head[6] <= '9')
            lv = levelPrefix(std::string("_level") + std::string(head.substr(6)), cs);
        if (lv >= 0) {
            Object* level = objectFor(host_.level(lv));
            return end == std::string_view::npos || !level ? level : walk(level, end + 1, false, true);
        }
    }
    return walk(start, i, i == 0, slash);
}

// The object holding `last` at the end of the dotted `prefix`, trying each scope that has
// the prefix's first name (nullptr: none).
static Object* findDottedInScopes(Vm& vm, std::string_view prefix, std::string_view last) {
    Frame* frame = vm.frame();
    if (!frame) return nullptr;
    const bool cs = vm.caseSensitive();
    const size_t dot = prefix.find('.');
    const std::string_view first = prefix.substr(0, dot);
    if (first.empty() || nameIs(first, "_root", cs) || nameIs(first, "_global", cs) ||
        nameIs(first, "this", cs) || levelNumber(first, cs) >= 0 || first == "..")
        return nullptr;
    for (Scope* sc = frame->scope; sc; sc = sc->parent) {
        Object* o = sc->obj;
        if (sc->kind == ScopeKind::Target && frame->target != frame->baseTarget) o = frame->target;
        if (!o || !vm.hasProperty(o, first)) continue;
        Object* t = vm.getMember(o, first).asObject();
        if (t && dot != std::string_view::npos) t = vm.resolveTargetFrom(prefix.substr(dot + 1), t, false);
        if (t && vm.hasProperty(t, last)) return t;
    }
    return nullptr;
}

// Variables of a tellTarget block live on its target; a target that was not found leaves
// the movie's root to hold them.
static Object* tellTargetScope(Vm& vm) {
    Frame* f = vm.frame();
    return f->target ? f->target : vm.rootOf(vm.liveClip(f->baseTarget));
}

// The timeline scope of a script: a tellTarget's target, or the script's own timeline. A
// timeline removed while its script still runs keeps no variables; the root holds them.
static Object* timelineScope(Vm& vm, Object* own) {
    Frame* f = vm.frame();
    if (f->target != f->baseTarget) return tellTargetScope(vm);
    if (!own || !vm.isDeadClip(own)) return own;
    Object* live = vm.liveClip(own);
    return vm.isDeadClip(live) ? vm.rootOf(nullptr) : live;
}

Value Vm::getVariable(std::string_view name) {
    Object* holder = nullptr;
    return getVariable(name, holder);
}

Value Vm::getVariable(std::string_view name, Object*& holder) {
    holder = nullptr;
    const bool cs = caseSensitive();
    if (isPath(name, version())) {
        // The variable follows the last ':' or '.'; a path with neither names a clip.
        const size_t split = name.find_last_of(version() >= 5 ? ":." : ":");
        const bool colon = split != std::string_view::npos && name[split] == ':';
        if (split == std::string_view::npos) {
            Object* o = resolveTarget(name);
            return o ? Value(o) : Value();
        }
        if (split == 0 && colon && version() < 5) {
            return Value(); // SWF 4 names no timeline by an empty target
        } else if (split == 0 && !colon) {
            // ".x" is not a path; look it up as is below.
        } else {
            Object* t = resolveTarget(name.substr(0, split));
            const std::string_view last = name.substr(split + 1);
            if (!colon && name.find('/') == std::string_view::npos &&
                (!t || !hasProperty(t, last))) {
                // A dotted path whose end is missing where its start was found is tried
                // again from the next scope that has its start.
                if (Object* o = findDottedInScopes(*this, name.substr(0, split), last)) {
                    holder = o;
                    return getMember(o, last);
                }
            }
            if (!t) return Value();
            holder = t;
            return getMember(t, last);
        }
    }
    // In functions `this` is a local of the activation (absent when preloaded into a
    // register); outside them it is the timeline the script runs on, unless a script
    // assigned a variable of that name.
    const bool isThis = nameIs(name, "this", cs);
    bool inFunction = false;
    if (isThis)
        for (Scope* s = frame_ ? frame_->scope : nullptr; s; s = s->parent)
            if (s->kind == ScopeKind::Local) inFunction = true;
    if (int lv = levelNumber(name, cs); lv >= 0) {
        Object* o = objectFor(host_.level(lv));
        return o ? Value(o) : Value();
    }
    for (Scope* s = frame_ ? frame_->scope : nullptr; s; s = s->parent) {
        Object* o = s->obj;
        if (s->kind == ScopeKind::Target) o = timelineScope(*this, o);
        if (!o) continue;
        if (s->kind == ScopeKind::Global && version() < 5) continue; // SWF 4 has no globals
        Value out;
        if (getProperty(o, name, out, o)) {
            holder = o;
            return out;
        }
    }
    if (isThis && !inFunction) return frame_ ? frame_->thisv : Value();
    // A function with no `this` local sees its timeline under the exact name.
    if (name == "this") return frame_ ? Value(frame_->target) : Value();
    // Variables of these names shadow them; otherwise they name the movie's roots.
    if (nameIs(name, "_global", cs) && version() >= 6) return global;
    if (nameIs(name, "_root", cs)) return rootOf(frame_ ? frame_->target : nullptr);
    if (!frame_) {
        Value out;
        if (getProperty(global, name, out, global)) return out;
    }
    return Value();
}

void Vm::setVariable(std::string_view name, const Value& v) {
    if (isPath(name, version())) {
        size_t colon = name.rfind(':');
        size_t split = colon != std::string_view::npos ? colon : name.find_last_of(version() >= 5 ? "./" : "/");
        if (split != std::string_view::npos && split > 0) {
            Object* t = resolveTarget(name.substr(0, split));
            if (t) put(t, name.substr(split + 1), v);
            return;
        }
        if (split == 0 && name[0] == '/') {
            put(rootOf(frame_ ? frame_->target : nullptr), name.substr(1), v);
            return;
        }
    }
    for (Scope* s = frame_ ? frame_->scope : nullptr; s; s = s->parent) {
        Object* o = s->obj;
        if (s->kind == ScopeKind::Target) {
            o = timelineScope(*this, o);
            if (o) put(o, name, v);
            return;
        }
        if (!o) continue;
        if (s->kind == ScopeKind::Global) {
            put(o, name, v);
            return;
        }
        if (hasProperty(o, name)) {
            put(o, name, v);
            return;
        }
    }
}

void Vm::defineLocal(std::string_view name, const Value& v) {
    // Outside functions a path names the timeline to define on ("var _root.x");
    // inside one the whole text is the local's name.
    bool inFunction = false;
    for (Scope* s = frame_ ? frame_->scope : nullptr; s; s = s->parent)
        if (s->kind == ScopeKind::Local) inFunction = true;
    if (!inFunction && isPath(name, version())) {
        size_t colon = name.rfind(':');
        size_t split = colon != std::string_view::npos ? colon : name.find_last_of("./");
        if (split != std::string_view::npos && split > 0) {
            if (Object* t = resolveTarget(name.substr(0, split))) put(t, name.substr(split + 1), v);
            return;
        }
    }
    for (Scope* s = frame_ ? frame_->scope : nullptr; s; s = s->parent) {
        // A with-object that has the name as its own takes the write.
        if (s->kind == ScopeKind::With) {
            if (s->obj && hasOwnProperty(s->obj, name)) {
                put(s->obj, name, v);
                return;
            }
            continue;
        }
        if (s->kind == ScopeKind::Local) {
            if (Property* p = s->obj->findOwn(name, caseSensitive())) {
                p->value = v;
            } else {
                s->obj->defineOwn(name, v);
            }
            return;
        }
        if (s->kind == ScopeKind::Target || s->kind == ScopeKind::Global) {
            Object* o = s->obj;
            if (s->kind == ScopeKind::Target && frame_->target != frame_->baseTarget)
                o = tellTargetScope(*this);
            put(o, name, v);
            return;
        }
    }
}

bool Vm::deleteVariable(std::string_view name) {
    if (isPath(name, version())) {
        // The last separator of any kind ends the target ("o:c.f" deletes f of o.c).
        size_t split = name.find_last_of(":./");
        if (split != std::string_view::npos && split > 0) {
            Object* t = resolveTarget(name.substr(0, split));
            if (!t) {
                // A target that is a primitive value is not made an object: the debug
                // player says so.
                const Value v = getVariable(name.substr(0, split));
                if (v.isString() || v.isNumber() || v.isBool())
                    host_.trace("Parameters of primitive types are no longer coerced into the "
                                "required type - Object.");
                return false;
            }
            return deleteMember(t, name.substr(split + 1));
        }
    }
    for (Scope* s = frame_ ? frame_->scope : nullptr; s; s = s->parent) {
        Object* o = s->obj;
        if (!o) continue;
        if (hasProperty(o, name)) return deleteMember(o, name);
    }
    return false;
}

} // namespace yx::avm1

// Loading for scripts: movies and images into clips and levels, variables and data, on the
// player's load service.

#include <string>

#include "engine/avm1/Vm.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/avm1/bridge/DisplayAdapter.h"
#include "engine/avm1/bridge/PlayerHost.h"
#include "engine/format/ControlRecords.h"
#include "engine/format/Strings.h"
#include "engine/player/LoadService.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm1::bridge {

namespace {

player::HttpMethod httpMethod(int method) {
    return method == 1 ? player::HttpMethod::Get
           : method == 2 ? player::HttpMethod::Post
                         : player::HttpMethod::None;
}

player::DisplayObject* playerObject(avm1::DisplayObject* d) {
    auto* a = dynamic_cast<DisplayAdapter*>(d);
    return a ? &a->object() : nullptr;
}

// "_level7" (any letter case, nothing after it) -> 7; -1 otherwise.
int levelOf(std::string_view s) {
    if (s.size() < 7) return -1;
    for (size_t i = 0; i < 6; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != "_level"[i]) return -1;
    int n = 0;
    for (char c : s.substr(6)) {
        if (c < '0' || c > '9' || n > 1000000) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescapeForm(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> PlayerHost::decodeVariables(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        if (amp == std::string_view::npos) amp = text.size();
        std::string_view pair = text.substr(start, amp - start);
        size_t eq = pair.find('=');
        std::string name = unescapeForm(pair.substr(0, eq));
        if (!name.empty())
            out.emplace_back(std::move(name),
                             eq == std::string_view::npos ? std::string() : unescapeForm(pair.substr(eq + 1)));
        start = amp + 1;
    }
    return out;
}

bool PlayerHost::readsCodePage(int swfVersion) {
    if (swfVersion < 6) return true;
    Vm* vm = engine_.vm();
    if (!vm) return false;
    const Value system = vm->get(vm->global, "System");
    return system.isObject() && vm->toBool(vm->get(system.asObject(), "useCodepage"));
}

std::string PlayerHost::loadedText(const std::vector<uint8_t>& bytes, int swfVersion) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (readsCodePage(swfVersion)) return format::decodeCodePage(raw, format::legacyCodePage());
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") return std::string(raw.substr(3));
    if (raw.size() >= 2 && (raw.substr(0, 2) == "\xFF\xFE" || raw.substr(0, 2) == "\xFE\xFF")) {
        const bool little = raw[0] == '\xFF';
        std::string out;
        for (size_t i = 2; i + 1 < raw.size(); i += 2) {
            const uint8_t a = uint8_t(raw[i]), b = uint8_t(raw[i + 1]);
            uint32_t unit = little ? (b << 8 | a) : (a << 8 | b);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < raw.size()) {
                const uint8_t c = uint8_t(raw[i + 2]), d = uint8_t(raw[i + 3]);
                const uint32_t low = little ? (d << 8 | c) : (c << 8 | d);
                if (low >= 0xDC00 && low < 0xE000) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            format::appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        }
        return out;
    }
    return std::string(raw);
}

int PlayerHost::askingVersion() const {
    Vm* vm = engine_.vm();
    return vm ? vm->version() : int(player_.stage().version);
}

std::string PlayerHost::encodeVariables(Object* from) {
    Vm* vm = engine_.vm();
    if (!vm || !from) return {};
    Value escape = vm->get(vm->global, "escape");
    auto esc = [&](const std::string& s) {
        Value a[1] = {Value(s)};
        return vm->toString(vm->call(escape, Value(), Args(a, 1)));
    };
    std::string out;
    for (const std::string& name : vm->enumerate(from)) {
        Value v = vm->get(from, name);
        if (v.isObject() && v.asObject()->kind() == ObjectKind::Function) continue;
        if (!out.empty()) out += '&';
        out += esc(name) + "=" + esc(vm->toString(v));
    }
    return out;
}

bool PlayerHost::loadMovie(std::string_view url, avm1::DisplayObject* target, int level,
                           int method, std::string postData, ClipLoadListener listener) {
    using player::LoadService;
    LoadService::Target t;
    if (player::DisplayObject* obj = playerObject(target)) {
        if (!obj->asMovieClip()) return false;
        t = LoadService::clipTarget(*obj);
    } else if (level >= 0) {
        t = LoadService::levelTarget(level);
    } else {
        return false;
    }
    player::MovieLoadListener l;
    auto adapt = [](player::MovieClip& c) -> avm1::DisplayObject* { return &DisplayAdapter::of(c); };
    if (listener.started) l.started = [f = listener.started, adapt](player::MovieClip& c) { f(adapt(c)); };
    if (listener.progress)
        l.progress = [f = listener.progress, adapt](player::MovieClip& c, size_t a, size_t b) {
            f(adapt(c), double(a), double(b));
        };
    if (listener.completed) l.completed = [f = listener.completed, adapt](player::MovieClip& c) { f(adapt(c)); };
    if (listener.initialized)
        l.initialized = [f = listener.initialized, adapt](player::MovieClip& c) { f(adapt(c)); };
    if (listener.failed)
        l.failed = [f = listener.failed, adapt](player::MovieClip* c, std::string_view e) {
            f(c ? adapt(*c) : nullptr, e);
        };
    return player_.loadService().loadMovie(std::move(t), std::string(url), httpMethod(method),
                                           std::move(postData), std::move(l));
}

void PlayerHost::unloadMovie(avm1::DisplayObject* target, int level) {
    using player::LoadService;
    if (player::DisplayObject* obj = playerObject(target)) {
        if (obj->asMovieClip()) player_.loadService().unloadMovie(LoadService::clipTarget(*obj));
    } else if (level >= 0) {
        player_.loadService().unloadMovie(LoadService::levelTarget(level));
    }
}

bool PlayerHost::loadData(std::string_view url, avm1::DisplayObject* from, int method,
                          std::string postData,
                          std::function<void(bool ok, const std::string& data)> done) {
    if (url.empty()) return false;
    player::DisplayObject* obj = playerObject(from);
    std::string base = obj ? player_.loadService().urlOf(*obj) : player_.url();
    player_.loadService().loadData(std::string(url), std::move(base), httpMethod(method),
                                   std::move(postData),
                                   [this, version = askingVersion(), done = std::move(done)](
                                       const player::LoadResult& r) {
                                       std::string text = loadedText(r.bytes, version);
                                       if (done) done(r.ok, text);
                                   });
    return true;
}

// getURL into the movie: loadMovie/loadMovieNum/unloadMovie(Num)/loadVariables(Num).
void PlayerHost::loadIntoMovie(std::string_view url, std::string_view target, int method,
                               bool loadVariables) {
    Vm* vm = engine_.vm();
    if (!vm) return;
    avm1::DisplayObject* clip = nullptr;
    int level = levelOf(target);
    if (level < 0) {
        Object* o = vm->resolveTarget(target);
        clip = o ? vm->displayOf(o) : nullptr;
        if (!clip) return;
    }
    std::string u(url);
    std::string post;
    if (method != 0) {
        Object* self = vm->frame() ? vm->frame()->target : nullptr;
        std::string vars = encodeVariables(self);
        if (method == 1 && !vars.empty()) u += (u.find('?') == std::string::npos ? "?" : "&") + vars;
        if (method == 2) post = std::move(vars);
    }
    if (!loadVariables) {
        if (u.empty()) unloadMovie(clip, level);
        else loadMovie(u, clip, level, method, std::move(post), {});
        return;
    }
    player::LoadService::Target t;
    if (player::DisplayObject* obj = playerObject(clip)) t = player::LoadService::clipTarget(*obj);
    else t = player::LoadService::levelTarget(level);
    player::DisplayObject* from = playerObject(clip);
    std::string base = from ? player_.loadService().urlOf(*from) : player_.url();
    player_.loadService().loadData(
        u, std::move(base), httpMethod(method), std::move(post),
        [this, t, version = askingVersion()](const player::LoadResult& r) {
            if (!r.ok) return;
            player::DisplayObject* obj = t.level >= 0 ? player_.level(t.level) : player_.findByPath(t.path);
            if (!obj) return;
            // In a code page, escapes stand for its bytes: decoded after unescaping.
            if (readsCodePage(version)) {
                auto vars = decodeVariables(std::string(r.bytes.begin(), r.bytes.end()));
                for (auto& [name, value] : vars) {
                    name = format::decodeCodePage(name, format::legacyCodePage());
                    value = format::decodeCodePage(value, format::legacyCodePage());
                }
                engine_.setVariables(*obj, vars);
            } else {
                engine_.setVariables(*obj, decodeVariables(loadedText(r.bytes, version)));
            }
            player_.runtime().queueClipEvent(*obj, format::ClipEvent::Data);
        });
}

// ---- the engine's side ----

void Avm1Engine::setVariables(player::DisplayObject& target,
                              const std::vector<std::pair<std::string, std::string>>& vars) {
    if (!vm_) return;
    Object* o = vm_->objectFor(&DisplayAdapter::of(target));
    if (!o) return;
    for (const auto& [name, value] : vars) vm_->setMember(Value(o), name, Value(value));
}

} // namespace yx::avm1::bridge

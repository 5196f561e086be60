#include "engine/avm1/Object.h"

#include "engine/avm1/Convert.h"
#include "engine/avm1/Function.h"
#include "engine/avm1/Vm.h"

namespace yx::avm1 {

namespace {
constexpr size_t kIndexThreshold = 8;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

bool visibleInVersion(uint32_t attrs, int v) {
    if ((attrs & Attr::OnlySwf6) && v < 6) return false;
    if ((attrs & Attr::IgnoreSwf6) && v == 6) return false;
    if ((attrs & Attr::OnlySwf7) && v < 7) return false;
    if ((attrs & Attr::OnlySwf8) && v < 8) return false;
    if ((attrs & Attr::OnlySwf9) && v < 9) return false;
    if ((attrs & Attr::OnlySwf10) && v < 10) return false;
    return true;
}

std::string foldCase(std::string_view s) {
    if (!isAscii(s)) {
        std::u16string u = toUtf16(s);
        for (auto& c : u) c = foldUnit(c);
        return toUtf8(u);
    }
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool equalsFolded(std::string_view a, std::string_view b) {
    if (!isAscii(a) || !isAscii(b)) return foldCase(a) == foldCase(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

void Object::rebuildIndex() {
    exact_ = std::make_unique<std::unordered_map<std::string, uint32_t>>();
    folded_ = std::make_unique<std::unordered_map<std::string, uint32_t>>();
    exact_->reserve(props_.size() * 2);
    for (uint32_t i = 0; i < props_.size(); ++i) {
        exact_->emplace(props_[i].name, i);
        folded_->emplace(foldCase(props_[i].name), i);
    }
}

Property* Object::findOwn(std::string_view name, bool caseSensitive) {
    if (props_.size() < kIndexThreshold) {
        if (caseSensitive) {
            for (auto& p : props_)
                if (p.name == name) return &p;
        } else {
            for (auto& p : props_)
                if (equalsFolded(p.name, name)) return &p;
        }
        return nullptr;
    }
    if (!exact_) rebuildIndex();
    if (caseSensitive) {
        auto it = exact_->find(std::string(name));
        return it == exact_->end() ? nullptr : &props_[it->second];
    }
    auto it = folded_->find(foldCase(name));
    return it == folded_->end() ? nullptr : &props_[it->second];
}

Property& Object::defineOwn(std::string_view name, Value v, uint32_t attrs) {
    props_.push_back(Property{std::string(name), std::move(v), nullptr, nullptr, attrs});
    uint32_t i = static_cast<uint32_t>(props_.size() - 1);
    if (exact_) {
        exact_->emplace(props_[i].name, i);
        folded_->emplace(foldCase(props_[i].name), i);
    }
    return props_[i];
}

bool Object::removeOwn(std::string_view name, bool caseSensitive) {
    Property* p = findOwn(name, caseSensitive);
    if (!p) return false;
    props_.erase(props_.begin() + (p - props_.data()));
    exact_.reset();
    folded_.reset();
    return true;
}

void Object::trace(Tracer& t) {
    t.mark(proto_);
    for (auto& p : props_) {
        t.mark(p.value);
        t.mark(p.getter);
        t.mark(p.setter);
    }
    t.mark(primitive);
    if (watches_)
        for (auto& w : *watches_) {
            t.mark(w.callback);
            t.mark(w.userData);
        }
    for (Object* i : interfaces) t.mark(i);
    if (native) native->trace(t);
}

const Value& Args::undefinedValue() {
    static const Value u{};
    return u;
}

void Function::trace(Tracer& t) {
    Object::trace(t);
    t.mark(scope);
    t.mark(definedIn);
}

void Tracer::drain() {
    while (!work_.empty()) {
        Cell* c = work_.back();
        work_.pop_back();
        c->trace(*this);
    }
}

} // namespace yx::avm1

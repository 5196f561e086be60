#include "AbcBuilder.h"

#include <cstring>

namespace yx::avm2::test {

namespace {

void u30(std::vector<uint8_t>& out, uint32_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(b);
    } while (v);
}

void traits(std::vector<uint8_t>& out, const std::vector<TraitSpec>& ts) {
    u30(out, uint32_t(ts.size()));
    for (const auto& t : ts) {
        u30(out, t.name);
        out.push_back(t.kind);
        switch (t.kind) {
        case 0:
        case 6:
            u30(out, t.slotOrDisp);
            u30(out, t.index);
            u30(out, t.valueIndex);
            if (t.valueIndex) out.push_back(t.valueKind);
            break;
        default:
            u30(out, t.slotOrDisp);
            u30(out, t.index);
            break;
        }
    }
}

} // namespace

CodeBuilder& CodeBuilder::u30(uint32_t v) {
    test::u30(bytes, v);
    return *this;
}

CodeBuilder& CodeBuilder::s24(int32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
    bytes.push_back(uint8_t(v >> 16));
    return *this;
}

CodeBuilder& CodeBuilder::branch(uint8_t code, size_t target) {
    op(code);
    return s24(int32_t(int64_t(target) - int64_t(bytes.size() + 3)));
}

uint32_t AbcBuilder::string(const std::string& s) {
    for (size_t i = 0; i < strings_.size(); ++i)
        if (strings_[i] == s) return uint32_t(i + 1);
    strings_.push_back(s);
    return uint32_t(strings_.size());
}

uint32_t AbcBuilder::intConst(int32_t v) {
    ints_.push_back(v);
    return uint32_t(ints_.size());
}

uint32_t AbcBuilder::doubleConst(double v) {
    doubles_.push_back(v);
    return uint32_t(doubles_.size());
}

uint32_t AbcBuilder::ns(uint8_t kind, const std::string& uri) {
    uint32_t s = string(uri);
    for (size_t i = 0; i < namespaces_.size(); ++i)
        if (namespaces_[i] == std::make_pair(kind, s) && kind != 0x05) return uint32_t(i + 1);
    namespaces_.emplace_back(kind, s);
    return uint32_t(namespaces_.size());
}

uint32_t AbcBuilder::qname(uint32_t n, const std::string& local) {
    uint32_t s = string(local);
    for (size_t i = 0; i < multinames_.size(); ++i)
        if (multinames_[i].kind == 0x07 && multinames_[i].a == n && multinames_[i].b == s) return uint32_t(i + 1);
    multinames_.push_back({0x07, n, s});
    return uint32_t(multinames_.size());
}

uint32_t AbcBuilder::nsSet(std::initializer_list<uint32_t> nss) {
    nsSets_.emplace_back(nss);
    return uint32_t(nsSets_.size());
}

uint32_t AbcBuilder::typeName(uint32_t base, uint32_t param) {
    multinames_.push_back({0x1D, base, param});
    return uint32_t(multinames_.size());
}

uint32_t AbcBuilder::multinameL(uint32_t set) {
    multinames_.push_back({0x1B, set, 0});
    return uint32_t(multinames_.size());
}

uint32_t AbcBuilder::attrName(uint32_t n, const std::string& local) {
    multinames_.push_back({0x0D, n, string(local)});
    return uint32_t(multinames_.size());
}

uint32_t AbcBuilder::multiname(const std::string& local, uint32_t set) {
    multinames_.push_back({0x09, local.empty() ? 0 : string(local), set});
    return uint32_t(multinames_.size());
}

uint32_t AbcBuilder::method(uint32_t params, uint8_t flags, uint32_t name) {
    methods_.push_back({params, flags, name});
    return uint32_t(methods_.size() - 1);
}

void AbcBuilder::body(uint32_t m, uint32_t maxStack, uint32_t locals, uint32_t initScope, uint32_t maxScope,
                      const CodeBuilder& code, std::vector<ExceptionSpec> exceptions, std::vector<TraitSpec> ts) {
    bodies_.push_back({m, maxStack, locals, initScope, maxScope, code.bytes, std::move(exceptions), std::move(ts)});
}

uint32_t AbcBuilder::addClass(uint32_t name, uint32_t superName, uint8_t flags, uint32_t iinit, uint32_t cinit,
                              std::vector<TraitSpec> it, std::vector<TraitSpec> ct) {
    classes_.push_back({name, superName, iinit, cinit, flags, std::move(it), std::move(ct)});
    return uint32_t(classes_.size() - 1);
}

void AbcBuilder::script(uint32_t init, std::vector<TraitSpec> ts) { scripts_.push_back({init, std::move(ts)}); }

std::vector<uint8_t> AbcBuilder::bytes() const {
    std::vector<uint8_t> out = {16, 0, 46, 0};
    u30(out, uint32_t(ints_.size() + 1));
    for (int32_t v : ints_) u30(out, uint32_t(v));
    u30(out, 1); // no uints
    u30(out, uint32_t(doubles_.size() + 1));
    for (double d : doubles_) {
        uint8_t b[8];
        std::memcpy(b, &d, 8);
        out.insert(out.end(), b, b + 8);
    }
    u30(out, uint32_t(strings_.size() + 1));
    for (const auto& s : strings_) {
        u30(out, uint32_t(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    u30(out, uint32_t(namespaces_.size() + 1));
    for (auto [k, s] : namespaces_) {
        out.push_back(k);
        u30(out, s);
    }
    u30(out, uint32_t(nsSets_.size() + 1));
    for (const auto& set : nsSets_) {
        u30(out, uint32_t(set.size()));
        for (uint32_t n : set) u30(out, n);
    }
    u30(out, uint32_t(multinames_.size() + 1));
    for (const auto& m : multinames_) {
        out.push_back(m.kind);
        if (m.kind == 0x07 || m.kind == 0x0D || m.kind == 0x09) {
            u30(out, m.a);
            u30(out, m.b);
        } else if (m.kind == 0x1D) {
            u30(out, m.a);
            u30(out, 1);
            u30(out, m.b);
        } else {
            u30(out, m.a);
        }
    }
    u30(out, uint32_t(methods_.size()));
    for (const auto& m : methods_) {
        u30(out, m.params);
        u30(out, 0);
        for (uint32_t i = 0; i < m.params; ++i) u30(out, 0);
        u30(out, m.name);
        out.push_back(m.flags);
    }
    u30(out, 0); // metadata
    u30(out, uint32_t(classes_.size()));
    for (const auto& c : classes_) {
        u30(out, c.name);
        u30(out, c.superName);
        out.push_back(c.flags);
        u30(out, 0); // interfaces
        u30(out, c.iinit);
        traits(out, c.itraits);
    }
    for (const auto& c : classes_) {
        u30(out, c.cinit);
        traits(out, c.ctraits);
    }
    u30(out, uint32_t(scripts_.size()));
    for (const auto& s : scripts_) {
        u30(out, s.init);
        traits(out, s.traits);
    }
    u30(out, uint32_t(bodies_.size()));
    for (const auto& b : bodies_) {
        u30(out, b.method);
        u30(out, b.maxStack);
        u30(out, b.locals);
        u30(out, b.initScope);
        u30(out, b.maxScope);
        u30(out, uint32_t(b.code.size()));
        out.insert(out.end(), b.code.begin(), b.code.end());
        u30(out, uint32_t(b.exceptions.size()));
        for (const auto& e : b.exceptions) {
            u30(out, e.from);
            u30(out, e.to);
            u30(out, e.target);
            u30(out, e.type);
            u30(out, e.varName);
        }
        traits(out, b.traits);
    }
    return out;
}

std::vector<uint8_t> AbcBuilder::scriptOnly(AbcBuilder& b, const CodeBuilder& code, uint32_t maxStack, uint32_t locals) {
    uint32_t m = b.method();
    b.body(m, maxStack, locals, 0, 4, code);
    b.script(m);
    return b.bytes();
}

} // namespace yx::avm2::test

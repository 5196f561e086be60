#pragma once
// Namespaces and names. Namespaces are interned: two namespaces are the same exactly when
// their pointers are equal (private namespaces are unique per ABC entry).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/avm2/Value.h"

namespace yx::avm2 {

enum class NsKind : uint8_t { Public, PackageInternal, Protected, StaticProtected, Explicit, Private };

struct Ns {
    NsKind kind = NsKind::Public;
    std::u16string uri;
    bool isPublic() const { return kind == NsKind::Public && uri.empty(); }
};

// A name to look up: one local name (or any) in a set of namespaces (one for a QName).
struct Name {
    String* local = nullptr;        // null: any name ("*")
    std::span<const Ns* const> nss; // the candidate namespaces
    const Ns* single = nullptr;     // storage when the set is one namespace
    bool attribute = false;
    bool anyNs = false;             // "*" namespace
    bool hasKey = false;            // a runtime name: `key` is the value it came from
    Value key;

    static Name qname(const Ns* ns, String* local) {
        Name n;
        n.single = ns;
        n.local = local;
        return n;
    }
    std::span<const Ns* const> namespaces() const {
        return single ? std::span<const Ns* const>(&single, 1) : nss;
    }
    bool hasPublic() const {
        if (anyNs) return true;
        for (const Ns* ns : namespaces())
            if (ns->isPublic()) return true;
        return false;
    }
};

} // namespace yx::avm2

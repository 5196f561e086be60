// Reading an ABC file. Counts read from the file are checked against the bytes left before
// anything is reserved, and every index is checked against its pool, so a damaged file gives
// an error naming the offset instead of a huge allocation or a dangling index.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/format/Abc.h"
#include "engine/format/BitReader.h"

namespace yx::format::abc {

// True only for the five attribute kinds, each the "A" variant of a QName, RTQName, RTQNameL,
// Multiname or MultinameL; TypeName and every plain kind give false.
bool Multiname::isAttribute() const {
    switch (kind) {
    case MultinameKind::QNameA:
    case MultinameKind::RTQNameA:
    case MultinameKind::RTQNameLA:
    case MultinameKind::MultinameA:
    case MultinameKind::MultinameLA: return true;
    default: return false;
    }
}

// The four RTQName kinds leave the namespace to runtime; RTQNameL and RTQNameLA also answer true
// in hasRuntimeName, so both parts come from the stack.
bool Multiname::hasRuntimeNs() const {
    return kind == MultinameKind::RTQName || kind == MultinameKind::RTQNameA ||
           kind == MultinameKind::RTQNameL || kind == MultinameKind::RTQNameLA;
}

// True for the four "L" kinds, whose name is not stored; together with hasRuntimeNs this tells how
// many values a lookup takes from the stack.
bool Multiname::hasRuntimeName() const {
    return kind == MultinameKind::RTQNameL || kind == MultinameKind::RTQNameLA ||
           kind == MultinameKind::MultinameL || kind == MultinameKind::MultinameLA;
}

namespace {

// Holds one reader, the file being built and the first error; read moves the file out, so each
// AbcReader serves a single parse.
class AbcReader {
public:
    AbcReader(std::span<const uint8_t> data, size_t base) : r_(data, base) {}

    // Sections are read in file order, and each later section only indexes tables already filled:
    // pools, then methods, metadata, classes, scripts and bodies. The chain stops at the first
    // failed section.
    Result<AbcFile> read() {
        f_.minorVersion = r_.u16();
        f_.majorVersion = r_.u16();
        if (!readPools() || !readMethods() || !readMetadata() || !readClasses() ||
            !readScripts() || !readBodies())
            return error();
        // Every section can pass its own checks while the last reads ran off the end, so the
        // reader's failed flag is checked once more before the file is handed out.
        if (r_.failed()) return fail("ABC data ends early"), error();
        return std::move(f_);
    }

private:
    // u30/u32 share the variable-length encoding; s32 is the same bits read as signed.
    uint32_t u30() { return r_.encodedU32(); }
    // The cast keeps the 32 bits and reinterprets them, so an encoded 0xFFFFFFFF becomes -1.
    int32_t s32() { return int32_t(r_.encodedU32()); }

    // Keeps only the first message and its offset, so a later check cannot hide the cause. It
    // always returns false, which lets callers write `return fail(...)` or `return ok ||
    // fail(...)`.
    bool fail(std::string message) {
        if (err_.empty()) {
            err_ = std::move(message);
            errOffset_ = r_.offset();
        }
        return false;
    }
    // If a section failed without recording a message, the only cause left is running out of data,
    // so that message is filled in here.
    Error error() {
        if (err_.empty()) fail("ABC data ends early");
        return Error{"ABC: " + err_, -1, errOffset_};
    }
    // Reads a count of records of at least `minBytes` each, refusing counts the data cannot hold.
    // Constant pools count their implicit entry 0, which takes no bytes (`pool`).
    bool count(uint32_t& n, size_t minBytes, const char* what, bool pool = false) {
        // The stored count is checked before any loop or reserve runs. For example, a doubles
        // count of 3 means 2 stored entries of 8 bytes each, so 16 bytes must remain; pool counts
        // 0 and 1 both mean no stored entries.
        n = u30();
        if (r_.failed()) return fail(std::string("ABC data ends early in ") + what);
        uint64_t stored = pool && n > 0 ? uint64_t(n) - 1 : n;
        if (!r_.canHold(stored, minBytes)) return fail(std::string("too many ") + what + " for the data left");
        return true;
    }
    // A value read after the data ended is treated as garbage, so it is reported as an early end
    // rather than as an out-of-range index.
    bool index(uint32_t i, size_t size, const char* what) {
        if (r_.failed()) return fail("ABC data ends early");
        if (i >= size) return fail(std::string(what) + " index " + std::to_string(i) + " out of range");
        return true;
    }
    // These helpers compare against the current pool size. While the pools are being read, only
    // entries already read pass, and every later section sees the full pools.
    bool str(uint32_t i) { return index(i, f_.strings.size(), "string"); }
    bool ns(uint32_t i) { return index(i, f_.namespaces.size(), "namespace"); }
    bool mn(uint32_t i) { return index(i, f_.multinames.size(), "multiname"); }

    // Each pool only refers to pools before it: namespaces to strings, sets to namespaces,
    // multinames to all three. Stored entries are appended after the implicit entry 0 that AbcFile
    // already holds.
    bool readPools() {
        uint32_t n;
        if (!count(n, 1, "ints", true)) return false;
        for (uint32_t i = 1; i < n; ++i) f_.ints.push_back(s32());
        if (!count(n, 1, "uints", true)) return false;
        for (uint32_t i = 1; i < n; ++i) f_.uints.push_back(u30());
        if (!count(n, 8, "doubles", true)) return false;
        // The doubles pool starts empty in AbcFile, so its implicit entry 0, NaN, is added here
        // before the stored values.
        f_.doubles.push_back(std::numeric_limits<double>::quiet_NaN());
        for (uint32_t i = 1; i < n; ++i) {
            // Stored little-endian as one 64-bit value.
            uint64_t bits = r_.u64();
            double d;
            // memcpy copies the 64 bits unchanged into the double without violating aliasing
            // rules.
            std::memcpy(&d, &bits, 8);
            f_.doubles.push_back(d);
        }
        if (!count(n, 1, "strings", true)) return false;
        for (uint32_t i = 1; i < n; ++i) {
            uint32_t len = u30();
            // The length is checked against the bytes left before the string is built, so a
            // damaged length cannot request a huge copy.
            if (len > r_.remaining()) return fail("string longer than the data left");
            f_.strings.push_back(r_.str(len));
        }
        if (!count(n, 2, "namespaces", true)) return false;
        for (uint32_t i = 1; i < n; ++i) {
            Namespace s;
            uint8_t k = r_.u8();
            switch (k) {
            // Only the byte values of NsKind pass, so the cast below always yields a named
            // enumerator.
            case 0x08: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x05: break;
            default: return fail("unknown namespace kind " + std::to_string(k));
            }
            s.kind = NsKind(k);
            s.name = u30();
            if (!str(s.name)) return false;
            f_.namespaces.push_back(s);
        }
        if (!count(n, 1, "namespace sets", true)) return false;
        for (uint32_t i = 1; i < n; ++i) {
            uint32_t c;
            // Sets have no implicit entry, so every stored namespace counts (pool is false).
            if (!count(c, 1, "namespaces in a set")) return false;
            std::vector<uint32_t> set;
            for (uint32_t j = 0; j < c; ++j) {
                uint32_t x = u30();
                // Index 0 cannot stand for a namespace inside a set.
                if (!ns(x)) return false;
                // This runs after ns(), so an out-of-range index is reported as that rather than
                // as namespace 0.
                if (x == 0) return fail("namespace set holds namespace 0");
                set.push_back(x);
            }
            f_.nsSets.push_back(std::move(set));
        }
        if (!count(n, 1, "multinames", true)) return false;
        for (uint32_t i = 1; i < n; ++i) {
            Multiname m;
            // The multiname's own index is passed so a TypeName can be held to earlier entries.
            if (!readMultiname(m, i)) return false;
            f_.multinames.push_back(std::move(m));
        }
        return true;
    }

    // The byte is cast before it is known. An unknown value matches no case and falls through to
    // the error at the end.
    bool readMultiname(Multiname& m, uint32_t self) {
        uint8_t k = r_.u8();
        m.kind = MultinameKind(k);
        switch (m.kind) {
        case MultinameKind::QName:
        case MultinameKind::QNameA:
            m.ns = u30();
            m.name = u30();
            return ns(m.ns) && str(m.name);
        case MultinameKind::RTQName:
        case MultinameKind::RTQNameA:
            m.name = u30();
            return str(m.name);
        case MultinameKind::RTQNameL:
        // Both name and namespace come from the stack, so nothing follows the kind byte.
        case MultinameKind::RTQNameLA: return !r_.failed() || fail("ABC data ends early");
        case MultinameKind::Multiname:
        case MultinameKind::MultinameA:
            m.name = u30();
            m.nsSet = u30();
            if (!str(m.name) || !index(m.nsSet, f_.nsSets.size(), "namespace set")) return false;
            return m.nsSet != 0 || fail("multiname without a namespace set");
        case MultinameKind::MultinameL:
        case MultinameKind::MultinameLA:
            m.nsSet = u30();
            if (!index(m.nsSet, f_.nsSets.size(), "namespace set")) return false;
            return m.nsSet != 0 || fail("multiname without a namespace set");
        case MultinameKind::TypeName: {
            m.base = u30();
            uint32_t c;
            if (!count(c, 1, "type parameters")) return false;
            // The parameters are read first and checked after the loop. count has already
            // guaranteed at least one byte per parameter.
            for (uint32_t j = 0; j < c; ++j) m.params.push_back(u30());
            // A type name may only refer to names before itself: no cycles.
            if (m.base >= self) return fail("type name refers forward");
            for (uint32_t p : m.params)
                if (p >= self) return fail("type parameter refers forward");
            // The parameter reads may have run past the end even though every value compared below
            // `self`.
            return !r_.failed() || fail("ABC data ends early");
        }
        }
        return fail("unknown multiname kind " + std::to_string(k));
    }

    // The caller sets c.index first, because the file stores the index before the kind byte. The
    // index is checked against the pool the kind selects; the four fixed values check nothing.
    bool readConst(ConstRef& c) {
        uint8_t k = r_.u8();
        c.kind = ConstKind(k);
        size_t size = 0;
        switch (c.kind) {
        case ConstKind::Int: size = f_.ints.size(); break;
        case ConstKind::UInt: size = f_.uints.size(); break;
        case ConstKind::Double: size = f_.doubles.size(); break;
        case ConstKind::Utf8: size = f_.strings.size(); break;
        case ConstKind::True:
        case ConstKind::False:
        case ConstKind::Null:
        case ConstKind::Undefined: return true;
        case ConstKind::PrivateNs:
        case ConstKind::Namespace:
        case ConstKind::PackageNs:
        case ConstKind::PackageInternalNs:
        case ConstKind::ProtectedNs:
        case ConstKind::ExplicitNs:
        case ConstKind::StaticProtectedNs: size = f_.namespaces.size(); break;
        default: return fail("unknown constant kind " + std::to_string(k));
        }
        return index(c.index, size, "constant");
    }

    bool readMethods() {
        uint32_t n;
        // At least 4 bytes per method: the parameter count, the return type, the name and the
        // flags.
        if (!count(n, 4, "methods")) return false;
        // The reserve is bounded because count has already tied n to the bytes left.
        f_.methods.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            Method m;
            uint32_t params = u30();
            if (!r_.canHold(params, 1)) return fail("too many parameters for the data left");
            m.returnType = u30();
            if (!mn(m.returnType)) return false;
            for (uint32_t j = 0; j < params; ++j) {
                uint32_t t = u30();
                if (!mn(t)) return false;
                m.paramTypes.push_back(t);
            }
            m.name = u30();
            if (!str(m.name)) return false;
            m.flags = r_.u8();
            // Defaults cover the last parameters. For example, with 3 parameters and 2 defaults,
            // the defaults belong to the second and third.
            if (m.flags & HasOptional) {
                uint32_t c = u30();
                if (c > params) return fail("more optional parameters than parameters");
                for (uint32_t j = 0; j < c; ++j) {
                    ConstRef v;
                    v.index = u30();
                    if (!readConst(v)) return false;
                    m.optional.push_back(v);
                }
            }
            // When the flag is set, the file holds one name per parameter and no separate count.
            if (m.flags & HasParamNames) {
                for (uint32_t j = 0; j < params; ++j) {
                    uint32_t s = u30();
                    if (!str(s)) return false;
                    m.paramNames.push_back(s);
                }
            }
            f_.methods.push_back(std::move(m));
        }
        return true;
    }

    // Metadata comes after methods and before classes, so the trait metadata indices checked in
    // readTraits refer to a complete table.
    bool readMetadata() {
        uint32_t n;
        if (!count(n, 2, "metadata")) return false;
        for (uint32_t i = 0; i < n; ++i) {
            Metadata md;
            md.name = u30();
            if (!str(md.name)) return false;
            uint32_t c;
            if (!count(c, 2, "metadata items")) return false;
            // The file lists all keys and then all values, so the items are sized first and filled
            // in two passes; both indices of each item are then checked.
            md.items.resize(c);
            for (auto& it : md.items) it.key = u30();
            for (auto& it : md.items) it.value = u30();
            for (auto& it : md.items)
                if (!str(it.key) || !str(it.value)) return false;
            f_.metadata.push_back(std::move(md));
        }
        return true;
    }

    bool readTraits(std::vector<Trait>& out) {
        uint32_t n;
        if (!count(n, 3, "traits")) return false;
        out.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            Trait t;
            t.name = u30();
            if (!mn(t.name)) return false;
            // Index 0 is refused even though its default kind is QName, so every trait has a real
            // name.
            if (f_.multinames[t.name].kind != MultinameKind::QName || t.name == 0)
                return fail("trait name is not a qualified name");
            uint8_t kind = r_.u8();
            // The low nibble is the kind and the high nibble the attributes. For example, 0x41 is
            // a Method trait carrying TraitMetadata.
            t.kind = TraitKind(kind & 0x0F);
            t.attrs = kind >> 4;
            switch (t.kind) {
            case TraitKind::Slot:
            case TraitKind::Const:
                t.slotId = u30();
                t.typeName = u30();
                if (!mn(t.typeName)) return false;
                t.value.index = u30();
                // Value index 0 means no initial value. In that case no kind byte follows, and the
                // value stays Undefined with index 0.
                if (t.value.index != 0 && !readConst(t.value)) return false;
                break;
            case TraitKind::Class:
                t.slotId = u30();
                t.index = u30();
                // The sum is the full class count in every section. While instances are read,
                // classes is still empty and classCount_ holds n; afterwards classes has n entries
                // and classCount_ is 0.
                if (!index(t.index, f_.classes.size() + classCount_, "class")) return false;
                break;
            case TraitKind::Function:
                t.slotId = u30();
                t.index = u30();
                // Methods are all read before any traits, so this checks against the complete
                // method table.
                if (!index(t.index, f_.methods.size(), "method")) return false;
                break;
            case TraitKind::Method:
            case TraitKind::Getter:
            case TraitKind::Setter:
                t.dispId = u30();
                t.index = u30();
                if (!index(t.index, f_.methods.size(), "method")) return false;
                break;
            default: return fail("unknown trait kind " + std::to_string(kind & 0x0F));
            }
            if (t.attrs & TraitMetadata) {
                uint32_t c;
                if (!count(c, 1, "trait metadata")) return false;
                for (uint32_t j = 0; j < c; ++j) {
                    uint32_t m = u30();
                    if (!index(m, f_.metadata.size(), "metadata")) return false;
                    t.metadata.push_back(m);
                }
            }
            out.push_back(std::move(t));
        }
        return true;
    }

    // All instances come first and then all classes, with instances[i] matching classes[i]. At
    // least 6 bytes are required per class pair.
    bool readClasses() {
        uint32_t n;
        if (!count(n, 6, "classes")) return false;
        classCount_ = n; // class traits may name any class of the file
        f_.instances.resize(n);
        for (auto& in : f_.instances) {
            in.name = u30();
            in.superName = u30();
            if (!mn(in.name) || !mn(in.superName)) return false;
            if (f_.multinames[in.name].kind != MultinameKind::QName || in.name == 0)
                return fail("class name is not a qualified name");
            in.flags = r_.u8();
            if (in.flags & ClassProtectedNs) {
                in.protectedNs = u30();
                if (!ns(in.protectedNs)) return false;
            }
            uint32_t c;
            if (!count(c, 1, "interfaces")) return false;
            for (uint32_t j = 0; j < c; ++j) {
                uint32_t x = u30();
                if (!mn(x)) return false;
                in.interfaces.push_back(x);
            }
            in.init = u30();
            if (!index(in.init, f_.methods.size(), "method")) return false;
            if (!readTraits(in.traits)) return false;
        }
        // The classes vector now supplies the count, so the offset is cleared to keep the sum at
        // n.
        classCount_ = 0;
        f_.classes.resize(n);
        for (auto& cl : f_.classes) {
            cl.init = u30();
            if (!index(cl.init, f_.methods.size(), "method")) return false;
            if (!readTraits(cl.traits)) return false;
        }
        return true;
    }

    bool readScripts() {
        uint32_t n;
        if (!count(n, 2, "scripts")) return false;
        // Scripts need at least 2 bytes each: the init index and a trait count.
        f_.scripts.resize(n);
        for (auto& s : f_.scripts) {
            s.init = u30();
            if (!index(s.init, f_.methods.size(), "method")) return false;
            if (!readTraits(s.traits)) return false;
        }
        return true;
    }

    // Bodies come last, when every method exists. Each body links itself into its Method, which
    // also catches a second body for the same method.
    bool readBodies() {
        uint32_t n;
        if (!count(n, 6, "method bodies")) return false;
        f_.bodies.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            MethodBody b;
            b.method = u30();
            if (!index(b.method, f_.methods.size(), "method")) return false;
            if (f_.methods[b.method].body >= 0) return fail("method has two bodies");
            b.maxStack = u30();
            b.localCount = u30();
            b.initScopeDepth = u30();
            b.maxScopeDepth = u30();
            uint32_t len = u30();
            // The length is checked against the bytes left before copying, like string lengths.
            if (len > r_.remaining()) return fail("method code longer than the data left");
            // The start is recorded before the copy advances the reader, so it is where the first
            // code byte sits.
            b.codeOffset = r_.offset();
            b.code = r_.copyBytes(len);
            uint32_t c;
            if (!count(c, 5, "exception records")) return false;
            for (uint32_t j = 0; j < c; ++j) {
                ExceptionRecord e;
                e.from = u30();
                e.to = u30();
                e.target = u30();
                e.type = u30();
                e.varName = u30();
                // Only the two multiname indices are checked here; the three code offsets are
                // stored as read.
                if (!mn(e.type) || !mn(e.varName)) return false;
                b.exceptions.push_back(e);
            }
            if (!readTraits(b.traits)) return false;
            // The size before the push_back is the index the new body will have.
            f_.methods[b.method].body = int(f_.bodies.size());
            f_.bodies.push_back(std::move(b));
        }
        return true;
    }

    // The shared cursor: every read and every error offset goes through it.
    BitReader r_;
    AbcFile f_;
    // Set to the class count while instance traits are read, and 0 at all other times; it is used
    // only in the class-index check.
    uint32_t classCount_ = 0;
    std::string err_;
    size_t errOffset_ = 0;
};

} // namespace

// A temporary reader parses the span once and returns either the file or the first error, with
// baseOffset added to reported positions through the reader.
Result<AbcFile> parseAbc(std::span<const uint8_t> data, size_t baseOffset) {
    return AbcReader(data, baseOffset).read();
}

} // namespace yx::format::abc

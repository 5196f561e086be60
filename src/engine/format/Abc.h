#pragma once
// An ActionScript 3 bytecode file (ABC, the body of a DoABC tag) as plain values. Every index
// into a constant pool is checked while reading, so users may index the pools directly;
// method and class indices are checked too. Code bytes are kept raw: the script machine
// decodes and verifies them itself.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/format/Result.h"

namespace yx::format::abc {

enum class NsKind : uint8_t {
    Namespace = 0x08,
    Package = 0x16,
    PackageInternal = 0x17,
    Protected = 0x18,
    Explicit = 0x19,
    StaticProtected = 0x1A,
    Private = 0x05,
};

struct Namespace {
    NsKind kind = NsKind::Namespace;
    uint32_t name = 0; // string index (0: the empty/any name)
    bool operator==(const Namespace&) const = default;
};

enum class MultinameKind : uint8_t {
    QName = 0x07,
    QNameA = 0x0D,
    RTQName = 0x0F,
    RTQNameA = 0x10,
    RTQNameL = 0x11,
    RTQNameLA = 0x12,
    Multiname = 0x09,
    MultinameA = 0x0E,
    MultinameL = 0x1B,
    MultinameLA = 0x1C,
    TypeName = 0x1D,
};

struct Multiname {
    MultinameKind kind = MultinameKind::QName;
    uint32_t ns = 0;    // QName: namespace index
    uint32_t name = 0;  // QName, RTQName, Multiname: string index (0: any name)
    uint32_t nsSet = 0; // Multiname, MultinameL: namespace set index
    uint32_t base = 0;  // TypeName: multiname of the generic type (Vector)
    std::vector<uint32_t> params; // TypeName: multinames of the type parameters
    bool operator==(const Multiname&) const = default;

    bool isAttribute() const;
    bool hasRuntimeNs() const;   // the namespace comes from the stack
    bool hasRuntimeName() const; // the name comes from the stack
};

// The value kinds of optional parameters and slot initialisers.
enum class ConstKind : uint8_t {
    Undefined = 0x00,
    Utf8 = 0x01,
    Int = 0x03,
    UInt = 0x04,
    PrivateNs = 0x05,
    Double = 0x06,
    Namespace = 0x08,
    False = 0x0A,
    True = 0x0B,
    Null = 0x0C,
    PackageNs = 0x16,
    PackageInternalNs = 0x17,
    ProtectedNs = 0x18,
    ExplicitNs = 0x19,
    StaticProtectedNs = 0x1A,
};

struct ConstRef {
    ConstKind kind = ConstKind::Undefined;
    uint32_t index = 0;
    bool operator==(const ConstRef&) const = default;
};

enum MethodFlag : uint8_t {
    NeedArguments = 0x01,
    NeedActivation = 0x02,
    NeedRest = 0x04,
    HasOptional = 0x08,
    IgnoreRest = 0x10,
    Native = 0x20,
    SetDxns = 0x40,
    HasParamNames = 0x80,
};

struct Method {
    uint32_t returnType = 0;              // multiname index (0: any)
    std::vector<uint32_t> paramTypes;     // multiname indices
    uint32_t name = 0;                    // string index
    uint8_t flags = 0;
    std::vector<ConstRef> optional;       // defaults of the last parameters
    std::vector<uint32_t> paramNames;     // string indices
    int body = -1;                        // index into AbcFile::bodies, -1: none
    bool operator==(const Method&) const = default;
};

struct MetadataItem {
    uint32_t key = 0, value = 0; // string indices (key 0: no key)
    bool operator==(const MetadataItem&) const = default;
};

struct Metadata {
    uint32_t name = 0;
    std::vector<MetadataItem> items;
    bool operator==(const Metadata&) const = default;
};

enum class TraitKind : uint8_t { Slot = 0, Method = 1, Getter = 2, Setter = 3, Class = 4, Function = 5, Const = 6 };

enum TraitAttr : uint8_t { TraitFinal = 0x1, TraitOverride = 0x2, TraitMetadata = 0x4 };

struct Trait {
    uint32_t name = 0; // multiname index, always a QName
    TraitKind kind = TraitKind::Slot;
    uint8_t attrs = 0;
    uint32_t slotId = 0;   // Slot, Const, Class, Function (0: assigned by the machine)
    uint32_t dispId = 0;   // Method, Getter, Setter
    uint32_t typeName = 0; // Slot, Const: multiname index (0: any)
    ConstRef value;        // Slot, Const: initial value (Undefined with index 0: none)
    uint32_t index = 0;    // Class: class index; Method, Getter, Setter, Function: method index
    std::vector<uint32_t> metadata;
    bool operator==(const Trait&) const = default;
};

enum InstanceFlag : uint8_t { ClassSealed = 0x01, ClassFinal = 0x02, ClassInterface = 0x04, ClassProtectedNs = 0x08 };

struct Instance {
    uint32_t name = 0, superName = 0; // multiname indices
    uint8_t flags = 0;
    uint32_t protectedNs = 0;         // namespace index when ClassProtectedNs
    std::vector<uint32_t> interfaces; // multiname indices
    uint32_t init = 0;                // method index of the constructor
    std::vector<Trait> traits;
    bool operator==(const Instance&) const = default;
};

struct Class {
    uint32_t init = 0; // method index of the static initialiser
    std::vector<Trait> traits;
    bool operator==(const Class&) const = default;
};

struct Script {
    uint32_t init = 0;
    std::vector<Trait> traits;
    bool operator==(const Script&) const = default;
};

struct ExceptionRecord {
    uint32_t from = 0, to = 0, target = 0; // code offsets
    uint32_t type = 0, varName = 0;        // multiname indices (0: any / none)
    bool operator==(const ExceptionRecord&) const = default;
};

struct MethodBody {
    uint32_t method = 0;
    uint32_t maxStack = 0, localCount = 0, initScopeDepth = 0, maxScopeDepth = 0;
    std::vector<uint8_t> code;
    size_t codeOffset = 0; // where the code starts in the ABC data (for error reports)
    std::vector<ExceptionRecord> exceptions;
    std::vector<Trait> traits; // the activation object's slots
    bool operator==(const MethodBody&) const = default;
};

struct AbcFile {
    uint16_t minorVersion = 16, majorVersion = 46;
    // Pool entry 0 is the implicit default (0, 0, NaN, "", any namespace, empty set, any name).
    std::vector<int32_t> ints{0};
    std::vector<uint32_t> uints{0};
    std::vector<double> doubles;
    std::vector<std::string> strings{std::string()}; // UTF-8 as stored
    std::vector<Namespace> namespaces{Namespace{}};
    std::vector<std::vector<uint32_t>> nsSets{{}};
    std::vector<Multiname> multinames{Multiname{}};
    std::vector<Method> methods;
    std::vector<Metadata> metadata;
    std::vector<Instance> instances; // instances[i] pairs with classes[i]
    std::vector<Class> classes;
    std::vector<Script> scripts;
    std::vector<MethodBody> bodies;
};

// Reads a whole ABC file. `baseOffset` is where `data` starts in the movie (for errors).
Result<AbcFile> parseAbc(std::span<const uint8_t> data, size_t baseOffset = 0);

} // namespace yx::format::abc

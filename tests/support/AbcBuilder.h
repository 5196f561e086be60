#pragma once
// A small ABC assembler for tests: constant pools, methods with bodies, classes and
// scripts, written as the bytes Flash Player reads.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace yx::avm2::test {

// Instruction bytes of one method body.
class CodeBuilder {
public:
    CodeBuilder& op(uint8_t code) { bytes.push_back(code); return *this; }
    CodeBuilder& u8(uint8_t v) { bytes.push_back(v); return *this; }
    CodeBuilder& u30(uint32_t v);
    CodeBuilder& s24(int32_t v);
    // op + one u30 operand / two u30 operands.
    CodeBuilder& op(uint8_t code, uint32_t a) { return op(code).u30(a); }
    CodeBuilder& op(uint8_t code, uint32_t a, uint32_t b) { return op(code).u30(a).u30(b); }
    // A branch to byte offset `target` (measured from the start of the code).
    CodeBuilder& branch(uint8_t code, size_t target);
    size_t size() const { return bytes.size(); }
    std::vector<uint8_t> bytes;
};

struct ExceptionSpec {
    uint32_t from, to, target, type = 0, varName = 0;
};

struct TraitSpec {
    uint32_t name;      // multiname
    uint8_t kind;       // 0 slot, 1 method, 2 getter, 3 setter, 4 class, 5 function, 6 const
    uint32_t slotOrDisp = 0;
    uint32_t index = 0; // class/method index, or slot type name
    uint32_t valueIndex = 0;
    uint8_t valueKind = 0;
};

class AbcBuilder {
public:
    uint32_t string(const std::string& s);
    uint32_t intConst(int32_t v);
    uint32_t doubleConst(double v);
    uint32_t ns(uint8_t kind, const std::string& uri);
    uint32_t publicNs() { return ns(0x16, ""); }
    uint32_t qname(uint32_t ns, const std::string& local);
    uint32_t publicName(const std::string& local) { return qname(publicNs(), local); }
    uint32_t nsSet(std::initializer_list<uint32_t> nss);
    uint32_t multinameL(uint32_t set);
    // An attribute name (QNameA), and a name looked up in a namespace set (Multiname;
    // an empty local name stands for "*").
    uint32_t attrName(uint32_t ns, const std::string& local);
    uint32_t multiname(const std::string& local, uint32_t set);
    // A parameterised type name with one parameter (Vector.<T>): both are multiname indices.
    uint32_t typeName(uint32_t base, uint32_t param);
    // A method signature: `params` untyped parameters; returns its index.
    uint32_t method(uint32_t params = 0, uint8_t flags = 0, uint32_t name = 0);
    void body(uint32_t method, uint32_t maxStack, uint32_t locals, uint32_t initScope, uint32_t maxScope,
              const CodeBuilder& code, std::vector<ExceptionSpec> exceptions = {},
              std::vector<TraitSpec> traits = {});
    // A class: instance and static traits, constructor and static initialiser.
    uint32_t addClass(uint32_t name, uint32_t superName, uint8_t flags, uint32_t iinit, uint32_t cinit,
                      std::vector<TraitSpec> instanceTraits = {}, std::vector<TraitSpec> classTraits = {});
    void script(uint32_t init, std::vector<TraitSpec> traits = {});
    std::vector<uint8_t> bytes() const;

    // A script that runs `code` (scope: the global object) as its initialiser.
    static std::vector<uint8_t> scriptOnly(AbcBuilder& b, const CodeBuilder& code, uint32_t maxStack = 8,
                                           uint32_t locals = 4);

private:
    struct MethodRec { uint32_t params; uint8_t flags; uint32_t name; };
    struct BodyRec {
        uint32_t method, maxStack, locals, initScope, maxScope;
        std::vector<uint8_t> code;
        std::vector<ExceptionSpec> exceptions;
        std::vector<TraitSpec> traits;
    };
    struct ClassRec {
        uint32_t name, superName, iinit, cinit;
        uint8_t flags;
        std::vector<TraitSpec> itraits, ctraits;
    };
    struct ScriptRec { uint32_t init; std::vector<TraitSpec> traits; };

    std::vector<int32_t> ints_;
    std::vector<double> doubles_;
    std::vector<std::string> strings_;
    std::vector<std::pair<uint8_t, uint32_t>> namespaces_;
    std::vector<std::vector<uint32_t>> nsSets_;
    struct Mn { uint8_t kind; uint32_t a, b; };
    std::vector<Mn> multinames_;
    std::vector<MethodRec> methods_;
    std::vector<BodyRec> bodies_;
    std::vector<ClassRec> classes_;
    std::vector<ScriptRec> scripts_;
};

} // namespace yx::avm2::test

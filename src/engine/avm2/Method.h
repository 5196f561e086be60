#pragma once
// A loaded ABC file and its methods. Each method body is decoded once, on first call, into
// instructions with resolved operands and jump targets, and verified before it runs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/avm2/Object.h"
#include "engine/format/Abc.h"

namespace yx::avm2 {

namespace abc = yx::format::abc;

struct Instr {
    uint8_t op = 0;
    uint32_t a = 0, b = 0; // operands; branch targets are instruction indices
    uint32_t offset = 0;   // byte offset of the instruction in the body (exceptions, errors)
};

struct Handler {
    uint32_t from = 0, to = 0, target = 0; // instruction indices; [from, to)
    uint32_t type = 0, varName = 0;        // multiname indices
};

struct Code {
    std::vector<Instr> instrs;
    std::vector<uint32_t> switchTargets; // lookupswitch: [a .. a+b) (default first)
    std::vector<Handler> handlers;
    uint32_t maxStack = 0, localCount = 0, maxScope = 0;
};

struct RtMultiname {
    abc::MultinameKind kind = abc::MultinameKind::QName;
    String* local = nullptr;            // null: any name, or a runtime name
    std::vector<const Ns*> nss;
    bool attribute = false, rtNs = false, rtName = false, anyNs = false;
    uint32_t typeBase = 0;
    std::vector<uint32_t> typeParams;
};

struct AbcUnit;

struct Method {
    AbcUnit* unit = nullptr;
    uint32_t index = 0;
    const abc::Method* info = nullptr;
    const abc::MethodBody* body = nullptr;
    std::unique_ptr<Code> code;          // decoded on first call
    std::optional<std::string> verifyError; // set when verification failed
    Traits* activation = nullptr;        // traits of the activation object (made lazily)
    ClassObject* declaringClass = nullptr; // for super and protected access
    bool isStatic = false;
    std::u16string displayName;          // for stack traces: "Class/method" or the name
};

struct ScriptEnv {
    AbcUnit* unit = nullptr;
    uint32_t index = 0;
    Object* global = nullptr;
    enum class State : uint8_t { NotRun, Running, Done } state = State::NotRun;
};

struct AbcUnit {
    std::unique_ptr<abc::AbcFile> file;
    std::vector<String*> strings;
    std::vector<const Ns*> namespaces;
    std::vector<std::vector<const Ns*>> nsSets;
    std::vector<RtMultiname> multinames;
    std::vector<std::unique_ptr<Method>> methods;
    std::vector<ClassObject*> classes; // made by newclass (null before)
    std::vector<ClassObject*> typeCache; // resolved type multinames (null: not yet)
    std::vector<std::unique_ptr<ScriptEnv>> scripts;
};

} // namespace yx::avm2

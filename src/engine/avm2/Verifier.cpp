// Decoding a method body into instructions and verifying it before it first runs: operands
// inside their pools, branch targets on instruction starts, the operand and scope stacks
// within their declared sizes and balanced where paths meet, locals within the frame, and
// no path running off the end. A failure becomes a VerifyError with Flash Player's number.
#include <algorithm>
#include <deque>

#include "engine/avm2/ErrorMessages.h"
#include "engine/avm2/Opcodes.h"
#include "engine/avm2/Vm.h"
#include "engine/format/BitReader.h"

namespace yx::avm2 {

namespace {

struct VerifyFail {
    int id;
    std::vector<std::string> args;
};

[[noreturn]] void fail(int id, std::vector<std::string> args = {}) { throw VerifyFail{id, std::move(args)}; }

uint32_t poolSize(const AbcUnit& u, Ref r) {
    const auto& f = *u.file;
    switch (r) {
    case Ref::Int: return uint32_t(f.ints.size());
    case Ref::UInt: return uint32_t(f.uints.size());
    case Ref::Double: return uint32_t(f.doubles.size());
    case Ref::String: return uint32_t(f.strings.size());
    case Ref::Namespace: return uint32_t(f.namespaces.size());
    case Ref::Multiname: return uint32_t(f.multinames.size());
    case Ref::Method: return uint32_t(f.methods.size());
    case Ref::Class: return uint32_t(f.classes.size());
    default: return UINT32_MAX;
    }
}

class Decoder {
public:
    Decoder(Method& m) : m_(m), unit_(*m.unit), body_(*m.body) {}

    std::unique_ptr<Code> run() {
        auto code = std::make_unique<Code>();
        c_ = code.get();
        c_->maxStack = body_.maxStack;
        c_->localCount = body_.localCount;
        c_->maxScope = body_.maxScopeDepth > body_.initScopeDepth ? body_.maxScopeDepth - body_.initScopeDepth : 0;
        decode();
        resolveTargets();
        checkOperands();
        flow();
        return code;
    }

private:
    void decode() {
        const auto& bytes = body_.code;
        format::BitReader r(bytes);
        std::vector<int32_t> rawTargets;
        while (!r.atEnd()) {
            Instr in;
            in.offset = uint32_t(r.position());
            in.op = r.u8();
            const OpInfo& info = opInfo(in.op);
            switch (info.operands) {
            case Operands::Invalid:
                fail(1011, {toUtf8(m_.displayName), std::to_string(in.op), std::to_string(in.offset)});
            case Operands::None: break;
            case Operands::U30: in.a = r.encodedU32(); break;
            case Operands::U30U30:
                in.a = r.encodedU32();
                in.b = r.encodedU32();
                break;
            case Operands::U8: in.a = r.u8(); break;
            case Operands::Branch: {
                uint32_t lo = r.u8(), mid = r.u8(), hi = r.u8();
                int32_t rel = int32_t((lo | mid << 8 | hi << 16) << 8) >> 8;
                in.a = uint32_t(int64_t(r.position()) + rel); // absolute byte target for now
                break;
            }
            case Operands::Switch: {
                auto s24 = [&]() {
                    uint32_t lo = r.u8(), mid = r.u8(), hi = r.u8();
                    return int32_t((lo | mid << 8 | hi << 16) << 8) >> 8;
                };
                int32_t def = s24();
                uint32_t count = r.encodedU32();
                if (!r.canHold(uint64_t(count) + 1, 3)) fail(1021);
                in.a = uint32_t(c_->switchTargets.size());
                in.b = count + 2;
                c_->switchTargets.push_back(uint32_t(int64_t(in.offset) + def));
                for (uint32_t i = 0; i <= count; ++i) c_->switchTargets.push_back(uint32_t(int64_t(in.offset) + s24()));
                break;
            }
            case Operands::Debug:
                r.u8();
                in.a = r.encodedU32();
                r.u8();
                r.encodedU32();
                break;
            }
            if (r.failed()) fail(1020); // an instruction cut off by the end of the code
            c_->instrs.push_back(in);
        }
    }

    uint32_t indexOfOffset(uint32_t offset, bool exact) {
        auto it = std::lower_bound(c_->instrs.begin(), c_->instrs.end(), offset,
                                   [](const Instr& i, uint32_t o) { return i.offset < o; });
        if (exact && (it == c_->instrs.end() || it->offset != offset)) fail(1021);
        return uint32_t(it - c_->instrs.begin());
    }

    void resolveTargets() {
        for (Instr& in : c_->instrs)
            if (opInfo(in.op).operands == Operands::Branch) in.a = indexOfOffset(in.a, true);
        for (uint32_t& t : c_->switchTargets) t = indexOfOffset(t, true);
        for (const auto& e : body_.exceptions) {
            if (e.from > e.to || e.to > body_.code.size()) fail(1054);
            Handler h;
            h.from = indexOfOffset(e.from, false);
            h.to = indexOfOffset(e.to, false);
            h.target = indexOfOffset(e.target, true);
            h.type = e.type;
            h.varName = e.varName;
            c_->handlers.push_back(h);
        }
    }

    void checkRef(Ref ref, uint32_t v) {
        if (ref == Ref::Local) {
            if (v >= c_->localCount) fail(1025, {std::to_string(v)});
        } else if (ref == Ref::Exception) {
            if (v >= body_.exceptions.size()) fail(1107);
        } else if (ref != Ref::None && ref != Ref::Count) {
            uint32_t size = poolSize(unit_, ref);
            // Entry 0 of a pool is only valid where it means "any" (multinames).
            bool zeroOk = ref == Ref::Multiname || ref == Ref::Method || ref == Ref::Class;
            if (v >= size || (v == 0 && !zeroOk))
                fail(1032, {std::to_string(v), std::to_string(size)});
        }
    }

    void checkOperands() {
        for (const Instr& in : c_->instrs) {
            const OpInfo& info = opInfo(in.op);
            checkRef(info.refA, in.a);
            checkRef(info.refB, in.b);
            if (in.op == op::getlocal0 + 0 || (in.op >= op::getlocal0 && in.op <= op::setlocal3)) {
                uint32_t reg = (in.op - op::getlocal0) & 3;
                if (reg >= c_->localCount) fail(1025, {std::to_string(reg)});
            }
            if (info.refA == Ref::Multiname && in.a == 0) fail(1032, {"0", std::to_string(poolSize(unit_, Ref::Multiname))});
        }
    }

    // Stack and scope depths along every path (a worklist over instruction indices).
    void flow() {
        const size_t n = c_->instrs.size();
        if (n == 0) fail(1020);
        std::vector<int> stackAt(n, -1), scopeAt(n, -1);
        std::deque<uint32_t> work;
        auto reach = [&](uint32_t i, int stack, int scope) {
            if (i >= n) fail(1020);
            if (stackAt[i] < 0) {
                stackAt[i] = stack;
                scopeAt[i] = scope;
                work.push_back(i);
            } else if (stackAt[i] != stack) {
                fail(1030, {std::to_string(stack), std::to_string(stackAt[i])});
            } else if (scopeAt[i] != scope) {
                fail(1031, {std::to_string(scope), std::to_string(scopeAt[i])});
            }
        };
        reach(0, 0, 0);
        for (const Handler& h : c_->handlers) {
            // A handler's code is reached with the thrown value alone on the stack.
            if (h.target < n && stackAt[h.target] < 0) {
                stackAt[h.target] = 1;
                scopeAt[h.target] = 0;
                work.push_back(h.target);
            }
        }
        while (!work.empty()) {
            uint32_t i = work.front();
            work.pop_front();
            const Instr& in = c_->instrs[i];
            const OpInfo& info = opInfo(in.op);
            int stack = stackAt[i], scope = scopeAt[i];
            int pops = info.pops;
            if (info.popsArgc) pops += int(info.refB == Ref::Count ? in.b : in.a);
            if (in.op == op::newobject) pops += int(in.a); // name/value pairs
            if (info.popsName) {
                const auto& mn = unit_.multinames[in.a];
                pops += (mn.rtName ? 1 : 0) + (mn.rtNs ? 1 : 0);
            }
            if (stack < pops) fail(1024);
            stack = stack - pops + info.pushes;
            if (stack > int(c_->maxStack)) fail(1023);
            if (in.op == op::getscopeobject && int(in.a) >= scope) fail(1019, {std::to_string(in.a)});
            scope += info.scope;
            if (scope < 0) fail(1018);
            if (scope > int(c_->maxScope)) fail(1017);
            if (info.operands == Operands::Switch) {
                for (uint32_t k = 0; k < in.b; ++k) reach(c_->switchTargets[in.a + k], stack, scope);
            } else if (info.branch) {
                reach(in.a, stack, scope);
            }
            if (!info.ends) reach(i + 1, stack, scope);
        }
    }

    Method& m_;
    AbcUnit& unit_;
    const abc::MethodBody& body_;
    Code* c_ = nullptr;
};

} // namespace

const Code& Vm::codeFor(Method& m) {
    if (m.code) return *m.code;
    if (!m.verifyError) {
        try {
            m.code = Decoder(m).run();
            return *m.code;
        } catch (const VerifyFail& f) {
            std::string msg;
            switch (f.args.size()) {
            case 0: msg = formatErrorMessage(f.id); break;
            case 1: msg = formatErrorMessage(f.id, {f.args[0]}); break;
            case 2: msg = formatErrorMessage(f.id, {f.args[0], f.args[1]}); break;
            default: msg = formatErrorMessage(f.id, {f.args[0], f.args[1], f.args[2]}); break;
            }
            m.verifyError = msg;
        }
    }
    throw AsThrow{makeError(classes.verifyError, *m.verifyError, 0)};
}

} // namespace yx::avm2

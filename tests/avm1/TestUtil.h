#pragma once
// Runs assembled bytecode as the root's frame script on a stub host.

#include "Assembler.h"
#include "StubHost.h"

#include <string>

namespace yx::avm1::testing {

inline std::string runCode(const std::vector<uint8_t>& bytes, int version = 10) {
    StubHost host(version);
    auto code = std::make_shared<Code>();
    code->bytes = bytes;
    code->swfVersion = version;
    auto timeline = std::make_shared<Timeline>();
    timeline->frames.resize(1);
    timeline->frames[0].actions.push_back(code);
    host.root().timeline = timeline;
    host.root().enterFrame(1);
    host.runPending();
    return host.output;
}

inline std::string run(const Asm& a, int version = 10) { return runCode(a.finish(), version); }

} // namespace yx::avm1::testing

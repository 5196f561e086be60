#include "FuzzBodies.h"

#include <span>
#include <string>

#include "engine/avm2/Vm.h"
#include "engine/format/Abc.h"

namespace yx::fuzz {

void runAbc(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    if (!format::abc::parseAbc(bytes)) return;
    avm2::Vm vm;
    // Endless code ends quickly: loops by a branch budget, and recursion or calls that go
    // on and on by the script time limit on a clock that moves 50 ms at each reading.
    vm.branchBudget = 20000;
    vm.scriptClockMs = [now = 0.0]() mutable { return now += 50; };
    std::string error;
    vm.loadAbc(bytes, false, error);
    vm.collect();
}

} // namespace yx::fuzz

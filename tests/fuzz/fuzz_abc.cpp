// libFuzzer target: ABC bytes through the reader, the verifier and the interpreter. Runs are
// bounded by a small branch budget so endless loops end as script timeouts, not hangs.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/avm2/Vm.h"
#include "engine/format/Abc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    auto parsed = yx::format::abc::parseAbc(bytes);
    if (!parsed) return 0;
    yx::avm2::Vm vm;
    vm.branchBudget = 20000;
    std::string error;
    vm.loadAbc(bytes, false, error);
    vm.collect();
    return 0;
}

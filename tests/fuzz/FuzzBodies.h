#pragma once
// What each libFuzzer target does with one input, callable from the regression test too.

#include <cstddef>
#include <cstdint>

namespace yx::fuzz {

// The container, tag stream and record readers.
void runFormat(const uint8_t* data, size_t size);
// An action block on a one-clip host; the first byte picks the SWF version.
void runAvm1(const uint8_t* data, size_t size);
// ActionScript 3 bytecode (one ABC block) loaded and its entry script run.
void runAbc(const uint8_t* data, size_t size);

} // namespace yx::fuzz

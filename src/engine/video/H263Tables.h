#pragma once
// The variable-length code tables of ITU-T H.263 (1996) that the Sorenson bitstream uses.

#include "engine/video/Vlc.h"

namespace yx::video::h263 {

// TCOEF values pack (last << 12) | (run << 6) | level; the escape code reads kEscape.
inline constexpr int kEscape = 8191;
inline constexpr int tcoefLast(int v) { return v >> 12; }
inline constexpr int tcoefRun(int v) { return (v >> 6) & 63; }
inline constexpr int tcoefLevel(int v) { return v & 63; }

// MCBPC values pack (mbType << 2) | cbpc; stuffing reads kStuffing.
inline constexpr int kStuffing = 255;

const Vlc& mcbpcIntra();
const Vlc& mcbpcInter();
const Vlc& cbpy();     // intra reading; inter macroblocks invert it
const Vlc& mvd();      // value: difference in half pixels, -32..32 (+-32 reads as 32/-32)
const Vlc& tcoef();

extern const uint8_t kZigzag[64];

} // namespace yx::video::h263

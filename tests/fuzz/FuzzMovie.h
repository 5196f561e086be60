#pragma once
// One fuzz input played as a whole movie: the real player with the ActionScript bridge, the
// Qt bitmap backend and the mixer, run for a few frames with some mouse and key input, and
// (for the renderer's target) each frame drawn. Shared by the libFuzzer targets and the
// regression test that replays every input a campaign found.

#include <cstddef>
#include <cstdint>

namespace yx::fuzz {

enum class MovieRun { Play, PlayAndDraw };

// Makes the offscreen GUI application text drawing needs; call once before the first run.
void initMovieFuzzing();
void runMovie(const uint8_t* data, size_t size, MovieRun how);

} // namespace yx::fuzz

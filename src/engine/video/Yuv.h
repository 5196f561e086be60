#pragma once
// YUV 4:2:0 to premultiplied ARGB, the way Flash Player shows decoded video.

#include "engine/video/Picture.h"

namespace yx::video {

void yuvToPicture(const YuvFrame& frame, Picture& out);

// One pixel (for tests and for the alpha-carrying codecs).
uint32_t yuvToArgb(int y, int u, int v);

} // namespace yx::video

#pragma once
// The program's pictures, drawn with QPainter.

#include <QImage>

namespace mkicons {

constexpr int kToolbarSlots = 36;
// Sizes of the program icon in the hicolor theme (the scalable one is resources/icons).
inline constexpr int kThemeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The 36 toolbar images side by side, 16 x 16 each, light drawings for a dark strip.
QImage toolbarSheet();
// The two list images: a yellow lightning bolt and a grey copy of it.
QImage listSheet();
// The program icon at the given size.
QImage programIcon(int size);

} // namespace mkicons

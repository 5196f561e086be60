#pragma once
// The program's one font family: SimSun where installed, else an installed CJK serif
// (Noto, from fonts-noto-cjk), else a CJK sans.

#include <QFont>

namespace yx::platform {

QFont songFont(int pixelSize = 13);

} // namespace yx::platform

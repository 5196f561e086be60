#pragma once
// The program's pictures, compiled in: ":/images/toolbar.png" (36 toolbar images, 16 x 16
// each, side by side), ":/images/filelist.png" (the two list images), ":/images/yingxia.png"
// (the program icon).

#include <QIcon>
#include <QPixmap>

namespace yx::resources {

// Registers the compiled-in files; safe to call more than once.
void ensureLoaded();

// Image `index` of a sheet of 16 x 16 images; a null pixmap for an index outside it.
QPixmap sheetImage(const QString& sheet, int index);
QPixmap toolbarImage(int index);
QPixmap listImage(int index);
QIcon programIcon();

} // namespace yx::resources

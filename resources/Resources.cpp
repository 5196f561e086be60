/*
 * Registers the compiled-in images once, on first use, and cuts 16 x 16 tiles from horizontal
 * image sheets. Every accessor calls ensureLoaded first, so the ":/" paths resolve.
 */
#include "resources/Resources.h"

static void initCompiledResources() {
    Q_INIT_RESOURCE(yingxia);
}

namespace yx::resources {

void ensureLoaded() {
    // A function-local static is initialised only once, so the registration runs a single time
    // however often this is called.
    static const bool loaded = (initCompiledResources(), true);
    (void)loaded;
}

QPixmap sheetImage(const QString& sheet, int index) {
    ensureLoaded();
    const QPixmap all(sheet);
    // Tile 2 needs a width of at least 48, because tiles 0..2 cover x 0..47; a sheet that fails to
    // load has width 0 and gives a null pixmap.
    if (index < 0 || (index + 1) * 16 > all.width()) return {};
    return all.copy(index * 16, 0, 16, 16);
}

QPixmap toolbarImage(int index) {
    return sheetImage(QStringLiteral(":/images/toolbar.png"), index);
}
QPixmap listImage(int index) {
    return sheetImage(QStringLiteral(":/images/filelist.png"), index);
}

QIcon programIcon() {
    ensureLoaded();
    return QIcon(QStringLiteral(":/images/yingxia.png"));
}

} // namespace yx::resources

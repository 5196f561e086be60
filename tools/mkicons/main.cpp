// mkicons OUTDIR: writes toolbar.png, filelist.png and yingxia.png into OUTDIR.
// mkicons --hicolor OUTDIR: writes the program icon into OUTDIR/NxN/apps/yingxia.png for the
// sizes desktops look for in the hicolor icon theme.
#include "Icons.h"

#include <QDir>
#include <cstdio>
#include <cstring>

namespace {

bool save(const QImage& image, const QString& path) {
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "mkicons: cannot write %s\n", qPrintable(path));
    return false;
}

int writeHicolor(const QDir& out) {
    for (const int size : mkicons::kThemeIconSizes) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!out.mkpath(folder)) {
            std::fprintf(stderr, "mkicons: cannot create %s\n", qPrintable(out.filePath(folder)));
            return 1;
        }
        if (!save(mkicons::programIcon(size), out.filePath(folder + "/yingxia.png"))) return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && !std::strcmp(argv[1], "--hicolor"))
        return writeHicolor(QDir(QString::fromLocal8Bit(argv[2])));
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkicons OUTDIR\n       mkicons --hicolor OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char* name;
        QImage image;
    } files[] = {{"toolbar.png", mkicons::toolbarSheet()},
                 {"filelist.png", mkicons::listSheet()},
                 {"yingxia.png", mkicons::programIcon(256)}};
    for (const auto& file : files)
        if (!save(file.image, out.filePath(QString::fromLatin1(file.name)))) return 1;
    return 0;
}

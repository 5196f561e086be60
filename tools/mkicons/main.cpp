// mkicons OUTDIR: writes toolbar.png, filelist.png and yingxia.png into OUTDIR.
#include "Icons.h"

#include <QDir>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkicons OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char* name;
        QImage image;
    } files[] = {{"toolbar.png", mkicons::toolbarSheet()},
                 {"filelist.png", mkicons::listSheet()},
                 {"yingxia.png", mkicons::programIcon(256)}};
    for (const auto& file : files) {
        const QString path = out.filePath(QString::fromLatin1(file.name));
        if (!file.image.save(path, "PNG")) {
            std::fprintf(stderr, "mkicons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

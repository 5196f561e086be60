#include "shell/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace yx::shell {

bool InstallQtTranslations(QCoreApplication& app) {
    // One translator for the program's run; installing it twice would do nothing more.
    static QTranslator* installed = nullptr;
    if (installed) return true;
    auto* translator = new QTranslator(&app);
    // "qt_" gathers every module's catalogue (qtbase, qtmultimedia, ...).
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QObject::connect(translator, &QObject::destroyed, [] { installed = nullptr; });
    app.installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace yx::shell

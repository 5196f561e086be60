#include "shell/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace yx::shell {

namespace {

// Texts of Qt's file dialogs that this Qt's Chinese catalogue lacks (the context was renamed
// in Qt 6, and the catalogue still carries the old one).
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        struct Text {
            const char* source;
            const char* chinese;
        };
        static const Text kTexts[] = {
            {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"},
            {"Unknown", "未知"},  {"File", "文件"},
        };
        for (const Text& t : kTexts)
            if (qstrcmp(sourceText, t.source) == 0) return QString::fromUtf8(t.chinese);
        return {};
    }
};

} // namespace

bool InstallQtTranslations(QCoreApplication& app) {
    // One set of translators for the program's run; installing them twice would do nothing more.
    static QTranslator* installed = nullptr;
    if (installed) return true;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Dates, sizes and file-type names in Qt's dialogs follow the program's language too.
    QLocale::setDefault(chinese);
    static QTranslator* supplement = nullptr;
    if (!supplement) {
        supplement = new MissingQtTexts(&app);
        app.installTranslator(supplement);
    }
    auto* translator = new QTranslator(&app);
    // "qt_" gathers every module's catalogue (qtbase, qtmultimedia, ...).
    if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"),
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

#include "playlist/PlayListDialogs.h"

#include "playlist/UWebAddress.h"

#include <QFileDialog>

namespace {

class TStandardDialogs : public TPlayListDialogs {
public:
    std::optional<QString> ChooseFile(QWidget* parent) override {
        const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                          QStringLiteral("Flash File(*.swf)"));
        if (file.isEmpty()) return std::nullopt;
        return file;
    }

    std::optional<QString> ChooseFolder(QWidget* parent) override {
        const QString dir = QFileDialog::getExistingDirectory(parent);
        if (dir.isEmpty()) return std::nullopt;
        return dir;
    }

    QString InputAddress(QWidget* parent) override { return InputWebAddress(parent); }
};

} // namespace

std::unique_ptr<TPlayListDialogs> MakeStandardDialogs() {
    return std::make_unique<TStandardDialogs>();
}

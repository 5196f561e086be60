#include "playlist/PlayListDialogs.h"

#include "common/FileDialogs.h"
#include "playlist/UWebAddress.h"

namespace {

class TStandardDialogs : public TPlayListDialogs {
public:
    std::optional<QString> ChooseFile(QWidget* parent) override {
        return yx::ui::ChooseOpenFile(parent, QStringLiteral("Flash File(*.swf)"));
    }

    std::optional<QString> ChooseFolder(QWidget* parent) override {
        return yx::ui::ChooseFolder(parent);
    }

    QString InputAddress(QWidget* parent) override { return InputWebAddress(parent); }
};

} // namespace

std::unique_ptr<TPlayListDialogs> MakeStandardDialogs() {
    return std::make_unique<TStandardDialogs>();
}

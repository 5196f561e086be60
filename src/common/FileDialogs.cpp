/*
 * Runs Qt's own file and folder dialogs modally under an owner window, and remembers the folder of
 * the last accepted choice for this run. ChooseOpenFile and ChooseFolder each build a dialog that
 * starts in DialogFolder(). They pass it to run for the shared options and the modal run, and
 * update the stored folder only when something was chosen.
 */
#include "common/FileDialogs.h"

#include "common/OwnedDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace yx::ui {

namespace {

QString& folderStore() {
    static QString folder;
    return folder;
}

std::optional<QString> run(QFileDialog& dialog, QWidget* owner) {
    // The desktop's own dialog would speak the desktop's language and ignore stacking.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Cancelling or closing gives nothing and leaves the stored folder as it was.
    if (ExecOwned(dialog, DialogOwner(owner)) != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first();
}

} // namespace

QString DialogFolder() {
    const QString& folder = folderStore();
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

void SetDialogFolder(const QString& folder) {
    folderStore() = folder;
}

std::optional<QString> ChooseOpenFile(QWidget* owner, const QString& filter) {
    // No parent here; ExecOwned makes the owner its parent before showing it.
    QFileDialog dialog(nullptr, QString(), DialogFolder(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    std::optional<QString> file = run(dialog, owner);
    // For "/a/b/c.swf" the next dialog opens in "/a/b".
    if (file) SetDialogFolder(QFileInfo(*file).absolutePath());
    return file;
}

std::optional<QString> ChooseFolder(QWidget* owner) {
    QFileDialog dialog(nullptr, QString(), DialogFolder());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    std::optional<QString> folder = run(dialog, owner);
    if (folder) SetDialogFolder(*folder);
    return folder;
}

} // namespace yx::ui

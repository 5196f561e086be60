#pragma once
// The file and folder dialogs of the program: Qt's own (so their texts follow the program's
// language, not the desktop's), owned by a window, and opening in the folder last chosen
// from during this run.

#include <QString>
#include <optional>

class QWidget;

namespace yx::ui {

// Where the next dialog opens: the folder of the last choice made in this run, else the
// working folder.
QString DialogFolder();
// Sets it (an empty text goes back to the working folder).
void SetDialogFolder(const QString& folder);

// One existing file, shown through `filter` (e.g. "Flash File(*.swf)"); nothing when
// cancelled. The file's folder becomes the dialog folder.
std::optional<QString> ChooseOpenFile(QWidget* owner, const QString& filter);
// One existing folder; nothing when cancelled. It becomes the dialog folder.
std::optional<QString> ChooseFolder(QWidget* owner);

} // namespace yx::ui

#pragma once
// Message boxes that belong to a window: modal, centred over that window and, when the window
// stays on top, on top as well, so a window manager never stacks the box below the window it
// blocks.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace yx::online {

// The window a box without a named owner belongs to: the active window, else the program's
// visible main window, else any visible window; null when none is shown.
QWidget* DefaultMessageOwner();

// Shows a modal box with one OK button, owned by `owner` (or DefaultMessageOwner() when null),
// and returns once it is closed.
void ExecOwnedMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                         const QString& text);

// Makes `box` belong to `owner` as above; for boxes built by the caller.
void AttachToOwner(QWidget& box, QWidget* owner);

} // namespace yx::online

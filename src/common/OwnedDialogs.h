#pragma once
// Dialogs and message boxes that belong to a window: modal, centred over it, and kept in
// front of it even while it stays on top of every other window. A box without an owner
// opens wherever the window manager likes, and below an always-on-top window, where it
// blocks the program unseen.

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace yx::ui {

// The caption of the program's plain message boxes. It is not Qt's application display
// name: the desktop integration appends that name to every window's title.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The window that dialogs belong to when their caller has none at hand (a worker's message,
// a service without widgets). The main window sets itself for its lifetime.
void SetMainWindow(QWidget* window);
// The owner for a dialog opened now: `preferred`'s window when given; otherwise the modal
// window in front, the main window, the active window, then any visible main window. Null
// only when there is none.
QWidget* DialogOwner(QWidget* preferred = nullptr);

enum class Placement {
    CentreOnOwner, // centred over the owner, frame included
    KeepOwn,       // the dialog places itself; only ownership and stacking are set
};

// Makes `dialog` a window of `owner` (transient for it, on top when the owner is), and
// places it before and, once its real frame is known, after it is shown.
void AttachToOwner(QDialog& dialog, QWidget* owner, Placement placement = Placement::CentreOnOwner);
// AttachToOwner, then runs the dialog modally; its result.
int ExecOwned(QDialog& dialog, QWidget* owner, Placement placement = Placement::CentreOnOwner);

// The least width of a box whose caption `title` must show whole in the window manager's
// title bar (its buttons and icon take room beside the text).
int WidthForTitle(const QWidget& box, const QString& title);

// A message box captioned ApplicationTitle(), owned by DialogOwner(owner), run modally.
// Returns the button chosen (the escape button's when closed otherwise).
QMessageBox::StandardButton
ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& text,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace yx::ui

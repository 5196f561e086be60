#include "common/OwnedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QWindow>

namespace yx::ui {

namespace {

QString& titleStore() {
    static QString title;
    return title;
}

QPointer<QWidget>& mainWindowStore() {
    static QPointer<QWidget> window;
    return window;
}

// The decoration of the last framed window seen: a dialog not yet mapped has none known, and
// the window manager gives it the same as the program's other windows.
QMargins& lastFrameStore() {
    static QMargins frame;
    return frame;
}

QMargins frameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool exposed(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle && handle->isExposed();
}

// Title bars hold the window manager's icon and buttons beside the caption.
constexpr int kTitleBarExtras = 128;

// Grows a message box's least width so that its caption is not cut. The box sizes itself to
// its layout when shown, so the width goes in as a spacer; one per layout (the box makes a
// new layout when its parts change).
void keepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const char* const kDone = "_yx_title_spacer_layout";
    if (box.property(kDone).value<quintptr>() == quintptr(grid)) return;
    box.setProperty(kDone, QVariant::fromValue(quintptr(grid)));
    grid->addItem(new QSpacerItem(WidthForTitle(box, box.windowTitle()), 0), grid->rowCount(), 0, 1,
                  qMax(1, grid->columnCount()));
}

// Centres a dialog (frame included) over its owner and keeps it on the owner's screen. It
// watches the dialog until it is up: its size settles while it is shown, and its real frame
// is known only once the window manager has framed it.
class OwnerPlacement : public QObject {
public:
    static constexpr const char* kName = "_yx_owner_placement";

    OwnerPlacement(QDialog& dialog, QWidget* owner, Placement placement)
        : QObject(&dialog), FOwner(owner), FPlacement(placement) {
        setObjectName(QLatin1String(kName));
        dialog.installEventFilter(this);
        Place(dialog);
    }

    void Place(QDialog& dialog) {
        if (FPlacement != Placement::CentreOnOwner || !FOwner) return;
        const QMargins own = frameOf(dialog);
        FFrame = own.isNull() ? lastFrameStore() : own;
        const QSize outer = dialog.size().grownBy(FFrame);
        const QRect area = FOwner->frameGeometry();
        QRect frame(area.center() - QPoint(outer.width() / 2, outer.height() / 2), outer);
        if (const QScreen* screen = FOwner->screen()) {
            const QRect avail = screen->availableGeometry();
            frame.moveLeft(qBound(avail.left(), frame.left(),
                                  qMax(avail.left(), avail.right() - outer.width() + 1)));
            frame.moveTop(qBound(avail.top(), frame.top(),
                                 qMax(avail.top(), avail.bottom() - outer.height() + 1)));
        }
        // Client coordinates: valid whether or not the frame is known yet.
        dialog.setGeometry(
            QRect(frame.topLeft() + QPoint(FFrame.left(), FFrame.top()), dialog.size()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Watching the dialog and its native window; the dialog is this object's parent.
        QDialog& dialog = *static_cast<QDialog*>(parent());
        switch (event->type()) {
        case QEvent::Show:
            if (watched != &dialog) break;
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) keepTitleWhole(*box);
            FCorrected = false;
            Place(dialog);
            // The native window, made for the showing, is told when it is mapped: framed.
            if (QWindow* native = dialog.windowHandle(); native && native != FWatched) {
                native->installEventFilter(this);
                FWatched = native;
            }
            break;
        case QEvent::Resize:
            if (watched == &dialog && !exposed(dialog)) Place(dialog);
            break;
        case QEvent::Move:
        case QEvent::Expose: {
            const QMargins real = frameOf(dialog);
            if (!real.isNull()) lastFrameStore() = real;
            // Once, when the frame turns out other than expected; later moves are the user's.
            if (!FCorrected && !real.isNull() && real != FFrame) {
                FCorrected = true;
                Place(dialog);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> FOwner;
    Placement FPlacement;
    QMargins FFrame;
    bool FCorrected = false;
    QPointer<QWindow> FWatched;
};

} // namespace

QString ApplicationTitle() {
    const QString& title = titleStore();
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

void SetApplicationTitle(const QString& title) {
    titleStore() = title;
}

void SetMainWindow(QWidget* window) {
    mainWindowStore() = window;
    if (window && !frameOf(*window).isNull()) lastFrameStore() = frameOf(*window);
}

QWidget* DialogOwner(QWidget* preferred) {
    if (preferred) return preferred->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* main = mainWindowStore();
    if (main && main->isVisible()) return main;
    if (QWidget* active = QApplication::activeWindow()) return active;
    // Nothing active (the program in the background): the program's visible main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow*>(w)) return w;
    return main;
}

void AttachToOwner(QDialog& dialog, QWidget* owner, Placement placement) {
    if (owner) owner = owner->window();
    if (owner == &dialog) owner = nullptr;
    if (owner) {
        const QMargins frame = frameOf(*owner);
        if (!frame.isNull()) lastFrameStore() = frame;
        // A window of its owner: the window manager keeps it above the owner and on the
        // owner's desktop. Flags go with the change of parent: the dialog stays a dialog.
        if (dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags());
        // An owner kept on top of everything would cover a dialog that is not.
        const bool onTop = owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (onTop != dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            dialog.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
    // One placement per dialog: a dialog shown again may have another owner.
    delete dialog.findChild<QObject*>(QLatin1String(OwnerPlacement::kName),
                                      Qt::FindDirectChildrenOnly);
    new OwnerPlacement(dialog, owner, placement);
}

int ExecOwned(QDialog& dialog, QWidget* owner, Placement placement) {
    AttachToOwner(dialog, owner, placement);
    return dialog.exec();
}

int WidthForTitle(const QWidget& box, const QString& title) {
    // Title bars often use a bold face, somewhat larger than the dialog's.
    QFont font = box.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) * 6 / 5 + kTitleBarExtras;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    QWidget* parent = DialogOwner(owner);
    // On the heap: an owner closed while the box is open takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(icon, ApplicationTitle(), text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
    ExecOwned(*box, parent);
    if (!box) return QMessageBox::NoButton;
    const QMessageBox::StandardButton chosen = box->standardButton(box->clickedButton());
    delete box.data();
    return chosen;
}

} // namespace yx::ui

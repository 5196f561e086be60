#include "online/OwnedMessageBox.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

QWidget* yx::online::DefaultMessageOwner() {
    auto usable = [](const QWidget* w) {
        const Qt::WindowType type = w->windowType();
        return w->isVisible() && type != Qt::Popup && type != Qt::ToolTip &&
               type != Qt::SplashScreen && type != Qt::Desktop;
    };
    if (QWidget* active = QApplication::activeWindow(); active && usable(active))
        return active->window();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (usable(w) && qobject_cast<QMainWindow*>(w)) return w;
    for (QWidget* w : windows)
        if (usable(w) && w->isWindow()) return w;
    return nullptr;
}

void yx::online::AttachToOwner(QWidget& box, QWidget* owner) {
    if (!owner) owner = DefaultMessageOwner();
    if (owner) owner = owner->window();
    if (owner && box.parentWidget() != owner) {
        // Keeps the box's window type (dialog) while making it the owner's transient.
        box.setParent(owner, box.windowFlags());
    }
    const bool onTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // It blocks the whole program until it is answered; as a child of the owner it opens
    // centred over it (QDialog's own placement).
    box.setWindowModality(Qt::ApplicationModal);
}

void yx::online::ExecOwnedMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                     const QString& text) {
    // On the heap: an owner that goes away while the box is open takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, QMessageBox::Ok);
    AttachToOwner(*box, owner);
    box->exec();
    delete box.data();
}

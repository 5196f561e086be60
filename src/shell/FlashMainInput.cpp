// The main window's mouse and keyboard handling, idle cursor and volume.
#include "about/UDlg.h"
#include "platform/FlashKeys.h"
#include "platform/ShockwaveFlash.h"
#include "platform/WaveOut.h"
#include "playback/UFlashCtrl.h"
#include "shell/UFlashMain.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSlider>

namespace {

// Moving the mouse or pressing its left, right or middle button; releases, double clicks,
// the wheel and keys are not.
bool isMouseActivity(const QEvent* event) {
    if (event->type() == QEvent::MouseMove) return true;
    if (event->type() != QEvent::MouseButtonPress) return false;
    const Qt::MouseButton button = static_cast<const QMouseEvent*>(event)->button();
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

bool isButtonEvent(const QEvent* event, QEvent::Type type, Qt::MouseButton button) {
    return event->type() == type && static_cast<const QMouseEvent*>(event)->button() == button;
}

} // namespace

void TfmFlashMain::ApplicationEventsMessage(QObject* target, QEvent* event, bool& handled) {
    // What the steps below do sends events of its own; those are not the user's.
    if (FInHook) return;
    const QScopedValueRollback inHook(FInHook, true);

    // 1. A double click on the movie switches the view; the movie sees it as well.
    if (target == Flash && isButtonEvent(event, QEvent::MouseButtonDblClick, Qt::LeftButton))
        ToggleFullScreen();

    // 2. A right-button press on the movie opens the window's menu instead of reaching it.
    if (target == Flash && isButtonEvent(event, QEvent::MouseButtonPress, Qt::RightButton)) {
        ppmFlash->popup(QCursor::pos());
        handled = true;
    }

    // 3. In full screen the status strip shows while the cursor is on the screen's lowest rows.
    if (!FNormalView) {
        const QRect outer = OuterBounds();
        const int bottom = outer.top() + outer.height();
        const int y = QCursor::pos().y();
        const bool atBottom = bottom - pnlStatus->height() <= y && y <= bottom;
        if (atBottom == pnlStatus->isHidden()) pnlStatus->setVisible(atBottom);
    }

    // 4. In full screen the mouse shows a cursor hidden for idleness again.
    if (!FNormalView && isMouseActivity(event)) {
        FIdleTicks = 1;
        SetScreenCursor(FDefaultCursor);
    }

    // 5. The volume panel closes once the cursor has left it (its edge lines still count).
    if (!pnlSound->isHidden()) {
        const QPoint p = mapToGlobal(pnlSound->pos());
        const QPoint c = QCursor::pos();
        if (c.x() < p.x() || c.x() > p.x() + pnlSound->width() || c.y() < p.y() ||
            c.y() > p.y() + pnlSound->height())
            pnlSound->hide();
    }
}

void TfmFlashMain::PreviewKey(QObject* target, QEvent* event, bool& handled) {
    if (!KeyPreview || event->type() != QEvent::KeyPress) return;
    // Once per key: where it is delivered first, the control with the focus in this window
    // (the playlist's included), or the window itself when no control has it.
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget || widget->window() != this) return;
    QWidget* focus = focusWidget();
    if (widget != (focus ? focus : this)) return;
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (PlayerKeyDown(key)) {
        handled = true;
        return;
    }
    FormKeyDown(yx::platform::flashKeyCode(key));
}

void TfmFlashMain::FormKeyDown(int key) {
    switch (key) {
    case 13: // Enter
        TogglePlayPause();
        break;
    case 27: // Escape
        ToggleFullScreen();
        break;
    case 112: // F1
        ShowAboutBox(this);
        break;
    default:
        break;
    }
}

bool TfmFlashMain::PlayerKeyDown(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods =
        event.modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Held keys repeat only seeking; a repeated switch would flicker.
    const bool once = !event.isAutoRepeat();
    switch (mods) {
    case Qt::ControlModifier:
        if (event.key() == Qt::Key_O && once) {
            pmmOpenFile->trigger();
            return true;
        }
        if (event.key() == Qt::Key_Q && once) {
            pmmExitClick();
            return true;
        }
        return false;
    case Qt::NoModifier:
        break;
    default:
        return false;
    }
    if (event.key() == Qt::Key_F11) {
        if (once) ToggleFullScreen();
        return true;
    }
    // The volume slider keeps its own arrows.
    if (focusWidget() == tbSound || !TimelineKeysFree()) return false;
    switch (event.key()) {
    case Qt::Key_Space:
        if (once) TogglePlayPause();
        return true;
    case Qt::Key_Left:
        SeekBy(-1);
        return true;
    case Qt::Key_Right:
        SeekBy(+1);
        return true;
    default:
        return false;
    }
}

bool TfmFlashMain::TimelineKeysFree() const {
    if (!FlashCtrl) return false;
    if (FlashCtrl->GetPlayState() == psPaused) return true;
    return FlashCtrl->FTotalFrames >= 2 && Flash->IsPlaying();
}

void TfmFlashMain::SeekBy(int direction) {
    if (!FlashCtrl || FlashCtrl->FTotalFrames <= 0) return;
    // Through the seek bar, as a drag of its thumb would: the movie follows the bar.
    tbFlash->triggerAction(direction < 0 ? QAbstractSlider::SliderSingleStepSub
                                         : QAbstractSlider::SliderSingleStepAdd);
}

void TfmFlashMain::TogglePlayPause() {
    if (!FlashCtrl) return;
    switch (FlashCtrl->GetPlayState()) {
    case psPlaying:
        FlashCtrl->Pause();
        break;
    case psPaused:
        FlashCtrl->Play();
        break;
    case psStopped:
        break;
    }
}

void TfmFlashMain::btnSoundClick() {
    // The panel opens above and left of the cursor, which lies 4 pixels inside its
    // bottom-right corner.
    const QPoint p = mapToGlobal(pnlSound->pos());
    pnlSound->move(QCursor::pos().x() + pnlSound->x() - p.x() - pnlSound->width() + 4,
                   pnlSound->y());
    pnlSound->move(pnlSound->x(),
                   QCursor::pos().y() + pnlSound->y() - p.y() - pnlSound->height() + 4);
    pnlSound->show();
    pnlSound->raise();
}

void TfmFlashMain::IdleStep() {
    if (FNormalView) return;
    if (FIdleTicks % 3 == 0) {
        FIdleTicks = 0;
        SetScreenCursor(QCursor(Qt::BlankCursor));
    } else {
        ++FIdleTicks;
    }
}

void TfmFlashMain::SetScreenCursor(const std::optional<QCursor>& cursor) {
    if (FCursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
    if (cursor) {
        QGuiApplication::setOverrideCursor(*cursor);
        FCursorOverridden = true;
    }
}

void TfmFlashMain::tbSoundChange() {
    SetVolume(tbSound->value());
}

void TfmFlashMain::SetVolume(int value) {
    if (value < 0 || value > tbSound->maximum()) return;
    const uint32_t v = uint32_t(value);
    waveOutSetVolume(Flash->AudioOutput(), (v << 8) | (v << 24));
}

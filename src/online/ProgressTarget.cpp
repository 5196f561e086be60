/*
 * Forwards progress to a QProgressBar held by a guarded pointer. Once the bar is destroyed, the
 * setters do nothing, and visibility falls back to the parent recorded at construction.
 */
#include "online/ProgressTarget.h"

#include <QProgressBar>

using namespace yx::online;

yx::online::ProgressBarTarget::ProgressBarTarget(QProgressBar* bar)
    : bar_(bar), panel_(bar ? bar->parentWidget() : nullptr) {}

QWidget* yx::online::ProgressBarTarget::panel() const {
    // While the bar lives, its current parent is used; a bar without a parent shows and hides
    // itself.
    if (bar_) return bar_->parentWidget() ? bar_->parentWidget() : bar_.data();
    return panel_;
}

void yx::online::ProgressBarTarget::SetPercent(int percent) {
    if (bar_) bar_->setValue(percent);
}

void yx::online::ProgressBarTarget::SetTag(int tag) {
    if (bar_) bar_->setProperty(kTagProperty, tag);
}

bool yx::online::ProgressBarTarget::ParentVisible() const {
    // The panel's own visibility flag, not whether it is on screen now.
    const QWidget* p = panel();
    // isHidden() rather than isVisible(), so a panel inside a hidden window still reports shown.
    return p && !p->isHidden();
}

void yx::online::ProgressBarTarget::SetParentVisible(bool visible) {
    if (QWidget* p = panel()) p->setVisible(visible);
}

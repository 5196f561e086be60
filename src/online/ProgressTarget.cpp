#include "online/ProgressTarget.h"

#include <QProgressBar>

TProgressBarTarget::TProgressBarTarget(QProgressBar* bar) : bar_(bar) {}

void TProgressBarTarget::SetPercent(int percent) {
    if (bar_) bar_->setValue(percent);
}

void TProgressBarTarget::SetTag(int tag) {
    if (bar_) bar_->setProperty(kTagProperty, tag);
}

bool TProgressBarTarget::ParentVisible() const {
    if (!bar_) return false;
    // The panel's own visibility flag, not whether it is on screen now.
    const QWidget* parent = bar_->parentWidget();
    return parent ? !parent->isHidden() : !bar_->isHidden();
}

void TProgressBarTarget::SetParentVisible(bool visible) {
    if (!bar_) return;
    if (QWidget* parent = bar_->parentWidget())
        parent->setVisible(visible);
    else
        bar_->setVisible(visible);
}

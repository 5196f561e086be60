#include "online/ProgressTarget.h"

#include <QProgressBar>

using namespace yx::online;

yx::online::ProgressBarTarget::ProgressBarTarget(QProgressBar* bar) : bar_(bar) {}

void yx::online::ProgressBarTarget::SetPercent(int percent) {
    if (bar_) bar_->setValue(percent);
}

void yx::online::ProgressBarTarget::SetTag(int tag) {
    if (bar_) bar_->setProperty(kTagProperty, tag);
}

bool yx::online::ProgressBarTarget::ParentVisible() const {
    if (!bar_) return false;
    // The panel's own visibility flag, not whether it is on screen now.
    const QWidget* parent = bar_->parentWidget();
    return parent ? !parent->isHidden() : !bar_->isHidden();
}

void yx::online::ProgressBarTarget::SetParentVisible(bool visible) {
    if (!bar_) return;
    if (QWidget* parent = bar_->parentWidget())
        parent->setVisible(visible);
    else
        bar_->setVisible(visible);
}

#include "platform/TrackBar.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

TRzTrackBar::TRzTrackBar(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    // The bar fills the room it is given, across as well as along.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QPoint TRzTrackBar::OnTrack(QPoint point) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    if (handle.contains(point) || groove.contains(point) || groove.isEmpty()) return point;
    // Across the bar: onto the thumb when the point is level with it, else onto the track.
    if (orientation() == Qt::Vertical) {
        if (point.y() >= handle.top() && point.y() <= handle.bottom())
            return {handle.center().x(), point.y()};
        return {groove.center().x(), qBound(groove.top(), point.y(), groove.bottom())};
    }
    if (point.x() >= handle.left() && point.x() <= handle.right())
        return {point.x(), handle.center().y()};
    return {qBound(groove.left(), point.x(), groove.right()), groove.center().y()};
}

void TRzTrackBar::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QPoint target = OnTrack(at);
    if (target == at) {
        QSlider::mousePressEvent(event);
        return;
    }
    const QPointF shift = QPointF(target - at);
    QMouseEvent moved(event->type(), event->position() + shift, event->scenePosition() + shift,
                      event->globalPosition() + shift, event->button(), event->buttons(),
                      event->modifiers(), event->pointingDevice());
    QSlider::mousePressEvent(&moved);
    event->setAccepted(moved.isAccepted());
}

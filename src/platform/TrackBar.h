#pragma once
// A track bar whose whole face takes the mouse: the drawn track is a thin line, but a press
// anywhere across the bar acts as a press on the track at the same point along it, and the
// wheel turns it wherever the mouse is over it.

#include <QSlider>

class TRzTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TRzTrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // `point` moved onto the track (or the thumb, when it lies beside it), in widget pixels.
    QPoint OnTrack(QPoint point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

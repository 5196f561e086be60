#include "platform/ProgressBar.h"

#include <QPainter>
#include <algorithm>

void TRzProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect();
    painter.setPen(palette().color(QPalette::Base));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    const QRect inside = frame.adjusted(1, 1, -1, -1);
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done =
        std::clamp<qint64>(qint64(value()) - minimum(), 0, std::max<qint64>(span, 0));
    const int filled = span > 0 ? int(inside.width() * done / span) : 0;
    const QRect chunk(inside.left(), inside.top(), filled, inside.height());
    const QRect track(inside.left() + filled, inside.top(), inside.width() - filled,
                      inside.height());
    painter.fillRect(track, TrackColor);
    painter.fillRect(chunk, ChunkColor);

    if (!isTextVisible()) return;
    const QString label = text();
    painter.setFont(font());
    painter.setClipRect(track);
    painter.setPen(ChunkColor);
    painter.drawText(inside, int(alignment()), label);
    painter.setClipRect(chunk);
    painter.setPen(TrackColor);
    painter.drawText(inside, int(alignment()), label);
}

#include "playback/MovieNotice.h"

#include <QEvent>

namespace {
const char* const kNoticeName = "movieNotice";
}

TMovieNotice::TMovieNotice(QWidget* host, QWidget* movieArea)
    : QLabel(host), FMovieArea(movieArea) {
    setObjectName(QLatin1String(kNoticeName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setMargin(6);
    setAutoFillBackground(true);
    // Light text on a dark strip: readable over any movie and over the black stage.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(32, 32, 32, 230));
    pal.setColor(QPalette::WindowText, QColor(255, 230, 120));
    setPalette(pal);
    FHideTimer.setSingleShot(true);
    FHideTimer.setInterval(kShownMs);
    connect(&FHideTimer, &QTimer::timeout, this, &QWidget::hide);
    movieArea->installEventFilter(this);
}

TMovieNotice* TMovieNotice::Find(const QWidget* movieArea) {
    if (!movieArea || !movieArea->parentWidget()) return nullptr;
    for (auto* notice : movieArea->parentWidget()->findChildren<TMovieNotice*>(
             QLatin1String(kNoticeName), Qt::FindDirectChildrenOnly))
        if (notice->FMovieArea == movieArea) return notice;
    return nullptr;
}

TMovieNotice* TMovieNotice::Show(QWidget* movieArea, const QString& text) {
    if (!movieArea || !movieArea->parentWidget()) return nullptr;
    TMovieNotice* notice = Find(movieArea);
    if (!notice) notice = new TMovieNotice(movieArea->parentWidget(), movieArea);
    notice->setText(text);
    notice->PlaceOver();
    notice->show();
    notice->raise();
    notice->FHideTimer.start();
    return notice;
}

void TMovieNotice::PlaceOver() {
    if (!FMovieArea) return;
    const QRect area = FMovieArea->geometry();
    const int width = area.width();
    const int height = std::min(heightForWidth(width), std::max(area.height(), 1));
    setGeometry(area.left(), area.bottom() + 1 - height, width, height);
}

bool TMovieNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FMovieArea && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        PlaceOver();
    return QLabel::eventFilter(watched, event);
}

#pragma once
// A short notice over the bottom of the movie area (a movie that could not be played, and
// why). It never takes the focus or the mouse and goes away by itself, so unattended playback
// goes on while the user can still read what happened.

#include <QLabel>
#include <QPointer>
#include <QTimer>

class TMovieNotice : public QLabel {
    Q_OBJECT
public:
    static constexpr int kShownMs = 6000;

    // Shows `text` over the bottom edge of `movieArea` (in its parent, so the movie area keeps
    // every mouse event), replacing a notice shown there before; returns the notice.
    static TMovieNotice* Show(QWidget* movieArea, const QString& text);

    // The notice currently over `movieArea`, or null.
    static TMovieNotice* Find(const QWidget* movieArea);

    QTimer& HideTimer() { return FHideTimer; }

private:
    explicit TMovieNotice(QWidget* host, QWidget* movieArea);
    void PlaceOver();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> FMovieArea;
    QTimer FHideTimer;
};

#pragma once
// A percent bar that also carries an integer tag, used as the phase of the loading
// animation and reset by downloads that show their progress on the bar.

#include <QColor>
#include <QProgressBar>

class TRzProgressBar : public QProgressBar {
    Q_OBJECT
    // Also the bar's "Tag" property, through which a download's progress display resets it.
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    explicit TRzProgressBar(QWidget* parent = nullptr) : QProgressBar(parent) {
        setRange(0, 100);
        setValue(0);
    }

    int Percent() const { return value(); }
    void SetPercent(int percent) { setValue(percent); }

    int Tag = 0;

    // The bar's two colours: the filled part, and the rest. The percentage is written in the
    // other colour over each part, so it stays readable at every value.
    QColor ChunkColor{Qt::yellow};
    QColor TrackColor{Qt::black};

protected:
    void paintEvent(QPaintEvent* event) override;
};

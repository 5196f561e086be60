#pragma once
// A percent bar that also carries an integer tag, used as the phase of the loading
// animation and reset by downloads that show their progress on the bar.

#include <QProgressBar>

class TRzProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TRzProgressBar(QWidget* parent = nullptr) : QProgressBar(parent) {
        setRange(0, 100);
        setValue(0);
    }

    int Percent() const { return value(); }
    void SetPercent(int percent) { setValue(percent); }

    int Tag = 0;
};

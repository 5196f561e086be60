#include "platform/SizePanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

// The bar on the panel's right edge: drags resize the panel, a click on the hot spot
// collapses or opens it.
class TRzSizeBar : public QWidget {
public:
    explicit TRzSizeBar(TRzSizePanel* panel) : QWidget(panel), FPanel(panel) {
        setMouseTracking(true);
    }

    static QRect HotSpotIn(const QRect& bar) {
        const int length = std::max(1, bar.height() / 5);
        return {bar.x(), bar.y() + (bar.height() - length) / 2, bar.width(), length};
    }
    QRect HotSpot() const { return HotSpotIn(rect()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QRect spot = HotSpot();
        p.fillRect(spot, palette().color(QPalette::ToolTipBase));
        p.setPen(palette().color(QPalette::Button).darker(130));
        p.drawRect(spot.adjusted(0, 0, -1, -1));
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        if (HotSpot().contains(e->position().toPoint())) {
            FPanel->SetHotSpotClosed(!FPanel->HotSpotClosed());
            return;
        }
        if (FPanel->HotSpotClosed()) return;
        FDragging = true;
        FStartX = e->globalPosition().x();
        FStartWidth = FPanel->PanelWidth();
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        const bool overSpot = HotSpot().contains(e->position().toPoint());
        setCursor(overSpot || FPanel->HotSpotClosed() ? Qt::PointingHandCursor : Qt::SplitHCursor);
        if (FDragging) FPanel->SetPanelWidth(FStartWidth + int(e->globalPosition().x() - FStartX));
    }

    void mouseReleaseEvent(QMouseEvent*) override { FDragging = false; }

private:
    TRzSizePanel* FPanel;
    bool FDragging = false;
    double FStartX = 0;
    int FStartWidth = 0;
};

TRzSizePanel::TRzSizePanel(QWidget* parent)
    : QWidget(parent), FClient(new QWidget(this)), FBar(new TRzSizeBar(this)) {
    ApplyWidth();
}

void TRzSizePanel::SetMaxWidth(int width) {
    FMaxWidth = std::max(width, FMinWidth);
    SetPanelWidth(FWidth);
}

void TRzSizePanel::SetPanelWidth(int width) {
    const int clamped = std::clamp(width, FMinWidth, FMaxWidth);
    if (clamped == FWidth && !FClosed && this->width() == FWidth) return;
    FWidth = clamped;
    ApplyWidth();
}

void TRzSizePanel::SetHotSpotClosed(bool closed) {
    if (closed == FClosed) return;
    FClosed = closed;
    ApplyWidth();
}

void TRzSizePanel::ApplyWidth() {
    FClient->setVisible(!FClosed);
    setFixedWidth(FClosed ? SizeBarWidth() : FWidth);
    emit PanelResized();
}

QRect TRzSizePanel::SizeBarRect() const {
    return {width() - SizeBarWidth(), 0, SizeBarWidth(), height()};
}

QRect TRzSizePanel::HotSpotRect() const {
    return TRzSizeBar::HotSpotIn(SizeBarRect());
}

void TRzSizePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FBar->setGeometry(SizeBarRect());
    FClient->setGeometry(0, 0, std::max(0, width() - SizeBarWidth()), height());
}

#pragma once
// A panel docked at the left whose right edge is a size bar: dragging the bar changes the
// panel's width up to a maximum; a hot spot on the bar collapses the panel to the bar and
// opens it again.

#include <QWidget>

class TRzSizePanel : public QWidget {
    Q_OBJECT
public:
    explicit TRzSizePanel(QWidget* parent = nullptr);

    // Children go here; it fills the panel left of the size bar.
    QWidget* ClientArea() const { return FClient; }

    int PanelWidth() const { return FWidth; } // the open width, size bar included
    void SetPanelWidth(int width);            // clamped to MinWidth..MaxWidth
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int width);
    int MinWidth() const { return FMinWidth; }
    int SizeBarWidth() const { return 5; }

    bool HotSpotClosed() const { return FClosed; }
    void SetHotSpotClosed(bool closed);
    // The size bar and its hot spot in the panel's coordinates.
    QRect SizeBarRect() const;
    QRect HotSpotRect() const;

signals:
    void PanelResized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TRzSizeBar;
    void ApplyWidth();

    QWidget* FClient;
    QWidget* FBar;
    int FWidth = 160;
    int FMaxWidth = 200;
    int FMinWidth = 20;
    bool FClosed = false;
};

#pragma once
// A link label: shows its text with a hand cursor; a click opens its address through the
// desktop, and after a successful open the text takes the visited colour.

#include <QLabel>
#include <QString>

class TRzURLLabel : public QLabel {
    Q_OBJECT
public:
    explicit TRzURLLabel(const QString& text, const QString& url, QWidget* parent = nullptr);

    QString URL() const { return FURL; }
    bool Visited() const { return FVisited; }
    // Opens the address as a click does; true when the desktop took it.
    bool Click();

    static inline const QColor kLinkColor{0, 0, 255};
    static inline const QColor kVisitedColor{128, 0, 128};

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetTextColor(const QColor& color);

    QString FURL;
    bool FVisited = false;
    bool FPressed = false;
};

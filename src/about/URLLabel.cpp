#include "about/URLLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

TRzURLLabel::TRzURLLabel(const QString& text, const QString& url, QWidget* parent)
    : QLabel(text, parent), FURL(url) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true); // opaque: the parent's colour behind the text
    QFont f;
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(11); // 8 points at 96 pixels per inch
    f.setUnderline(true);
    setFont(f);
    SetTextColor(kLinkColor);
}

void TRzURLLabel::SetTextColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

bool TRzURLLabel::Click() {
    if (!QDesktopServices::openUrl(QUrl::fromUserInput(FURL))) return false;
    FVisited = true;
    SetTextColor(kVisitedColor);
    return true;
}

void TRzURLLabel::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TRzURLLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Like a button: the click counts when the press and the release are both on the label.
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click) Click();
}

#include "about/URLLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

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

void TRzURLLabel::paintEvent(QPaintEvent*) {
    // Drawn here rather than by the label: the Chinese characters come from a face with
    // taller lines than the label's one line of 13 pixels, and the label would centre that
    // taller line and cut the underline off below. The baseline is set by the Latin face so
    // that the underline always lies inside the label.
    QFont face = font();
    face.setUnderline(false);
    const QFontMetrics metrics(face);
    const QRect area = contentsRect();
    const int line = std::max(1, metrics.lineWidth());
    const int under = std::max(1, metrics.underlinePos());
    const int baseline = std::min(area.top() + metrics.ascent(), area.bottom() - under - line + 1);
    QPainter painter(this);
    painter.setFont(face);
    const QColor colour = palette().color(QPalette::WindowText);
    painter.setPen(colour);
    painter.drawText(QPoint(area.left(), baseline), text());
    if (font().underline()) {
        const int width = std::min(metrics.horizontalAdvance(text()), area.width());
        painter.fillRect(QRect(area.left(), baseline + under, width, line), colour);
    }
}

#include "playlist/UWebAddress.h"

#include "common/OwnedDialogs.h"
#include "common/TextRules.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtMath>
#include <cmath>
#include <limits>

namespace {

QFont dialogFont() {
    QFont f;
    // MS Sans Serif at 8 points; the CJK families carry the Chinese texts.
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("SimSun"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
    f.setPixelSize(11);
    return f;
}

// A glossy green round button with two arrows chasing each other round its middle.
QPixmap addressIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(1, 1, size - 2, size - 2);
    QRadialGradient body(disc.center() + QPointF(-size * 0.15, -size * 0.2), size * 0.7);
    body.setColorAt(0, QColor(150, 235, 120));
    body.setColorAt(0.6, QColor(40, 170, 40));
    body.setColorAt(1, QColor(10, 100, 20));
    p.setPen(QPen(QColor(0, 80, 10), 1));
    p.setBrush(body);
    p.drawEllipse(disc);

    const QPointF c = disc.center();
    const qreal r = size * 0.26;
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.setPen(QPen(Qt::white, size * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int half = 0; half < 2; ++half) {
        const qreal start = 20 + half * 180;
        p.drawArc(ring, int(start * 16), int(130 * 16));
        // Arrow head at the end of the arc.
        const qreal end = qDegreesToRadians(start + 130);
        const QPointF tip(c.x() + r * std::cos(end), c.y() - r * std::sin(end));
        const QPointF along(-std::sin(end), -std::cos(end)); // direction of travel
        const QPointF across(std::cos(end), -std::sin(end));
        const qreal a = size * 0.11;
        QPainterPath head;
        head.moveTo(tip + along * a);
        head.lineTo(tip - across * a);
        head.lineTo(tip + across * a);
        head.closeSubpath();
        p.fillPath(head, Qt::white);
    }

    // Gloss over the upper half.
    QLinearGradient gloss(0, disc.top(), 0, disc.center().y());
    gloss.setColorAt(0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(disc.left() + size * 0.15, disc.top() + 1, disc.width() * 0.7,
                         disc.height() * 0.45));
    return pm;
}

} // namespace

TWebAddress::TWebAddress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    BuildLayout();
    FormCreate();
}

void TWebAddress::BuildLayout() {
    setObjectName(QStringLiteral("WebAddress"));
    setWindowTitle(QStringLiteral("打开网络连接地址"));
    setFont(dialogFont());
    setFixedSize(498, 97);

    // Made in tab order: OK, Cancel, the edit field; OK has the focus at the start.
    btnOk = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(318, 54, 75, 25);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(406, 54, 75, 25);
    for (QPushButton* b : {btnOk, btnCancel}) {
        b->setAttribute(Qt::WA_Hover);
        b->setDefault(false);
    }

    edtWebAddress = new QLineEdit(this);
    edtWebAddress->setObjectName(QStringLiteral("edtWebAddress"));
    edtWebAddress->setGeometry(56, 22, 425, 21);
    edtWebAddress->setFrame(true);
    edtWebAddress->setMaxLength(std::numeric_limits<int>::max());
    edtWebAddress->setToolTip(kHint);

    imgWebaddr = new QLabel(this);
    imgWebaddr->setObjectName(QStringLiteral("imgWebaddr"));
    imgWebaddr->setGeometry(16, 16, 33, 33);
    imgWebaddr->setPixmap(addressIcon(33));
    imgWebaddr->setToolTip(kHint);

    btnOk->setFocus();
    connect(btnOk, &QPushButton::clicked, this, &TWebAddress::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TWebAddress::btnCancelClick);

    // Centred on the screen, whatever window it stands in front of.
    if (QScreen* s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TWebAddress::FormCreate() {
    FAccepted = false;
}

void TWebAddress::ShowMessage(const QString& text) {
    yx::ui::ShowMessageBox(this, QMessageBox::NoIcon, text);
}

void TWebAddress::btnOkClick() {
    const QString text = yx::text::trim(edtWebAddress->text());
    if (text.isEmpty()) {
        ShowMessage(kHint);
        return;
    }
    if (yx::text::upperAscii(yx::text::fileExt(text)) != QLatin1String(".SWF")) {
        ShowMessage(kInvalidMessage);
        return;
    }
    FAccepted = true;
    accept();
}

void TWebAddress::btnCancelClick() {
    FAccepted = false;
    reject();
}

void TWebAddress::keyPressEvent(QKeyEvent* event) {
    // Neither button is the dialog's default or cancel button: Enter in the field does not
    // accept and Escape does not close (a focused button still takes Enter itself).
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

QString InputWebAddress(QWidget* parent) {
    QString result;
    // Guarded: a parent that goes away while the dialog is open takes the dialog with it.
    QPointer<TWebAddress> dialog = new TWebAddress(parent);
    dialog->exec();
    // Only the accepted flag decides, not the result the dialog closed with.
    if (dialog && dialog->Accepted()) result = yx::text::trim(dialog->edtWebAddress->text());
    delete dialog.data();
    return result;
}

void AddUrlFromDialog(TfmPlayList& playList, const std::function<QString()>& input,
                      const std::function<void(const QString&)>& load) {
    const QString s = input ? input() : InputWebAddress(playList.window());
    if (s.isEmpty()) return;
    playList.AddEntry(s);
    if (playList.EntryCount() != 1) return;
    // It is the only entry, so the first is the new one.
    playList.SelectEntry(skFirst);
    const QString path = playList.CurrentInfo()->FilePath;
    if (load)
        load(path);
    else if (FlashCtrl)
        FlashCtrl->LoadMovie(path);
}

#include "about/UDlg.h"

#include "about/URLLabel.h"
#include "common/OwnedDialogs.h"
#include "resources/Resources.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

QPointer<TDlg> Dlg;

namespace yx::about {

namespace {
QString& helpFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString HelpFolder() {
    const QString& folder = helpFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void SetHelpFolder(const QString& folder) {
    helpFolderOverride() = folder;
}

QString HelpFilePath() {
    return QDir(HelpFolder()).filePath(kHelpFileName);
}

} // namespace yx::about

namespace {

// The maker's lines; the two sites' addresses follow their names after a full-width colon.
const QString kSite1Name = QStringLiteral("青禾下载站");
const QString kSite1Url = QStringLiteral("http://www.example.com/yingxia/");
const QString kSite2Name = QStringLiteral("影匣主页");
const QString kSite2Url = QStringLiteral("http://yingxia.example.org/download.html");

QFont dialogFont() {
    QFont f;
    // MS Sans Serif at 8 points; the CJK families carry the Chinese texts.
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("SimSun"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
    f.setPixelSize(11);
    return f;
}

QLabel* fixedLabel(QWidget* parent, const char* name, const QString& text, QRect bounds) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(bounds);
    return label;
}

} // namespace

TDlg::TDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    BuildLayout();
}

void TDlg::BuildLayout() {
    setObjectName(QStringLiteral("Dlg"));
    setWindowTitle(QStringLiteral("青禾工作室"));
    setFont(dialogFont());
    setFixedSize(416, 278);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // A lowered outer and a raised inner bevel: an etched frame.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 401, 225);

    yx::resources::ensureLoaded();
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(yx::resources::programIcon().pixmap(32, 32));
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setGeometry(8, 8, 81, 73);

    ProductName =
        fixedLabel(Panel1, "ProductName", QStringLiteral("产品：影匣"), {96, 16, 113, 13});
    Version = fixedLabel(Panel1, "Version", QStringLiteral("版本：4.0"), {248, 16, 73, 13});
    lblAuthor = fixedLabel(Panel1, "lblAuthor", QStringLiteral("作者：青禾"), {96, 40, 113, 13});
    lblQ = fixedLabel(Panel1, "lblQ", QStringLiteral("Q    Q：12345678"), {248, 40, 113, 13});
    Label1 = fixedLabel(Panel1, "Label1", QStringLiteral("邮箱：yingxia@example.com"),
                        {96, 64, 153, 13});
    lblDown = fixedLabel(Panel1, "lblDown", QStringLiteral("下载地址："), {8, 104, 113, 13});

    lblDownSite1 =
        new TRzURLLabel(kSite1Name + QStringLiteral("：") + kSite1Url, kSite1Url, Panel1);
    lblDownSite1->setObjectName(QStringLiteral("lblDownSite1"));
    lblDownSite1->setGeometry(8, 128, 385, 13);
    lblDownSite2 =
        new TRzURLLabel(kSite2Name + QStringLiteral("：") + kSite2Url, kSite2Url, Panel1);
    lblDownSite2->setObjectName(QStringLiteral("lblDownSite2"));
    lblDownSite2->setGeometry(8, 152, 340, 13);

    Comments = fixedLabel(Panel1, "Comments", QStringLiteral("青禾工作室"), {312, 200, 81, 17});
    QFont bold = Comments->font();
    bold.setBold(true);
    Comments->setFont(bold);
    Comments->setWordWrap(true);

    auto button = [this](const char* name, const QString& caption, QRect bounds) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(bounds);
        b->setAttribute(Qt::WA_Hover);
        b->setDefault(false);
        return b;
    };
    // Made in tab order: the panel, then close, then help.
    btnOk = button("btnOk", QStringLiteral("关闭(&C)"), {334, 242, 75, 25});
    btnHelp = button("btnHelp", QStringLiteral("帮助(&H)"), {249, 242, 75, 25});

    // Both buttons carry the modal result OK: each click also closes the box.
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        btnHelpClick();
        accept();
    });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TDlg::btnHelpClick() {
    const QString file = yx::about::HelpFilePath();
    if (QFileInfo::exists(file)) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TDlg::keyPressEvent(QKeyEvent* event) {
    // No button is the box's default or cancel button: Enter and Escape do nothing here
    // (a focused button still takes Enter itself).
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

void ShowAboutBox(QWidget* mainWindow) {
    // Guarded: the box is a child of the main window and goes with it, should that close first.
    QWidget* owner = yx::ui::DialogOwner(mainWindow);
    QPointer<TDlg> box = new TDlg(owner);
    Dlg = box;
    yx::ui::ExecOwned(*box, owner);
    delete box.data();
}

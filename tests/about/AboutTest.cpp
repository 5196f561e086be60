/*
 * Tests the about box with GoogleTest and QTest. Each test's fixture points the help folder at a
 * fresh temporary folder and sends every http, https and file address handed to QDesktopServices
 * to a recorder, so link and help clicks can be checked without opening anything. Tests that go
 * through the modal ShowAboutBox queue a zero-delay timer whose step runs on the box inside its
 * modal loop, then check whether the box was gone afterwards. Layout tests build a TDlg directly
 * and compare geometry, parents, texts, colours, focus order and rendered pixels.
 */
#include "about/UDlg.h"
#include "about/URLLabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

// Stands in for the desktop: records every address handed to it, opens nothing.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they arrived; tests check the count and the first entry.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// The three schemes redirected in SetUp: the download links open http addresses and the help file
// opens as a file address.
const QStringList kSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")};

class AboutBox : public ::testing::Test {
protected:
    // Registers the recorder for every scheme before any test body runs; an invalid temporary
    // folder stops the test before anything is set.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        yx::about::SetHelpFolder(folder.path());
        for (const QString& scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, &desktop, "open");
    }
    // Drops the handlers and clears the help folder, so nothing from this fixture's folder or
    // recorder reaches the next test.
    void TearDown() override {
        for (const QString& scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
        yx::about::SetHelpFolder({});
    }

    // Runs `step` on the shown box from inside its modal loop, then shows the box; returns
    // whether the box was gone when ShowAboutBox returned.
    bool showAndDo(const std::function<void(TDlg&)>& step) {
        bool ran = false;
        // A zero-delay timer fires only once an event loop runs, which here is the modal loop
        // ShowAboutBox starts; an ASSERT inside the lambda leaves only the lambda, so `ran` still
        // tells whether it was reached.
        QTimer::singleShot(0, [&] {
            ran = true;
            ASSERT_TRUE(Dlg);
            ASSERT_EQ(QApplication::activeModalWidget(), Dlg.data());
            step(*Dlg);
        });
        // Returns only when the modal loop ends, so each step passed in here ends by closing the
        // box, by click, key or close().
        ShowAboutBox();
        EXPECT_TRUE(ran);
        // True means the box was deleted, not only hidden.
        return Dlg.isNull();
    }

    // Needs SetUp to have set the help folder first; the file only has to exist at the path the
    // dialog reports.
    void writeHelpFile() {
        QFile f(yx::about::HelpFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ITSF");
    }

    QTemporaryDir folder;
    UrlRecorder desktop;
};

// Equal minimum and maximum sizes keep the 416 by 278 box from being resized.
TEST_F(AboutBox, LayoutAndTexts) {
    TDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("青禾工作室"));
    EXPECT_EQ(dlg.size(), QSize(416, 278));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dlg.font().pixelSize(), 11);

    struct Expect {
        QWidget* widget;
        QRect bounds;
        QString text;
    };
    // Bounds are relative to each widget's parent; an empty expected text matches anything, since
    // startsWith("") is always true, so those rows test geometry and parent only.
    const Expect table[] = {
        {dlg.Panel1, {8, 8, 401, 225}, {}},
        {dlg.ProgramIcon, {8, 8, 81, 73}, {}},
        {dlg.ProductName, {96, 16, 113, 13}, QStringLiteral("产品：影匣")},
        {dlg.Version, {248, 16, 73, 13}, QStringLiteral("版本：4.0")},
        {dlg.lblAuthor, {96, 40, 113, 13}, QStringLiteral("作者：")},
        {dlg.lblQ, {248, 40, 113, 13}, QStringLiteral("Q    Q：")},
        {dlg.Label1, {96, 64, 153, 13}, QStringLiteral("邮箱：")},
        {dlg.lblDown, {8, 104, 113, 13}, QStringLiteral("下载地址：")},
        {dlg.lblDownSite1, {8, 128, 385, 13}, {}},
        {dlg.lblDownSite2, {8, 152, 340, 13}, {}},
        {dlg.Comments, {312, 200, 81, 17}, QStringLiteral("青禾工作室")},
        {dlg.btnHelp, {249, 242, 75, 25}, QStringLiteral("帮助(&H)")},
        {dlg.btnOk, {334, 242, 75, 25}, QStringLiteral("关闭(&C)")},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.widget->objectName().toStdString());
        EXPECT_EQ(e.widget->geometry(), e.bounds);
        // Everything except the two buttons and the panel itself sits inside the panel.
        const bool inPanel =
            e.widget != dlg.btnHelp && e.widget != dlg.btnOk && e.widget != dlg.Panel1;
        EXPECT_EQ(e.widget->parentWidget(), inPanel ? static_cast<QWidget*>(dlg.Panel1) : &dlg);
        QString text;
        if (auto* label = qobject_cast<QLabel*>(e.widget))
            text = label->text();
        else if (auto* button = qobject_cast<QPushButton*>(e.widget))
            text = button->text();
        EXPECT_TRUE(text.startsWith(e.text)) << text.toStdString();
    }
    EXPECT_TRUE(dlg.Comments->font().bold());
    EXPECT_FALSE(dlg.ProgramIcon->pixmap().isNull());

    // Each link shows a site's name, a full-width colon and the address it opens.
    for (TRzURLLabel* link : {dlg.lblDownSite1, dlg.lblDownSite2}) {
        EXPECT_TRUE(link->URL().startsWith(QStringLiteral("http://")));
        EXPECT_TRUE(link->text().endsWith(QStringLiteral("：") + link->URL()));
        // A colon at an index above zero means a non-empty site name comes before it.
        EXPECT_GT(link->text().indexOf(QStringLiteral("：")), 0);
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->palette().color(QPalette::WindowText), TRzURLLabel::kLinkColor);
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(link->autoFillBackground());
    }

    // Neither button is the default; the tab order runs panel, close, help.
    EXPECT_FALSE(dlg.btnOk->isDefault());
    EXPECT_FALSE(dlg.btnHelp->isDefault());
    QList<QWidget*> order;
    // Walks the whole focus chain once around, keeping only the three widgets of interest in the
    // order met.
    for (QWidget* w = dlg.nextInFocusChain(); w != &dlg; w = w->nextInFocusChain())
        if (w == dlg.Panel1 || w == dlg.btnOk || w == dlg.btnHelp) order.append(w);
    EXPECT_EQ(order, (QList<QWidget*>{dlg.Panel1, dlg.btnOk, dlg.btnHelp}));
}

TEST_F(AboutBox, LinkClickOpensItsAddressAndTurnsVisited) {
    TDlg dlg;
    dlg.show();
    TRzURLLabel* link = dlg.lblDownSite2;
    // Point (5, 5) lies inside the 13-pixel-high label.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl(link->URL()));
    EXPECT_TRUE(link->Visited());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), TRzURLLabel::kVisitedColor);
    EXPECT_FALSE(dlg.lblDownSite1->Visited());

    // A press that ends outside the label is no click.
    QTest::mousePress(dlg.lblDownSite1, Qt::LeftButton, {}, QPoint(5, 5));
    // Release at y = 40 falls below the label, so the press does not count as a click and nothing
    // more is opened.
    QTest::mouseRelease(dlg.lblDownSite1, Qt::LeftButton, {}, QPoint(5, 40));
    EXPECT_EQ(desktop.opened.size(), 1);
}

TEST_F(AboutBox, HelpButtonOpensThePresentHelpFileAndCloses) {
    writeHelpFile();
    EXPECT_TRUE(showAndDo([](TDlg& dlg) { QTest::mouseClick(dlg.btnHelp, Qt::LeftButton); }));
    ASSERT_EQ(desktop.opened.size(), 1);
    // Both the full path and its file name are checked, so the opened file is the one under the
    // temporary help folder.
    EXPECT_EQ(desktop.opened[0].toLocalFile(), yx::about::HelpFilePath());
    EXPECT_TRUE(desktop.opened[0].toLocalFile().endsWith(QStringLiteral("/影匣使用说明.CHM")));
}

TEST_F(AboutBox, HelpButtonWithoutTheFileOnlyCloses) {
    EXPECT_TRUE(showAndDo([](TDlg& dlg) { QTest::mouseClick(dlg.btnHelp, Qt::LeftButton); }));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(AboutBox, CloseButtonAndCloseBoxOpenNothing) {
    writeHelpFile();
    EXPECT_TRUE(showAndDo([](TDlg& dlg) { QTest::mouseClick(dlg.btnOk, Qt::LeftButton); }));
    // A second show after the first close: the box is built again each time ShowAboutBox runs.
    EXPECT_TRUE(showAndDo([](TDlg& dlg) { dlg.close(); }));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(AboutBox, EnterAndEscapeOutsideTheButtonsKeepItOpen) {
    EXPECT_TRUE(showAndDo([](TDlg& dlg) {
        dlg.Panel1->setFocus();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        // With no default button, as checked in LayoutAndTexts, Return on the panel does nothing,
        // and Escape does not close it either.
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        // A focused button takes Enter as a click.
        dlg.btnOk->setFocus();
        QTest::keyClick(dlg.btnOk, Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
    }));
}

struct OwnerCase {
    const char* name;
    bool stayOnTop;
};

class AboutOwner : public AboutBox, public ::testing::WithParamInterface<OwnerCase> {};

// Runs once with a staying-on-top owner and once with a normal one; the box must copy the owner's
// on-top flag.
TEST_P(AboutOwner, CentredOverTheMainWindowAndInFrontOfIt) {
    QWidget main;
    main.setWindowFlag(Qt::WindowStaysOnTopHint, GetParam().stayOnTop);
    main.setGeometry(100, 100, 700, 525);
    main.show();
    // Outer rectangle including the window frame margins, so centring is compared on whole
    // windows.
    const auto outer = [](const QWidget& w) {
        return w.geometry().marginsAdded(w.windowHandle()->frameMargins());
    };
    // Starts far from zero, so the final check fails if the timer never ran.
    QPoint offset(99, 99);
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(Dlg);
        EXPECT_EQ(Dlg->parentWidget(), &main);
        EXPECT_EQ(Dlg->windowHandle()->transientParent(), main.windowHandle());
        EXPECT_EQ(Dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint), GetParam().stayOnTop);
        EXPECT_EQ(Dlg->windowTitle(), QStringLiteral("青禾工作室"));
        offset = outer(*Dlg).center() - outer(main).center();
        Dlg->close();
    });
    ShowAboutBox(&main);
    // Frames included, to the pixel (halves round either way).
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Owners, AboutOwner,
                         ::testing::Values(OwnerCase{"OnTop", true}, OwnerCase{"Normal", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The longest run of pixels of `colour` on one row of `image`.
int longestRun(const QImage& image, QRgb colour, int* rowOut) {
    // rowOut is written only when a longer run appears, so ties keep the first row and it stays
    // untouched if no pixel matches.
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is masked off on both sides; any other colour resets the run.
            run = (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? run + 1 : 0;
            if (run > best) {
                best = run;
                *rowOut = y;
            }
        }
    }
    return best;
}

TEST_F(AboutBox, LinksShowTheirUnderlineWithinTheirOneLine) {
    TDlg dlg;
    for (TRzURLLabel* link : {dlg.lblDownSite1, dlg.lblDownSite2}) {
        ASSERT_EQ(link->height(), 13);
        const QImage image = link->grab().toImage();
        int row = -1;
        const int run = longestRun(image, TRzURLLabel::kLinkColor.rgb(), &row);
        // A line under most of the text (glyph strokes are far shorter), below its middle.
        const int textWidth = QFontMetrics(link->font()).horizontalAdvance(link->text());
        // Glyph strokes are far shorter than 90% of the text width, so a run this long can only be
        // the underline.
        EXPECT_GE(run, textWidth * 9 / 10) << link->objectName().toStdString();
        EXPECT_GT(row, image.height() / 2);
    }
}

} // namespace

#include "AboutTest.moc"

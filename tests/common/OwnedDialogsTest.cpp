// Dialogs and message boxes owned by a window: modal, over the owner, on top with it, centred
// on it, captioned with the program's title and wide enough for it.
#include "common/OwnedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `action`, which opens a modal window; `inspect` sees it from inside its modal loop,
// then it is closed. Returns whether one showed up.
bool withNextModal(const std::function<void()>& action,
                   const std::function<void(QWidget*)>& inspect) {
    // `seen` keeps `inspect` to a single run, even if the timer fires again while the modal window
    // is still up.
    bool seen = false;
    // The timer only fires from an event loop, so it runs inside the modal loop that `action`
    // enters; if `action` returns without entering an event loop, `seen` stays false.
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen) return;
        seen = true;
        // The timer stops before `inspect` runs, because `inspect` may click or close the window
        // and so process more events.
        watcher.stop();
        inspect(modal);
        // An ASSERT inside `inspect` only returns from that lambda, so the dialog is still
        // rejected here and `action` cannot hang. A QMessageBox is a QDialog and is closed the
        // same way.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    watcher.start();
    action();
    return seen;
}

// geometry() leaves out the frame. The native window's frame margins are added so that centres
// compare whole windows, and a widget without a native window counts as frameless.
QRect outerOf(const QWidget& w) {
    return w.geometry().marginsAdded(w.windowHandle() ? w.windowHandle()->frameMargins()
                                                      : QMargins());
}

class OwnedDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        owner.setWindowTitle(QStringLiteral("owner"));
        owner.setGeometry(200, 150, 640, 480);
        owner.show();
        yx::ui::SetMainWindow(&owner);
        // The title ends with a space, and boxes must carry it exactly, space included.
        yx::ui::SetApplicationTitle(QStringLiteral("影匣 - 青禾绿色版 "));
    }
    void TearDown() override {
        // Both are cleared so that no test leaves its owner or title behind for the next one.
        yx::ui::SetMainWindow(nullptr);
        yx::ui::SetApplicationTitle(QString());
    }
    QWidget owner;
};

// The test runs once for each of the four combinations: on-top or normal owner, named or found.
struct OwnerCase {
    const char* name;
    bool stayOnTop;
    bool passOwner; // the caller names the owner; otherwise the main window is found
};

class MessageBoxOwner : public OwnedDialogs, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(MessageBoxOwner, ModalOverTheOwnerAndOnTopWithIt) {
    const OwnerCase& c = GetParam();
    // Changing a window flag on a shown widget hides it. The owner is therefore shown again, and
    // events are processed so its window exists before a box is centred on it.
    owner.setWindowFlag(Qt::WindowStaysOnTopHint, c.stayOnTop);
    owner.show();
    QApplication::processEvents();
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    const bool shown = withNextModal(
        [&] {
            answer =
                yx::ui::ShowMessageBox(c.passOwner ? &owner : nullptr, QMessageBox::Information,
                                       QStringLiteral("最新补丁已更新。"));
        },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            // Whether it is named or found, the owner becomes the box's parent and its window's
            // transient parent, and the box copies the owner's on-top flag.
            EXPECT_EQ(box->parentWidget(), &owner);
            EXPECT_TRUE(box->isModal());
            ASSERT_NE(box->windowHandle(), nullptr);
            EXPECT_EQ(box->windowHandle()->transientParent(), owner.windowHandle());
            EXPECT_EQ(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.stayOnTop);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("影匣 - 青禾绿色版 "));
            EXPECT_EQ(box->text(), QStringLiteral("最新补丁已更新。"));
            // Frame included, its centre is the owner's (to the pixel, rounding aside).
            const QPoint off = outerOf(*box).center() - outerOf(owner).center();
            // A Manhattan length of 2 allows one pixel of rounding on each axis.
            EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
            // Clicking Ok ends the box's loop, so the call returns Ok.
            box->button(QMessageBox::Ok)->click();
        });
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer, QMessageBox::Ok);
}

INSTANTIATE_TEST_SUITE_P(Owners, MessageBoxOwner,
                         ::testing::Values(OwnerCase{"OnTopNamed", true, true},
                                           OwnerCase{"OnTopFound", true, false},
                                           OwnerCase{"NormalNamed", false, true},
                                           OwnerCase{"NormalFound", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnedDialogs, ClosingTheBoxAnswersItsEscapeButton) {
    // The answer starts as Ok, so a No can only have come from the call.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    withNextModal(
        [&] {
            // Yes is the default button, but closing the window answers the escape button, which
            // for Yes|No is No.
            answer = yx::ui::ShowMessageBox(&owner, QMessageBox::Question, QStringLiteral("?"),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        },
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            box->close(); // its close box
        });
    EXPECT_EQ(answer, QMessageBox::No);
}

TEST_F(OwnedDialogs, ABoxIsWideEnoughForItsWholeTitle) {
    // The titles are a normal one, a single character, and one far wider than the message.
    const QStringList titles{QStringLiteral("影匣 - 青禾绿色版 "), QStringLiteral("影"),
                             QStringLiteral("一个很长很长的标题，比消息本身宽得多得多得多")};
    for (const QString& title : titles) {
        yx::ui::SetApplicationTitle(title);
        withNextModal(
            [&] { yx::ui::ShowMessageBox(&owner, QMessageBox::NoIcon, QStringLiteral("好")); },
            [&](QWidget* w) {
                // Each title is set before its box opens and is checked against that box alone.
                EXPECT_GE(w->width(), yx::ui::WidthForTitle(*w, title)) << title.toStdString();
                // Nothing of the title fits in the bare text width alone.
                EXPECT_GT(yx::ui::WidthForTitle(*w, title),
                          QFontMetrics(w->font()).horizontalAdvance(title));
            });
    }
}

TEST_F(OwnedDialogs, TitleFallsBackToTheApplicationsName) {
    yx::ui::SetApplicationTitle(QString());
    // An empty title falls back to the display name; a title that is set is returned as given.
    EXPECT_EQ(yx::ui::ApplicationTitle(), QGuiApplication::applicationDisplayName());
    yx::ui::SetApplicationTitle(QStringLiteral("标题"));
    EXPECT_EQ(yx::ui::ApplicationTitle(), QStringLiteral("标题"));
}

TEST_F(OwnedDialogs, OwnerIsTheNamedWindowThenTheModalOneThenTheMainWindow) {
    // A child widget resolves to its top-level window.
    QLabel inner(&owner);
    EXPECT_EQ(yx::ui::DialogOwner(&inner), &owner);
    EXPECT_EQ(yx::ui::DialogOwner(), &owner);
    QDialog front(&owner);
    // While `front` runs modal, it is the owner when none is named.
    withNextModal([&] { front.exec(); },
                  [&](QWidget*) { EXPECT_EQ(yx::ui::DialogOwner(), &front); });
    // With the main window hidden, the active window is chosen instead.
    owner.hide();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(yx::ui::DialogOwner(), &other); // the main window is not shown
}

TEST_F(OwnedDialogs, APlainDialogIsAttachedAndCentredOrLeftWhereItPlacesItself) {
    // Each placement gets a fresh dialog, made without a parent and placed at (5, 5).
    for (const auto placement : {yx::ui::Placement::CentreOnOwner, yx::ui::Placement::KeepOwn}) {
        QDialog dialog; // made without an owner
        dialog.resize(300, 120);
        dialog.move(5, 5);
        // Setting the flag hides the owner, hence the show() that follows.
        owner.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        owner.show();
        withNextModal([&] { yx::ui::ExecOwned(dialog, &owner, placement); },
                      [&](QWidget* w) {
                          EXPECT_EQ(w, &dialog);
                          // ExecOwned reparents the dialog to the owner, keeps it a separate
                          // window and copies the owner's on-top flag.
                          EXPECT_EQ(dialog.parentWidget(), &owner);
                          EXPECT_TRUE(dialog.isWindow());
                          EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
                          const QPoint off = outerOf(dialog).center() - outerOf(owner).center();
                          // CentreOnOwner moves the dialog; KeepOwn leaves it at the position set
                          // before.
                          if (placement == yx::ui::Placement::CentreOnOwner)
                              EXPECT_LE(off.manhattanLength(), 2);
                          else
                              EXPECT_EQ(dialog.pos(), QPoint(5, 5));
                      });
        // The dialog is detached from the owner before it goes out of scope.
        dialog.setParent(nullptr);
    }
}

TEST_F(OwnedDialogs, ADialogOverAnOwnerPartlyOffTheScreenStaysOnTheScreen) {
    const QRect screen = owner.screen()->availableGeometry();
    // The owner's left edge is 500 px left of the available area, so only 100 of its 600 px are on
    // screen. Its centre lies 200 px left of that area, so a 300 px dialog centred on it would
    // start 350 px off screen, and ExecOwned must move it back inside.
    owner.setGeometry(screen.left() - 500, screen.top() - 20, 600, 400);
    QDialog dialog;
    dialog.resize(300, 200);
    // The whole outer rectangle, frame included, must fit inside the available geometry.
    withNextModal([&] { yx::ui::ExecOwned(dialog, &owner); },
                  [&](QWidget*) { EXPECT_TRUE(screen.contains(outerOf(dialog))); });
    dialog.setParent(nullptr);
}

} // namespace

/*
 * Tests drive the modal web-address dialog through the blocking calls InputWebAddress and
 * AddUrlFromDialog. Before each call they queue a zero-delay timer step, which runs once the
 * dialog's modal loop is going; the step finds the active modal widget, types or clicks, and ends
 * the loop so the call returns. The WebAddress fixture swaps the application display name for
 * kAppTitle, so a refusal box's title can be compared exactly, and restores the old name
 * afterwards. A table of typed texts pins what is accepted or refused, other tests pin layout,
 * focus, keys and the reset between calls, and AddUrl checks what an added address does to a
 * playlist and a FakeFlash control.
 */
#include "FakeFlash.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "playlist/UWebAddress.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The fixture installs this as the display name; the refusal box's window title must equal it
// exactly, trailing space included.
const QString kAppTitle = QStringLiteral("影匣 - 青禾绿色版 ");

// Runs `step` on the topmost modal window once the next modal loop is running.
void onModal(std::function<void(QWidget*)> step) {
    // A zero-delay single shot fires on the next pass of whichever event loop is running; queued
    // just before a blocking call, that loop is the dialog's modal exec, so activeModalWidget is
    // the dialog by then. The step is moved into the lambda, so the caller's function object need
    // not outlive the call.
    QTimer::singleShot(0, [step = std::move(step)] { step(QApplication::activeModalWidget()); });
}

// The open dialog; when the step finds something else, every dialog is closed so that the
// test fails instead of waiting for ever.
TWebAddress* asDialog(QWidget* w) {
    // qobject_cast gives null both for a null widget and for any other window type.
    auto* dialog = qobject_cast<TWebAddress*>(w);
    // EXPECT rather than ASSERT, so the helper goes on to close what is open instead of returning
    // with the modal loop still blocking.
    EXPECT_NE(dialog, nullptr);
    // Rejecting every top-level dialog ends every modal loop, so the blocking call in the test
    // returns and the failure is reported.
    if (!dialog)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top)) d->reject();
    return dialog;
}

// Answers the dialog: types `text` and presses OK when there is text to give, else Cancel.
void answerDialog(std::optional<QString> text) {
    // The text is captured by value, because answerDialog returns long before the step runs.
    onModal([text](QWidget* w) {
        TWebAddress* dialog = asDialog(w);
        if (!dialog) return;
        // Only std::nullopt chooses Cancel; any present value, even an empty one, is typed and OK
        // is pressed.
        if (!text) {
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
            return;
        }
        // setText replaces the whole field at once; no key events are sent.
        dialog->edtWebAddress->setText(*text);
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    });
}

class WebAddress : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept so TearDown can restore the name and later tests see the application as it was.
        savedTitle = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(kAppTitle);
    }
    void TearDown() override { QGuiApplication::setApplicationDisplayName(savedTitle); }
    QString savedTitle;
};

// In each row at most one of accepted and message is filled; the test picks its branch by whether
// message is empty.
struct AddressCase {
    const char* name;
    QString typed;
    QString accepted; // the dialog's result when accepted
    QString message;  // the refusal shown, when refused
};

class AddressCheck : public WebAddress, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressCheck, AcceptsOnlySwfNames) {
    const AddressCase& c = GetParam();
    QStringList shown;
    bool stayedOpen = false;
    // Capturing locals by reference is sound here because InputWebAddress at 94 does not return
    // until this step has ended the dialog.
    onModal([&](QWidget* w) {
        TWebAddress* dialog = asDialog(w);
        if (!dialog) return;
        dialog->edtWebAddress->setText(c.typed);
        if (!c.message.isEmpty()) {
            // The refusal box is modal in its turn, so this second step is queued before OK is
            // clicked; it fires inside the box's own loop, which that click starts, and its ASSERT
            // leaves only this inner lambda.
            onModal([&](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(message, nullptr);
                // Title first, then text; compared at 100 against kAppTitle and the row's message.
                shown << message->windowTitle() << message->text();
                message->button(QMessageBox::Ok)->click();
            });
        }
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        // Accepted: the OK click has already ended the dialog.
        if (c.message.isEmpty()) return;
        // Refused: the dialog stays open with the text as typed, and Cancel then ends it.
        stayedOpen = dialog->isVisible() && dialog->edtWebAddress->text() == c.typed;
        // A refused dialog stays open, so Cancel is what ends its loop and lets InputWebAddress
        // return.
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    const QString result = InputWebAddress();
    if (c.message.isEmpty()) {
        EXPECT_EQ(result, c.accepted);
        EXPECT_TRUE(shown.isEmpty());
    } else {
        // A refusal followed by Cancel yields an empty QString, not the typed text.
        EXPECT_EQ(result, QString());
        EXPECT_EQ(shown, (QStringList{kAppTitle, c.message}));
        EXPECT_TRUE(stayedOpen);
    }
}

// The empty-input refusal reuses the hint that both the icon and the field show as their tooltip
// (see 143-144).
const QString kEmptyMessage = TWebAddress::kHint;
const QString kInvalid = TWebAddress::kInvalidMessage;

// Accepted rows show blanks, tabs, CR and LF trimmed at both ends, the extension matched in any
// ASCII case, and ".swf" alone being enough. Refused rows have nothing, text after the extension
// (query, fragment, further path, extra character) or another extension. Each row's name becomes
// the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressCheck,
    ::testing::Values(
        AddressCase{"LocalPath", "/home/u/movies/a.swf", "/home/u/movies/a.swf", {}},
        AddressCase{"BlanksAndControlsTrimmed", " \t /m/a.swf \r\n", "/m/a.swf", {}},
        AddressCase{"CapitalExtension", "/m/Cartoon.SWF", "/m/Cartoon.SWF", {}},
        AddressCase{"WebAddressMixedCase", "http://host/x/game.Swf", "http://host/x/game.Swf", {}},
        AddressCase{"ExactlyTheExtension", ".swf", ".swf", {}},
        AddressCase{"ChineseName", "/m/动画 一.swf", "/m/动画 一.swf", {}},
        AddressCase{"Empty", "", {}, kEmptyMessage},
        AddressCase{"OnlyBlanks", "  \t ", {}, kEmptyMessage},
        AddressCase{"QueryString", "http://host/a.swf?x=1", {}, kInvalid},
        AddressCase{"Fragment", "http://host/a.swf#top", {}, kInvalid},
        AddressCase{"DotInFolderNameOnly", "/m/old.swf/movie", {}, kInvalid},
        AddressCase{"LongerExtension", "/m/a.swf2", {}, kInvalid},
        AddressCase{"OtherExtension", "/m/a.txt", {}, kInvalid},
        AddressCase{"NoExtension", "http://host/movie", {}, kInvalid},
        // Only ASCII letters change case: a long s is no "S".
        AddressCase{"NonAsciiLookalike", "/m/a.\u017Fwf", {}, kInvalid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebAddress, LaidOutAsDesigned) {
    TWebAddress dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("打开网络连接地址"));
    EXPECT_EQ(dialog.size(), QSize(498, 97));
    // Equal minimum and maximum sizes make the dialog fixed-size.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.imgWebaddr->geometry(), QRect(16, 16, 33, 33));
    EXPECT_FALSE(dialog.imgWebaddr->pixmap().isNull());
    EXPECT_EQ(dialog.edtWebAddress->geometry(), QRect(56, 22, 425, 21));
    EXPECT_EQ(dialog.btnOk->pos(), QPoint(318, 54));
    EXPECT_EQ(dialog.btnCancel->pos(), QPoint(406, 54));
    EXPECT_EQ(dialog.btnOk->text(), QStringLiteral("确定(&Y)"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(dialog.imgWebaddr->toolTip(), TWebAddress::kHint);
    EXPECT_EQ(dialog.edtWebAddress->toolTip(), TWebAddress::kHint);
    EXPECT_TRUE(dialog.edtWebAddress->text().isEmpty());
    // Neither button is default, which is why Return in the field (test at 169) does not press OK.
    EXPECT_FALSE(dialog.btnOk->isDefault());
    EXPECT_FALSE(dialog.btnCancel->isDefault());
    EXPECT_FALSE(dialog.Accepted());

    // Walks the focus chain once round back to the dialog, keeping only widgets reachable with
    // Tab; the expected order starts at OK and ends at the field.
    QList<QWidget*> order;
    for (QWidget* w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) order.append(w);
    EXPECT_EQ(order, (QList<QWidget*>{dialog.btnOk, dialog.btnCancel, dialog.edtWebAddress}));
}

TEST_F(WebAddress, OkHasTheFocusWhenItOpens) {
    QWidget* focused = nullptr;
    onModal([&](QWidget* w) {
        if (TWebAddress* dialog = asDialog(w)) {
            focused = dialog->focusWidget();
            EXPECT_EQ(focused, dialog->btnOk);
            // close() ends the modal loop as a rejection, so InputWebAddress returns.
            dialog->close();
        }
    });
    InputWebAddress();
    // Non-null proves the step ran at all; otherwise the check at 161 would never have been made.
    EXPECT_NE(focused, nullptr);
}

// Return, Enter and Escape in the field leave the dialog open and not accepted; only Return on the
// focused OK button accepts and yields the typed text.
TEST_F(WebAddress, EnterInTheFieldAndEscapeDoNotEndIt) {
    bool openAfterKeys = false;
    onModal([&](QWidget* w) {
        TWebAddress* dialog = asDialog(w);
        if (!dialog) return;
        dialog->edtWebAddress->setFocus();
        QTest::keyClicks(dialog->edtWebAddress, QStringLiteral("/m/a.swf"));
        QTest::keyClick(dialog->edtWebAddress, Qt::Key_Return);
        QTest::keyClick(dialog->edtWebAddress, Qt::Key_Enter);
        QTest::keyClick(dialog->edtWebAddress, Qt::Key_Escape);
        // Taken before OK is pressed, since afterwards the dialog is no longer visible.
        openAfterKeys = dialog->isVisible() && !dialog->Accepted();
        // Enter on the focused OK button is a click of it.
        dialog->btnOk->setFocus();
        QTest::keyClick(dialog->btnOk, Qt::Key_Return);
    });
    EXPECT_EQ(InputWebAddress(), QStringLiteral("/m/a.swf"));
    EXPECT_TRUE(openAfterKeys);
}

TEST_F(WebAddress, CloseBoxOrCancelGiveNothingEvenWithGoodText) {
    onModal([](QWidget* w) {
        if (TWebAddress* dialog = asDialog(w)) {
            dialog->edtWebAddress->setText(QStringLiteral("/m/a.swf"));
            dialog->close();
        }
    });
    // The close box gives an empty result even though the field held an acceptable address.
    EXPECT_EQ(InputWebAddress(), QString());
    onModal([](QWidget* w) {
        if (TWebAddress* dialog = asDialog(w)) {
            dialog->edtWebAddress->setText(QStringLiteral("/m/a.swf"));
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        }
    });
    EXPECT_EQ(InputWebAddress(), QString());
}

TEST_F(WebAddress, EveryCallStartsEmpty) {
    answerDialog(QStringLiteral("/m/a.swf"));
    ASSERT_EQ(InputWebAddress(), QStringLiteral("/m/a.swf"));
    // Starts non-empty, so the check at 216 fails if the step never ran.
    QString fieldAtStart = QStringLiteral("not read");
    onModal([&](QWidget* w) {
        if (TWebAddress* dialog = asDialog(w)) {
            fieldAtStart = dialog->edtWebAddress->text();
            dialog->close();
        }
    });
    InputWebAddress();
    EXPECT_EQ(fieldAtStart, QString());
}

// SetUp runs the base first, then builds the playlist and wires the FakeFlash control to it;
// TearDown releases the control before the base restores the display name.
class AddUrl : public WebAddress {
protected:
    void SetUp() override {
        WebAddress::SetUp();
        list = std::make_unique<TfmPlayList>(TMainOpenItems{});
        TFlashCtrl::CreateFlashCtrl(flash, list.get());
        flash.playing = true; // as the control starts: playing on
    }
    void TearDown() override {
        ReleaseFlashCtrl();
        WebAddress::TearDown();
    }
    int selectedIndex() const {
        QTreeWidgetItem* s = list->Selected();
        // -1 when nothing is selected, so "no selection" can be compared like an index.
        return s ? list->rtvFileList->indexOfTopLevelItem(s) : -1;
    }

    FakeFlash flash;
    std::unique_ptr<TfmPlayList> list;
};

// Into an empty list: one entry with the trimmed address, shown by its last path part, selected,
// and exactly one SetMovie call recorded with that address.
TEST_F(AddUrl, IntoAnEmptyListSelectsAndPlaysTheTrimmedAddress) {
    answerDialog(QStringLiteral("  http://127.0.0.1/m/game.swf  "));
    AddUrlFromDialog(*list);
    ASSERT_EQ(list->EntryCount(), 1);
    EXPECT_EQ(FlashInfoOf(list->Entry(0))->FilePath, QStringLiteral("http://127.0.0.1/m/game.swf"));
    EXPECT_EQ(list->Entry(0)->text(0), QStringLiteral("game.swf"));
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:http://127.0.0.1/m/game.swf"}));
}

// skLast selects the second of the two entries; the new third entry is appended, the selection
// stays at index 1, and no call reaches the control.
TEST_F(AddUrl, IntoAListWithEntriesOnlyAppends) {
    list->AddEntry(QStringLiteral("/m/one.swf"));
    list->AddEntry(QStringLiteral("/m/two.swf"));
    list->SelectEntry(skLast);
    answerDialog(QStringLiteral(".swf"));
    AddUrlFromDialog(*list);
    ASSERT_EQ(list->EntryCount(), 3);
    EXPECT_EQ(list->Entry(2)->text(0), QStringLiteral(".swf"));
    EXPECT_EQ(selectedIndex(), 1);
    EXPECT_TRUE(flash.calls.isEmpty());
}

// Cancel leaves both the list and the control's call log empty.
TEST_F(AddUrl, CancelledAddsNothing) {
    answerDialog(std::nullopt);
    AddUrlFromDialog(*list);
    EXPECT_EQ(list->EntryCount(), 0);
    EXPECT_TRUE(flash.calls.isEmpty());
}

} // namespace

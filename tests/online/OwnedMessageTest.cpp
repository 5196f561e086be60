// The message boxes of the online services belong to the main window: modal, centred over it,
// and on top whenever it stays on top, whether they come from the GUI thread or the update
// thread, with the owner named or found.
#include "TestSupport.h"
#include "online/UserMessages.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

namespace {

struct SeenBox {
    bool found = false;
    QWidget* parent = nullptr;
    bool onTop = false;
    Qt::WindowModality modality = Qt::NonModal;
    QPoint centre;
    QString title;
    QString text;
};

// Watches for the next message box from the event loop (the box's own modal loop included),
// records it and closes it; stops after that, or after `tries` ticks without a box, so a box
// that never appears fails the test instead of hanging it.
class BoxCloser {
public:
    explicit BoxCloser(SeenBox& seen, int tries = 500) : seen_(seen), tries_(tries) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }

private:
    void Tick() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (--tries_ <= 0) timer_.stop();
            return;
        }
        seen_.found = true;
        seen_.parent = box->parentWidget();
        seen_.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen_.modality = box->windowModality();
        seen_.centre = box->frameGeometry().center();
        seen_.title = box->windowTitle();
        seen_.text = box->text();
        box->done(QMessageBox::Ok);
        timer_.stop();
    }

    SeenBox& seen_;
    int tries_;
    QTimer timer_;
};

struct OwnerCase {
    const char* name;
    bool ownerOnTop;
    bool ownerNamed; // SetMessageOwner, or found as the visible main window
    bool fromThread; // ShowUserMessage on another thread (the update thread's case)
};

class OwnedMessageTest : public OnlineTest, public testing::WithParamInterface<OwnerCase> {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        SetMessageSink({}); // the real box
    }
    void TearDown() override {
        SetMessageOwner(nullptr);
        OnlineTest::TearDown();
    }
};

TEST_P(OwnedMessageTest, BoxIsModalOverItsOwnerAndOnTopWithIt) {
    const OwnerCase& c = GetParam();
    QMainWindow main;
    main.setWindowFlag(Qt::WindowStaysOnTopHint, c.ownerOnTop);
    main.setGeometry(200, 150, 640, 480);
    main.show();
    if (c.ownerNamed) SetMessageOwner(&main);

    SeenBox seen;
    BoxCloser closer(seen);
    if (c.fromThread) {
        QThread* thread =
            QThread::create([] { ShowUserMessage(MessageKind::Information, kNetworkMessage); });
        thread->start();
        thread->wait();
        delete thread;
        // The GUI thread shows it when it next runs its queue.
        for (int i = 0; i < 1000 && !seen.found; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } else {
        ShowUserMessage(MessageKind::Information, kNetworkMessage);
    }

    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.parent, &main);
    EXPECT_EQ(seen.onTop, c.ownerOnTop);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_EQ(seen.text, kNetworkMessage);
    EXPECT_EQ(seen.title, QApplication::applicationDisplayName());
    const QPoint ownerCentre = main.frameGeometry().center();
    EXPECT_LE((seen.centre - ownerCentre).manhattanLength(), 4)
        << "box centre " << seen.centre.x() << "," << seen.centre.y() << " owner centre "
        << ownerCentre.x() << "," << ownerCentre.y();
}

INSTANTIATE_TEST_SUITE_P(Owners, OwnedMessageTest,
                         testing::Values(OwnerCase{"OnTopNamed", true, true, false},
                                         OwnerCase{"OnTopFound", true, false, false},
                                         OwnerCase{"OnTopFromThread", true, true, true},
                                         OwnerCase{"NormalNamed", false, true, false},
                                         OwnerCase{"NormalFoundFromThread", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no window shown (a message before the main window appears) the box still opens, on its
// own, and closes normally.
TEST_F(OnlineTest, BoxWithoutAnyWindowStandsAlone) {
    SetMessageSink({});
    SeenBox seen;
    BoxCloser closer(seen);
    ShowUserMessage(MessageKind::Error, kUpdatedMessage);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.parent, nullptr);
    EXPECT_FALSE(seen.onTop);
    EXPECT_EQ(seen.text, kUpdatedMessage);
}

// The owner going away while its box is open takes the box with it, without a double delete.
TEST_F(OnlineTest, OwnerClosedUnderAnOpenBox) {
    SetMessageSink({});
    auto* main = new QMainWindow;
    main->show();
    SetMessageOwner(main);
    QTimer::singleShot(0, [main] { delete main; });
    ShowUserMessage(MessageKind::Information, kNetworkMessage);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    SetMessageOwner(nullptr);
}

} // namespace

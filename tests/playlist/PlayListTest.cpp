#include "FakeFlash.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Answers the dialogs from a script: a path, or nothing for a cancel.
class ScriptedDialogs : public TPlayListDialogs {
public:
    std::optional<QString> ChooseFile(QWidget*) override { return next(files, fileAsked); }
    std::optional<QString> ChooseFolder(QWidget*) override { return next(folders, folderAsked); }
    QString InputAddress(QWidget*) override {
        return next(addresses, addressAsked).value_or(QString());
    }

    std::deque<std::optional<QString>> files, folders, addresses;
    int fileAsked = 0, folderAsked = 0, addressAsked = 0;

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& q, int& asked) {
        ++asked;
        if (q.empty()) return std::nullopt;
        auto answer = q.front();
        q.pop_front();
        return answer;
    }
};

class PlayList : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<TfmPlayList>(TMainOpenItems{&openFile, &addFile, &addDir, &addUrl});
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        list->SetDialogs(std::move(scripted));
        TFlashCtrl::CreateFlashCtrl(flash, list.get());
        flash.playing = true; // as the control starts: playing on
    }
    void TearDown() override { ReleaseFlashCtrl(); }

    QStringList names() const {
        QStringList out;
        for (int i = 0; i < list->EntryCount(); ++i)
            out << list->Entry(i)->text(0);
        return out;
    }
    QStringList paths() const {
        QStringList out;
        for (int i = 0; i < list->EntryCount(); ++i)
            out << FlashInfoOf(list->Entry(i))->FilePath;
        return out;
    }
    int selectedIndex() const {
        QTreeWidgetItem* s = list->Selected();
        return s ? list->rtvFileList->indexOfTopLevelItem(s) : -1;
    }
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            list->AddEntry(QStringLiteral("/m/%1.swf").arg(i));
    }

    QAction openFile, addFile, addDir, addUrl;
    FakeFlash flash;
    std::unique_ptr<TfmPlayList> list;
    ScriptedDialogs* dialogs = nullptr;
};

struct NameCase {
    const char* name;
    QString path;
    QString text;
};

class EntryNames : public PlayList, public ::testing::WithParamInterface<NameCase> {};

TEST_P(EntryNames, ListedByTrimmedFileNameKeptAsGiven) {
    const NameCase& c = GetParam();
    QTreeWidgetItem* node = list->AddEntry(c.path);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), c.text);
    EXPECT_EQ(node->toolTip(0), c.text); // the hint over the entry
    EXPECT_FALSE(node->icon(0).isNull());
    ASSERT_NE(FlashInfoOf(node), nullptr);
    EXPECT_EQ(FlashInfoOf(node)->FilePath, c.path);
    EXPECT_EQ(list->CurrentInfo(), FlashInfoOf(node));
    EXPECT_EQ(list->Selected(), nullptr); // adding selects nothing
    EXPECT_TRUE(flash.calls.isEmpty());   // nor plays
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EntryNames,
    ::testing::Values(NameCase{"local", "/m/a.swf", "a.swf"},
                      NameCase{"blanksAround", " \t/m/a b.swf  ", "a b.swf"},
                      NameCase{"address", "http://host/dir/b.swf", "b.swf"},
                      NameCase{"capitalScheme", "HTTP://host/x/c.swf", "c.swf"},
                      NameCase{"secureAddress", "https://host/x/d.swf", "d.swf"},
                      NameCase{"relative", "e.swf", "e.swf"},
                      NameCase{"backslashIsPartOfTheName", "C:\\m\\f.swf", "C:\\m\\f.swf"},
                      NameCase{"folderPath", "/m/dir/", ""},
                      NameCase{"wide", "/影片/动画.swf", "动画.swf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayList, DuplicatesAreAppendedInOrder) {
    list->AddEntry("/m/a.swf");
    list->AddEntry("/m/b.swf");
    list->AddEntry("/m/a.swf");
    EXPECT_EQ(names(), (QStringList{"a.swf", "b.swf", "a.swf"}));
    EXPECT_EQ(list->EntryCount(), 3);
    list->ClearList();
    EXPECT_EQ(list->EntryCount(), 0);
    EXPECT_EQ(list->CurrentInfo(), nullptr);
}

struct SelectCase {
    const char* name;
    int entries;
    int selected; // -1: none
    int kind;
    int returned; // -1: none
    int after;
};

class Selection : public PlayList, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(Selection, SelectsOrReturnsNoneWithoutWrapping) {
    const SelectCase& c = GetParam();
    fill(c.entries);
    if (c.selected >= 0) list->rtvFileList->setCurrentItem(list->Entry(c.selected));
    QTreeWidgetItem* node = list->SelectEntry(TSelectKind(c.kind));
    EXPECT_EQ(node, c.returned < 0 ? nullptr : list->Entry(c.returned));
    EXPECT_EQ(selectedIndex(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Selection,
                         ::testing::Values(SelectCase{"nextFromNone", 3, -1, skNext, 0, 0},
                                           SelectCase{"priorFromNone", 3, -1, skPrior, -1, -1},
                                           SelectCase{"firstFromNone", 3, -1, skFirst, 0, 0},
                                           SelectCase{"lastFromNone", 3, -1, skLast, 2, 2},
                                           SelectCase{"nextAtLast", 3, 2, skNext, -1, 2},
                                           SelectCase{"priorAtFirst", 3, 0, skPrior, -1, 0},
                                           SelectCase{"priorFromMiddle", 3, 1, skPrior, 0, 0},
                                           SelectCase{"nextFromMiddle", 3, 1, skNext, 2, 2},
                                           SelectCase{"firstFromLast", 3, 2, skFirst, 0, 0},
                                           SelectCase{"unknownKindActsAsNext", 3, 1, 7, 2, 2},
                                           SelectCase{"firstInEmpty", 0, -1, skFirst, -1, -1},
                                           SelectCase{"lastInEmpty", 0, -1, skLast, -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayList, SelectShortcutsAreTheirKinds) {
    fill(2);
    EXPECT_EQ(list->SelectNext(), list->Entry(0));
    EXPECT_EQ(list->SelectNext(), list->Entry(1));
    EXPECT_EQ(list->SelectNext(), nullptr);
    EXPECT_EQ(list->SelectPrior(), list->Entry(0));
    EXPECT_EQ(list->SelectFirst(), list->Entry(0));
}

TEST_F(PlayList, FirstFileAddedToAnEmptyListIsSelectedAndPlayed) {
    dialogs->files = {QString("/m/one.swf"), QString("/m/two.swf")};
    list->AddFileFromDialog();
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:/m/one.swf"}));
    list->AddFileFromDialog(); // a list with entries: neither selected nor played
    EXPECT_EQ(names(), (QStringList{"one.swf", "two.swf"}));
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(flash.calls.size(), 1);
}

TEST_F(PlayList, CancelledFileDialogChangesNothing) {
    fill(1);
    list->AddFileFromDialog();
    EXPECT_EQ(dialogs->fileAsked, 1);
    EXPECT_EQ(list->EntryCount(), 1);
    EXPECT_TRUE(flash.calls.isEmpty());
}

TEST_F(PlayList, OpenClearsFirstEvenWhenCancelled) {
    fill(3);
    flash.movie = "/m/playing.swf";
    list->pmmOpenClick(); // cancelled
    EXPECT_EQ(list->EntryCount(), 0);
    EXPECT_TRUE(flash.calls.isEmpty()); // the playing movie plays on
    dialogs->files = {QString("/m/new.swf")};
    fill(2);
    list->pmmOpenClick();
    EXPECT_EQ(names(), (QStringList{"new.swf"}));
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:/m/new.swf"}));
}

class FolderFixture : public PlayList {
protected:
    void SetUp() override {
        PlayList::SetUp();
        ASSERT_TRUE(dir.isValid());
        for (const char* name :
             {"b.swf", "A.SWF", "c.txt", ".hidden.swf", "_z.swf", "swf", "d.swf.bak"})
            touch(dir.filePath(name));
        QDir(dir.path()).mkpath("sub.swf");
        touch(dir.filePath("sub.swf/inner.swf"));
        QDir(dir.path()).mkpath("nested/inner");
        touch(dir.filePath("nested/inner/deep.swf"));
    }
    static void touch(const QString& path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    QTemporaryDir dir;
};

TEST_F(FolderFixture, AddsMatchesInNameOrderAndPlaysTheFirst) {
    dialogs->folders = {dir.path()};
    list->AddFolder();
    EXPECT_EQ(names(), (QStringList{".hidden.swf", "A.SWF", "b.swf", "sub.swf", "_z.swf"}));
    EXPECT_EQ(paths().at(1), dir.path() + "/A.SWF");
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(list->CurrentInfo(), FlashInfoOf(list->Entry(0)));
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:" + dir.path() + "/.hidden.swf"}));
}

TEST_F(FolderFixture, FolderAddedToANonEmptyListStartsNothing) {
    fill(1);
    dialogs->folders = {dir.path()};
    list->AddFolder();
    EXPECT_EQ(list->EntryCount(), 6);
    EXPECT_EQ(selectedIndex(), -1);
    EXPECT_TRUE(flash.calls.isEmpty());
}

TEST_F(FolderFixture, NoMatchesOrCancelAddsNothing) {
    dialogs->folders = {dir.filePath("missing"), std::nullopt, dir.filePath("nested")};
    list->AddFolder();
    list->AddFolder();
    EXPECT_EQ(dialogs->folderAsked, 2);
    list->AddFolder(); // a folder holding only a sub-folder's movie
    EXPECT_EQ(list->EntryCount(), 0);
    EXPECT_TRUE(flash.calls.isEmpty());
}

TEST_F(FolderFixture, FolderPathEndingInASeparatorIsJoinedAsGiven) {
    dialogs->folders = {dir.filePath("sub.swf") + "/"};
    list->AddFolder();
    EXPECT_EQ(paths(), (QStringList{dir.filePath("sub.swf") + "//inner.swf"}));
}

TEST_F(PlayList, DeleteRemovesTheSelectedEntryOnly) {
    fill(3);
    list->pmmDeleteClick(); // nothing selected
    EXPECT_EQ(list->EntryCount(), 3);
    list->rtvFileList->setCurrentItem(list->Entry(1));
    list->rtvFileListDblClick(); // plays /m/1.swf
    list->pmmDeleteClick();
    EXPECT_EQ(names(), (QStringList{"0.swf", "2.swf"}));
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:/m/1.swf"})); // playback untouched
    list->rtvFileList->setCurrentItem(list->Entry(1));
    list->pmmDeleteClick(); // the entry added last: its record is gone with it
    EXPECT_EQ(list->CurrentInfo(), nullptr);
}

TEST_F(PlayList, DoubleClickPlaysTheSelectedEntry) {
    fill(3);
    list->rtvFileListDblClick(); // nothing selected
    EXPECT_TRUE(flash.calls.isEmpty());
    list->resize(200, 300);
    list->show();
    const QRect row = list->rtvFileList->visualItemRect(list->Entry(2));
    // A double click: the first press selects, the second arrives as the double click.
    QTest::mouseClick(list->rtvFileList->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->rtvFileList->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:/m/2.swf"}));
    EXPECT_EQ(selectedIndex(), 2);
    EXPECT_EQ(list->CurrentInfo(), FlashInfoOf(list->Entry(2))); // the last added, unchanged
}

TEST_F(PlayList, RightClickSelectsTheEntryUnderThePointer) {
    fill(3);
    list->resize(200, 300);
    list->show();
    const QRect row = list->rtvFileList->visualItemRect(list->Entry(1));
    QWidget* viewport = list->rtvFileList->viewport();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, row.center(),
                                viewport->mapToGlobal(row.center()));
    QCoreApplication::sendEvent(viewport, &menuEvent);
    EXPECT_EQ(selectedIndex(), 1);
    EXPECT_TRUE(list->ppM->isVisible());
    list->ppM->close();
}

TEST_F(PlayList, MainWindowItemsRunThisWindowsCommands) {
    dialogs->files = {QString("/m/x.swf"), QString("/m/y.swf")};
    dialogs->folders = {std::nullopt};
    dialogs->addresses = {QString("http://h/z.swf")};
    addFile.trigger();
    EXPECT_EQ(names(), (QStringList{"x.swf"}));
    openFile.trigger(); // clears, then adds
    EXPECT_EQ(names(), (QStringList{"y.swf"}));
    addDir.trigger();
    EXPECT_EQ(dialogs->folderAsked, 1);
    addUrl.trigger(); // appended to a list with entries: not played
    EXPECT_EQ(dialogs->addressAsked, 1);
    EXPECT_EQ(names(), (QStringList{"y.swf", "z.swf"}));
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:/m/x.swf", "SetMovie:/m/y.swf"}));
}

TEST_F(PlayList, AddAddressItemAsksAndAdds) {
    dialogs->addresses = {QString("/m/typed.swf"), std::nullopt, QString("/m/more.swf")};
    list->pmmAddURL->trigger(); // into the empty list: selected and played
    EXPECT_EQ(names(), (QStringList{"typed.swf"}));
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:/m/typed.swf"}));
    list->pmmAddURLClick(); // cancelled
    list->pmmAddURLClick();
    EXPECT_EQ(dialogs->addressAsked, 3);
    EXPECT_EQ(names(), (QStringList{"typed.swf", "more.swf"}));
    EXPECT_EQ(flash.calls.size(), 1);
}

TEST_F(PlayList, WindowAndMenuAsLaidOut) {
    EXPECT_EQ(list->windowTitle(), "列表");
    QStringList captions;
    for (QAction* a : list->ppM->actions())
        captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions, (QStringList{"打开文件", "添加文件", "添加文件夹", "添加连接(URL)", "-",
                                     "Flash游戏", "-", "删除"}));
    EXPECT_EQ(list->pmmGame->menuAction(), list->ppM->actions().at(5));
    EXPECT_FALSE(list->rtvFileList->rootIsDecorated());
    EXPECT_TRUE(list->rtvFileList->isHeaderHidden());
    EXPECT_EQ(list->rtvFileList->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// ---- keys, several selected entries, hot tracking -------------------------------------------

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> selected; // the last one is the current entry
    QStringList namesAfter;
    QStringList calls;
};

class ListKeys : public PlayList, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ListKeys, DeleteRemovesTheSelectedEntriesAndEnterPlaysTheCurrentOne) {
    const KeyCase& c = GetParam();
    fill(4);
    list->show();
    for (const int row : c.selected) {
        list->rtvFileList->setCurrentItem(list->Entry(row), 0, QItemSelectionModel::Select);
    }
    flash.calls.clear();
    QTest::keyClick(list->rtvFileList, c.key, c.modifiers);
    EXPECT_EQ(names(), c.namesAfter);
    EXPECT_EQ(flash.calls, c.calls);
}

const QStringList allFour{"0.swf", "1.swf", "2.swf", "3.swf"};

INSTANTIATE_TEST_SUITE_P(
    Keys, ListKeys,
    ::testing::Values(
        KeyCase{"deleteOne", Qt::Key_Delete, {}, {1}, {"0.swf", "2.swf", "3.swf"}, {}},
        KeyCase{"deleteSeveral", Qt::Key_Delete, {}, {0, 2, 3}, {"1.swf"}, {}},
        KeyCase{"deleteWithNothingSelected", Qt::Key_Delete, {}, {}, allFour, {}},
        KeyCase{"returnPlaysTheCurrent", Qt::Key_Return, {}, {2}, allFour, {"SetMovie:/m/2.swf"}},
        KeyCase{"keypadEnterPlaysTheCurrent",
                Qt::Key_Enter,
                Qt::KeypadModifier,
                {0, 3},
                allFour,
                {"SetMovie:/m/3.swf"}},
        KeyCase{"enterWithNothingSelected", Qt::Key_Return, {}, {}, allFour, {}},
        // Keys with a modifier are left to the list and the window.
        KeyCase{"shiftDeleteIsNotDelete", Qt::Key_Delete, Qt::ShiftModifier, {1}, allFour, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayList, DeletingTheEntryThatPlaysLeavesPlaybackAlone) {
    fill(3);
    list->rtvFileList->setCurrentItem(list->Entry(1));
    list->rtvFileListDblClick();
    list->rtvFileList->setCurrentItem(list->Entry(2), 0, QItemSelectionModel::Select);
    list->pmmDelete->trigger();
    EXPECT_EQ(names(), QStringList{"0.swf"});
    EXPECT_EQ(flash.calls, QStringList{"SetMovie:/m/1.swf"});
    EXPECT_EQ(list->CurrentInfo(), nullptr); // the entry added last went with them
}

TEST_F(PlayList, RightClickOnOneOfSeveralSelectedKeepsThemForTheMenu) {
    fill(3);
    list->resize(200, 300);
    list->show();
    list->rtvFileList->setCurrentItem(list->Entry(0), 0, QItemSelectionModel::Select);
    list->rtvFileList->setCurrentItem(list->Entry(2), 0, QItemSelectionModel::Select);
    QWidget* viewport = list->rtvFileList->viewport();
    const QPoint at = list->rtvFileList->visualItemRect(list->Entry(0)).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &menuEvent);
    EXPECT_EQ(selectedIndex(), 0); // the entry clicked is the current one
    EXPECT_EQ(list->rtvFileList->selectedItems().size(), 2);
    list->ppM->close();
    list->pmmDeleteClick();
    EXPECT_EQ(names(), QStringList{"1.swf"});
}

// The row under the mouse is drawn differently from the same row without it, and a selected
// row keeps its selection colour under the mouse.
TEST_F(PlayList, RowUnderTheMouseIsHotTracked) {
    fill(2);
    list->resize(200, 300);
    list->show();
    QTreeWidget* tree = list->rtvFileList;
    EXPECT_TRUE(tree->viewport()->testAttribute(Qt::WA_Hover));
    const QModelIndex index = tree->model()->index(0, 0);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.widget = tree;
    option.rect = QRect(0, 0, 160, 20);
    option.state |= QStyle::State_Enabled;
    auto paint = [&](QStyle::State extra) {
        QImage image(160, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem o(option);
        o.state |= extra;
        tree->itemDelegate()->paint(&painter, o, index);
        return image;
    };
    const QImage plain = paint({});
    const QImage hot = paint(QStyle::State_MouseOver);
    EXPECT_NE(plain, hot);
    EXPECT_NE(plain.pixel(150, 10), hot.pixel(150, 10)); // the whole row, not just the text
    const QImage selected = paint(QStyle::State_Selected);
    const QImage selectedHot = paint(QStyle::State_Selected | QStyle::State_MouseOver);
    EXPECT_EQ(selected.pixel(150, 10), selectedHot.pixel(150, 10));
}

} // namespace

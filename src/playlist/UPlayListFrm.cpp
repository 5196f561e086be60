/*
 * Builds and runs the playlist window: a one-column list of entries, a pop-up menu of open, add,
 * game and delete commands, and key and mouse handling on the list. Every add path appends through
 * AddEntry: a chosen file, a folder's ".swf" names, or a typed address through AddUrlFromDialog.
 * AddEntry points FCurrentInfo at the new node's record, and when the list was empty before, the
 * first new entry is also selected and loaded into the player. Dialogs come from FDialogs, so
 * SetDialogs can replace them before any command runs. FCurrentInfo points into a list node, so
 * ClearList and the delete command null it before that node goes.
 */
#include "playlist/UPlayListFrm.h"

#include "common/TextRules.h"
#include "online/UGameMenu.h"
#include "platform/Fonts.h"
#include "playback/UFlashCtrl.h"
#include "playlist/HotTrackDelegate.h"
#include "playlist/UWebAddress.h"
#include "resources/Resources.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

// QPointer turns null again once the window is destroyed, so callers test it before each use.
QPointer<TfmPlayList> fmPlayList;

namespace {

// A list node that owns its entry record; the record goes with the node.
class TFlashInfoNode : public QTreeWidgetItem {
public:
    // Info is a member, so it exists before this body runs and keeps its address for the node's
    // whole life. AddEntry stores that same address in FCurrentInfo, and pmmDeleteClick compares
    // it with FlashInfoOf of the node.
    explicit TFlashInfoNode(const QString& path) {
        Info.FilePath = path;
        SetFlashInfo(this, &Info);
    }
    TFlashInfo Info;
};

} // namespace

// FDialogs starts as the desktop dialogs. BuildLayout must run before FormCreate, because
// FormCreate hands ppM to LoadGameMenu.
TfmPlayList::TfmPlayList(const TMainOpenItems& mainItems, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      FDialogs(MakeStandardDialogs()) {
    BuildLayout();
    FormCreate(mainItems);
}

TfmPlayList::~TfmPlayList() = default;

void TfmPlayList::BuildLayout() {
    setObjectName(QStringLiteral("fmPlayList"));
    setWindowTitle(QStringLiteral("列表"));
    setFont(yx::platform::songFont(13));
    resize(162, 419);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    Panel7 = new QWidget(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    formLayout->addWidget(Panel7);
    auto* panelLayout = new QVBoxLayout(Panel7);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    rtvFileList = new QTreeWidget(Panel7);
    rtvFileList->setObjectName(QStringLiteral("rtvFileList"));
    rtvFileList->setColumnCount(1);
    rtvFileList->setHeaderHidden(true);
    rtvFileList->setRootIsDecorated(false);
    rtvFileList->setItemsExpandable(false);
    rtvFileList->setUniformRowHeights(true);
    // Several entries can be selected for the delete command; stepping through the list and
    // the commands that play an entry work on the current one.
    rtvFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rtvFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    rtvFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rtvFileList->setIconSize(QSize(16, 16));
    rtvFileList->setMouseTracking(true);
    rtvFileList->viewport()->setAttribute(Qt::WA_Hover);
    rtvFileList->setItemDelegate(new THotTrackDelegate(rtvFileList));
    rtvFileList->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The selection stays as visible while the list has no focus.
    QPalette pal = rtvFileList->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    rtvFileList->setPalette(pal);
    panelLayout->addWidget(rtvFileList);

    ppM = new QMenu(this);
    ppM->setObjectName(QStringLiteral("ppM"));
    ppM->setFont(font());
    auto item = [this](const char* name, const QString& caption) {
        QAction* action = ppM->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    pmmOpen = item("pmmOpen", QStringLiteral("打开文件"));
    pmmAddFile = item("pmmAddFile", QStringLiteral("添加文件"));
    pmmAddFounder = item("pmmAddFounder", QStringLiteral("添加文件夹"));
    pmmAddURL = item("pmmAddURL", QStringLiteral("添加连接(URL)"));
    N1 = ppM->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    pmmGame = new QMenu(QStringLiteral("Flash游戏"), ppM);
    pmmGame->setObjectName(QStringLiteral("pmmGame"));
    pmmGame->setFont(font());
    ppM->addMenu(pmmGame);
    N2 = ppM->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    pmmDelete = item("pmmDelete", QStringLiteral("删除"));

    connect(pmmOpen, &QAction::triggered, this, &TfmPlayList::pmmOpenClick);
    connect(pmmAddFile, &QAction::triggered, this, &TfmPlayList::pmmAddFileClick);
    connect(pmmAddFounder, &QAction::triggered, this, &TfmPlayList::pmmAddFounderClick);
    connect(pmmAddURL, &QAction::triggered, this, &TfmPlayList::pmmAddURLClick);
    connect(pmmDelete, &QAction::triggered, this, &TfmPlayList::pmmDeleteClick);

    // A right-click selects the node under it before the menu opens.
    rtvFileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rtvFileList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A click on one of several selected entries keeps them all for the delete command.
        QTreeWidgetItem* node = rtvFileList->itemAt(pos);
        if (node && !node->isSelected()) Select(node);
        // NoUpdate moves the current item to the clicked node without changing the selection.
        // Selected(), which prefers the current item when it is selected, then gives the menu's
        // commands the node under the pointer. A click on empty space leaves both the selection
        // and the current item as they were.
        if (node) rtvFileList->setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
        ppM->popup(rtvFileList->viewport()->mapToGlobal(pos));
    });
    rtvFileList->viewport()->installEventFilter(this);
    rtvFileList->installEventFilter(this);
}

void TfmPlayList::FormCreate(const TMainOpenItems& mainItems) {
    // The main window's items run this window's commands; they have none of their own.
    const std::pair<QAction*, void (TfmPlayList::*)()> handOver[] = {
        {mainItems.OpenFile, &TfmPlayList::pmmOpenClick},
        {mainItems.AddFile, &TfmPlayList::pmmAddFileClick},
        {mainItems.AddDir, &TfmPlayList::pmmAddFounderClick},
        {mainItems.AddUrl, &TfmPlayList::pmmAddURLClick},
    };
    // Null main-window items are skipped. Each of the other commands then runs from both the main
    // window and ppM.
    for (const auto& [action, command] : handOver)
        if (action) connect(action, &QAction::triggered, this, command);
    LoadGameMenu(ppM);
}

bool TfmPlayList::eventFilter(QObject* watched, QEvent* event) {
    // The keys users expect of a list: Delete removes the selected entries, Enter plays the
    // current one.
    if (watched == rtvFileList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier; masking it out lets that key match NoModifier like
        // the main Enter key, while keys with real modifiers still pass to the tree.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && key->key() == Qt::Key_Delete) {
            pmmDeleteClick();
            // Returning true consumes the key, so the tree's own handling of it does not run as
            // well.
            return true;
        }
        if (mods == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            rtvFileListDblClick();
            return true;
        }
    }
    // The press before a double click has already selected the node under the pointer.
    if (watched == rtvFileList->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        rtvFileListDblClick();
    // The double click is not consumed: after the entry is loaded, the event still reaches the
    // tree.
    return QWidget::eventFilter(watched, event);
}

// Replaces the dialogs used by every later command; the previous set is destroyed here.
void TfmPlayList::SetDialogs(std::unique_ptr<TPlayListDialogs> dialogs) {
    FDialogs = std::move(dialogs);
}

QTreeWidgetItem* TfmPlayList::AddEntry(const QString& path) {
    // The shown text comes from the trimmed path, while the record keeps the path exactly as
    // given, and that is what gets loaded.
    const QString text = yx::text::fileName(yx::text::trim(path));
    auto* node = new TFlashInfoNode(path);
    node->setText(0, text);
    node->setToolTip(0, text); // the hint over a node is its name; the empty list has none
    QIcon icon;
    const QPixmap image = yx::resources::listImage(0);
    // The same pixmap for Normal and Selected keeps the icon from being drawn in a selection tint.
    icon.addPixmap(image, QIcon::Normal);
    icon.addPixmap(image, QIcon::Selected);
    node->setIcon(0, icon);
    rtvFileList->addTopLevelItem(node);
    // FCurrentInfo moves to each new entry even when nothing is selected or played, so after
    // several additions it names the last one.
    FCurrentInfo = &node->Info;
    return node;
}

int TfmPlayList::EntryCount() const {
    return rtvFileList->topLevelItemCount();
}

QTreeWidgetItem* TfmPlayList::Entry(int index) const {
    return rtvFileList->topLevelItem(index);
}

// When nothing is selected this gives null, even if a current item exists.
QTreeWidgetItem* TfmPlayList::Selected() const {
    QTreeWidgetItem* current = rtvFileList->currentItem();
    if (current && current->isSelected()) return current;
    const QList<QTreeWidgetItem*> selected = rtvFileList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// node must not be null; it becomes current and selected and is scrolled into view.
void TfmPlayList::Select(QTreeWidgetItem* node) {
    rtvFileList->setCurrentItem(node);
    node->setSelected(true);
    rtvFileList->scrollToItem(node);
}

// The index is -1 when nothing is selected, so skNext goes to entry 0 and skPrior to -2, which is
// rejected. Any kind other than the three named ones acts as skNext. Example: with 3 entries and
// index 2 selected, skNext gives 3, which is out of range, so the result is null and the selection
// is kept. On an empty list count is 0, so every kind gives null.
QTreeWidgetItem* TfmPlayList::SelectEntry(TSelectKind kind) {
    QTreeWidgetItem* selected = Selected();
    const int index = selected ? rtvFileList->indexOfTopLevelItem(selected) : -1;
    const int count = EntryCount();
    int target;
    switch (kind) {
    case skPrior:
        target = index - 1;
        break;
    case skFirst:
        target = 0;
        break;
    case skLast:
        target = count - 1;
        break;
    default:
        target = index + 1;
        break;
    }
    if (target < 0 || target >= count) return nullptr;
    QTreeWidgetItem* node = Entry(target);
    Select(node);
    return node;
}

// FCurrentInfo is nulled before clear() deletes the nodes that own the records.
void TfmPlayList::ClearList() {
    FCurrentInfo = nullptr;
    rtvFileList->clear();
}

// Without a player controller, the entry is only listed.
void TfmPlayList::LoadIntoPlayer(const QString& path) {
    if (FlashCtrl) FlashCtrl->LoadMovie(path);
}

// Only an addition that makes the list one entry long is played; adding to a longer list leaves
// selection and playback alone. After pmmOpenClick's ClearList the count is 1 whenever a file was
// chosen. Here FCurrentInfo is the new node's record, set by AddEntry.
void TfmPlayList::AddFileFromDialog() {
    const std::optional<QString> file = FDialogs->ChooseFile(this);
    if (!file) return;
    QTreeWidgetItem* node = AddEntry(*file);
    if (EntryCount() == 1) {
        Select(node);
        LoadIntoPlayer(FCurrentInfo->FilePath);
    }
}

// wasEmpty is taken before adding, because afterwards the count no longer tells. Only a folder
// with at least one match, added to an empty list, selects and plays, and then it plays entry 0,
// the first name in sorted order. FCurrentInfo is moved back to that entry because AddEntry left
// it on the last one added.
void TfmPlayList::AddFolder() {
    const std::optional<QString> dir = FDialogs->ChooseFolder(this);
    if (!dir) return;
    const bool wasEmpty = EntryCount() == 0;
    // Every kind of entry counts (hidden ones and folders too); the case of "*.swf" does not.
    QStringList names = QDir(*dir).entryList(
        {QStringLiteral("*.swf")},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    yx::text::sortNames(names);
    for (const QString& name : names)
        AddEntry(*dir + QLatin1Char('/') + name);
    if (names.isEmpty() || !wasEmpty) return;
    QTreeWidgetItem* first = Entry(0);
    Select(first);
    FCurrentInfo = FlashInfoOf(first);
    LoadIntoPlayer(FCurrentInfo->FilePath);
}

// Cancelling the file dialog still leaves the list cleared.
void TfmPlayList::pmmOpenClick() {
    ClearList();
    AddFileFromDialog();
}

void TfmPlayList::pmmAddFileClick() {
    AddFileFromDialog();
}

void TfmPlayList::pmmAddFounderClick() {
    AddFolder();
}

void TfmPlayList::pmmAddURLClick() {
    // window() is the dialog's parent, so the address dialog stands in front of the top-level
    // window.
    AddUrlFromDialog(*this, [this] { return FDialogs->InputAddress(window()); });
}

// The selection is copied before the loop, so deleting nodes does not disturb the iteration;
// deleting an item also takes it out of the tree.
void TfmPlayList::pmmDeleteClick() {
    // Every selected entry goes; playback is not touched.
    const QList<QTreeWidgetItem*> nodes = rtvFileList->selectedItems();
    for (QTreeWidgetItem* node : nodes) {
        if (FlashInfoOf(node) == FCurrentInfo) FCurrentInfo = nullptr;
        delete node;
    }
}

// Nothing is loaded when FlashInfoOf gives no record, as when no entry is selected.
void TfmPlayList::rtvFileListDblClick() {
    if (const TFlashInfo* info = FlashInfoOf(Selected())) LoadIntoPlayer(info->FilePath);
}

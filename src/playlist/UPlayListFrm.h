#pragma once
// The playlist window: the movies gathered during this run, docked at the main window's
// left. Every way of adding a movie ends in AddEntry.

#include "playback/FlashInfo.h"
#include "playlist/PlayListDialogs.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

enum TSelectKind : uint8_t { skPrior = 0, skNext = 1, skFirst = 2, skLast = 3 };

// The main window's four open/add items, which take over this window's commands.
struct TMainOpenItems {
    QAction* OpenFile = nullptr;
    QAction* AddFile = nullptr;
    QAction* AddDir = nullptr;
    QAction* AddUrl = nullptr;
};

class TfmPlayList : public QWidget, public IFlashPlayList {
    Q_OBJECT
public:
    explicit TfmPlayList(const TMainOpenItems& mainItems, QWidget* parent = nullptr);
    ~TfmPlayList() override;

    // Appends an entry for `path` (a path or address, kept exactly as given) and returns
    // its node. Nothing is checked: not the extension, the file, nor duplicates.
    QTreeWidgetItem* AddEntry(const QString& path);
    // Selects the entry `kind` points at and returns it; null, selection unchanged, when
    // there is none. Never wraps round.
    QTreeWidgetItem* SelectEntry(TSelectKind kind);
    QTreeWidgetItem* SelectFirst() override { return SelectEntry(skFirst); }
    QTreeWidgetItem* SelectNext() override { return SelectEntry(skNext); }
    QTreeWidgetItem* SelectPrior() override { return SelectEntry(skPrior); }
    int EntryCount() const;
    void ClearList();
    void AddFileFromDialog();
    void AddFolder();

    QTreeWidgetItem* Selected() const;
    QTreeWidgetItem* Entry(int index) const;
    // The record of the entry added last, or of the entry a folder has just started.
    TFlashInfo* CurrentInfo() const { return FCurrentInfo; }
    void SetDialogs(std::unique_ptr<TPlayListDialogs> dialogs);

    // Commands of the pop-up menu.
    void pmmOpenClick();
    void pmmAddFileClick();
    void pmmAddFounderClick();
    void pmmAddURLClick();
    void pmmDeleteClick();
    void rtvFileListDblClick();

    QWidget* Panel7;
    QTreeWidget* rtvFileList;
    QMenu* ppM;
    QAction* pmmOpen;
    QAction* pmmAddFile;
    QAction* pmmAddFounder;
    QAction* pmmAddURL;
    QAction* N1;
    QMenu* pmmGame;
    QAction* N2;
    QAction* pmmDelete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void FormCreate(const TMainOpenItems& mainItems);
    void LoadIntoPlayer(const QString& path);
    void Select(QTreeWidgetItem* node);

    TFlashInfo* FCurrentInfo = nullptr;
    std::unique_ptr<TPlayListDialogs> FDialogs;
};

// The single playlist window; null until the main window creates it.
extern QPointer<TfmPlayList> fmPlayList;

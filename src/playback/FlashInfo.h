#pragma once
// A playlist entry as the controller reaches it: the tree node of the entry carries a
// pointer to its record, and the record the movie's path or address as it was added.

#include <QString>

class QTreeWidgetItem;

struct TFlashInfo {
    QString FilePath;
};

// The record a playlist node points at; null for a null node or one without a record.
TFlashInfo* FlashInfoOf(const QTreeWidgetItem* node);
// Makes `node` point at `info` (not owned by the node's data).
void SetFlashInfo(QTreeWidgetItem* node, TFlashInfo* info);

// The entries the controller steps through. Each call selects the entry it returns and
// returns null, changing nothing, when there is no such entry; none of them wraps round.
class IFlashPlayList {
public:
    virtual ~IFlashPlayList() = default;
    virtual QTreeWidgetItem* SelectFirst() = 0;
    virtual QTreeWidgetItem* SelectNext() = 0;
    virtual QTreeWidgetItem* SelectPrior() = 0;
};

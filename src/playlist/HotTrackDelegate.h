#pragma once
// Hot tracking for the playlist: the row under the mouse is tinted with the selection colour
// and its text underlined, so the user sees which entry a click or a double-click will take.

#include <QStyledItemDelegate>

class THotTrackDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

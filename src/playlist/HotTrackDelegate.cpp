#include "playlist/HotTrackDelegate.h"

#include <QApplication>
#include <QPainter>

void THotTrackDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const bool hot =
        item.state.testFlag(QStyle::State_MouseOver) && item.state.testFlag(QStyle::State_Enabled);
    if (hot && !item.state.testFlag(QStyle::State_Selected)) {
        QColor tint = item.palette.color(QPalette::Active, QPalette::Highlight);
        tint.setAlpha(60);
        painter->fillRect(item.rect, tint);
    }
    if (hot) item.font.setUnderline(true);
    // The tint stands for the hover look; the style's own hover drawing, where it has one,
    // would paint over it.
    item.state &= ~QStyle::State_MouseOver;
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
}

#pragma once
#include <QStyledItemDelegate>

class QTreeView;

// Draws a column's text wrapped at the column's width, and gives each row the height its wrapped
// text needs there (the standard delegate measures without the column's width and so cuts the
// last lines short).
class WrappedTextDelegate : public QStyledItemDelegate {
public:
    explicit WrappedTextDelegate(QTreeView* view);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* View;
};

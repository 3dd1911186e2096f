#include "app/WrappedTextDelegate.h"

#include <QFontMetrics>
#include <QStyle>
#include <QTreeView>

namespace {
// Kept free beside the text's room, and below its lines.
constexpr int TextMargin = 12;
}

WrappedTextDelegate::WrappedTextDelegate(QTreeView* view) : QStyledItemDelegate(view), View(view)
{
}

QSize WrappedTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text's own room in the cell, as the style (and its sheet) lays it out.
    opt.rect = QRect(0, 0, View->columnWidth(index.column()), 1 << 16);
    const QStyle* style = View->style();
    const int width = std::max(1, style->subElementRect(QStyle::SE_ItemViewItemText, &opt, View).width() - TextMargin);
    const QRect text = QFontMetrics(opt.font).boundingRect(QRect(0, 0, width, 1 << 20),
                                                           Qt::AlignLeft | Qt::TextWordWrap, opt.text);
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(width, text.height() + TextMargin));
}

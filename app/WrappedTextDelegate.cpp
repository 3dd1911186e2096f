#include "app/WrappedTextDelegate.h"

#include <QFontMetrics>
#include <QTreeView>

namespace {
// Room the style leaves around an item's text, each side, with some to spare.
constexpr int TextMargin = 6;
}

WrappedTextDelegate::WrappedTextDelegate(QTreeView* view) : QStyledItemDelegate(view), View(view)
{
}

QSize WrappedTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int width = std::max(1, View->columnWidth(index.column()) - 2 * TextMargin);
    const QRect text = QFontMetrics(opt.font).boundingRect(QRect(0, 0, width, 1 << 20),
                                                           Qt::AlignLeft | Qt::TextWordWrap, opt.text);
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(width, text.height() + TextMargin));
}

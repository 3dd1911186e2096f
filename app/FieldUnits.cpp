#include "app/FieldUnits.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace {
const char* const UnitProperty = "unitLabel";

// The layout that holds w directly, searched down from its parent's.
QLayout* HolderOf(QLayout* layout, QWidget* w)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(w) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* found = HolderOf(layout->itemAt(i)->layout(), w))
            return found;
    return nullptr;
}
}

QLabel* FieldUnits::Attach(QWidget* field, const QString& unit, const QString& widest)
{
    QWidget* parent = field ? field->parentWidget() : nullptr;
    QLayout* holder = parent ? HolderOf(parent->layout(), field) : nullptr;
    if (!holder)
        return nullptr;
    auto* row = new QWidget(parent);
    row->setObjectName(field->objectName() + QStringLiteral("Row"));
    row->setSizePolicy(field->sizePolicy());
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(3);
    delete holder->replaceWidget(field, row);
    box->addWidget(field, 1);
    auto* label = new QLabel(unit, row);
    label->setObjectName(field->objectName() + QStringLiteral("Unit"));
    const QFontMetrics fm = label->fontMetrics();
    label->setMinimumWidth(std::max(fm.horizontalAdvance(unit), fm.horizontalAdvance(widest)));
    box->addWidget(label);
    field->setProperty(UnitProperty, QVariant::fromValue<QObject*>(label));
    return label;
}

QString FieldUnits::UnitOf(const QWidget* field)
{
    // A field in a box with its arrows has the unit beside the box.
    for (const QWidget* w = field; w && !w->isWindow(); w = w->parentWidget())
        if (const auto* label = qobject_cast<const QLabel*>(w->property(UnitProperty).value<QObject*>()))
            return label->text();
    return {};
}

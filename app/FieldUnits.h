#pragma once
#include <QString>

class QLabel;
class QWidget;

// The unit of a value, shown beside its field: the field keeps its place in the form's layout,
// now in a row with its unit after it, so its text stays the bare value the node holds.
class FieldUnits {
public:
    // Puts unit after field (a field, or the box holding a field and its arrows); the label is
    // named after the field with "Unit" added, and as wide as widest (the widest unit of the
    // column, so the fields above each other end alike; an empty unit only keeps that room).
    // nullptr when field sits in no layout.
    static QLabel* Attach(QWidget* field, const QString& unit, const QString& widest = QString());
    // The unit shown beside field (or beside the box it sits in); empty when it has none.
    static QString UnitOf(const QWidget* field);
};

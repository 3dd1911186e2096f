#pragma once
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QString>

class QWidget;

// Fields whose value is not known to be the node's any more (the link was lost, another window
// or a plan wrote it, the window talks to another node): greyed with a dashed border, and the
// tooltip says why, until the value is read (or written and taken) again.
class StaleMarks {
    Q_DECLARE_TR_FUNCTIONS(StaleMarks)
public:
    // Marks field, and says why; a field that shows nothing has nothing to mark.
    void Mark(QWidget* field, const QString& why);
    // The field shows the node's value again (or nothing).
    void Clear(QWidget* field);
    bool IsStale(const QWidget* field) const;
    // Why the field is marked; empty when it is not.
    QString Why(const QWidget* field) const;

private:
    static void Restyle(QWidget* field, bool stale);
    struct Kept {
        QPointer<QWidget> Field;
        QString Why;
        QString ToolTip; // the field's own, given back when the mark goes
    };
    QHash<const QWidget*, Kept> Marked;
};

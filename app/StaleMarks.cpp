#include "app/StaleMarks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

namespace {
bool ShowsValue(const QWidget* field)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return !edit->text().isEmpty();
    if (const auto* list = qobject_cast<const QComboBox*>(field))
        return list->currentIndex() >= 0;
    return true;
}
}

void StaleMarks::Mark(QWidget* field, const QString& why)
{
    if (!field || !ShowsValue(field))
        return;
    auto it = Marked.find(field);
    if (it == Marked.end())
        it = Marked.insert(field, {field, QString(), field->toolTip()});
    it->Why = why;
    const QString mark = tr("不一定是节点现在的值：%1。单击“读”重新读取").arg(why);
    field->setToolTip(it->ToolTip.isEmpty() ? mark : it->ToolTip + QLatin1Char('\n') + mark);
    Restyle(field, true);
}

void StaleMarks::Clear(QWidget* field)
{
    const auto it = Marked.find(field);
    if (it == Marked.end())
        return;
    if (it->Field) {
        it->Field->setToolTip(it->ToolTip);
        Restyle(it->Field, false);
    }
    Marked.erase(it);
}

bool StaleMarks::IsStale(const QWidget* field) const
{
    return Marked.contains(field);
}

QString StaleMarks::Why(const QWidget* field) const
{
    return Marked.value(field).Why;
}

void StaleMarks::Restyle(QWidget* field, bool stale)
{
    // The style sheet draws the mark; without one the palette greys the text.
    field->setProperty("stale", stale);
    field->style()->unpolish(field);
    field->style()->polish(field);
    if (stale) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, QColor(0x8a, 0x90, 0x9a));
        field->setPalette(palette);
    } else {
        field->setPalette(QPalette()); // inherited again
    }
    field->update();
}

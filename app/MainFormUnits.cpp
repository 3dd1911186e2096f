#include "app/MainFormUnits.h"
#include "ui_TMainForm.h"

#include "app/FieldUnits.h"

void MainFormUnits::Attach(Ui::TMainForm& form)
{
    const QString percent = tr("%");
    const QString ms = tr("ms");
    const QString bitRate = tr("bit/s");
    // The arrows belong to the value: the unit goes after them.
    FieldUnits::Attach(form.arrowBox_1, percent);
    FieldUnits::Attach(form.PosLabel, percent);
    FieldUnits::Attach(form.arrowBox_2, percent, ms);
    FieldUnits::Attach(form.arrowBox_3, percent, ms);
    FieldUnits::Attach(form.IntervEdit, ms);
    FieldUnits::Attach(form.TimersEdit, QString(), ms);
    FieldUnits::Attach(form.arrowBox_4, percent);
    FieldUnits::Attach(form.arrowBox_5, percent);
    FieldUnits::Attach(form.BaudSel, bitRate);
    FieldUnits::Attach(form.NodeEdit, QString(), bitRate);
    FieldUnits::Attach(form.RptIntervEdit, ms, bitRate);
    const QString celsius = tr("°C");
    FieldUnits::Attach(form.CurrentLabel, tr("A"), celsius);
    FieldUnits::Attach(form.TempLabel, celsius);
    FieldUnits::Attach(form.SVerLabel, QString(), celsius);
    FieldUnits::Attach(form.ZeroEdit, percent, celsius);
}

#include "app/MainFormUnits.h"
#include "ui_TMainForm.h"

#include "app/FieldUnits.h"
#include "node/ParamDef.h"

#include <utility>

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
    // A readout of the parameter table placed in no line above gets its row's unit.
    for (const ParamDef& d : ParamDefs) {
        for (const auto& [name, unit] : {std::pair{d.Control, d.PlanUnit}, std::pair{d.Control2, d.PlanUnit2}}) {
            QWidget* field = *name && *unit ? form.Client->findChild<QWidget*>(QLatin1String(name)) : nullptr;
            if (field && FieldUnits::UnitOf(field).isEmpty())
                FieldUnits::Attach(field, tr(unit), celsius);
        }
    }
}

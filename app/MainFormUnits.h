#pragma once
#include <QCoreApplication>

namespace Ui {
class TMainForm;
}

// The units of the main window's values, each beside its field: set-points, positions, range
// ends and the zero point in percent, intervals in ms, the bit rate in bit/s, the current in A
// and the temperature in °C.
class MainFormUnits {
    Q_DECLARE_TR_FUNCTIONS(MainFormUnits)
public:
    static void Attach(Ui::TMainForm& form);
};

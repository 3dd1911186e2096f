#pragma once
#include "app/TMainForm.h"
#include "app/TTestForm.h"

#include <QPushButton>

// A main window on the simulated node, as `VeldrinE --simulate` starts it.
inline MainFormOptions SimulatedMainForm()
{
    MainFormOptions options;
    options.Simulate = true;
    return options;
}

// The main window's test window, opened as its button opens it; nullptr when none opened.
inline TTestForm* OpenTestWindow(TMainForm& main)
{
    main.findChild<QPushButton*>(QStringLiteral("TestBtn"))->click();
    return main.findChild<TTestForm*>();
}

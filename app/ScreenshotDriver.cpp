#include "app/ScreenshotDriver.h"
#include "app/TMainForm.h"
#include "app/TPlotForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

ScreenshotDriver::ScreenshotDriver(TMainForm& form, const QString& fileName, QObject* parent)
    : QObject(parent), Form(form), FileName(fileName)
{
}

QString ScreenshotDriver::RequestedFile()
{
    return qEnvironmentVariable("VELDRINE_SCREENSHOT");
}

void ScreenshotDriver::Start()
{
    QTimer::singleShot(500, this, &ScreenshotDriver::Step);
}

void ScreenshotDriver::Step()
{
    // Each step is one user action, spaced so the window repaints in between.
    int delay = 300;
    switch (StepNo++) {
    case 0: Form.ReadNodeBtn->click(); break;
    case 1: Form.ReadIntervBtn->click(); break;
    case 2: Form.ReadBaudBtn->click(); break;
    case 3: Form.ReadMeasuBtn->click(); break;
    case 4: Form.ReadSVerBtn->click(); break;
    case 5: Form.ReadZeroBtn->click(); break;
    case 6: Form.StartRptBtn->click(); break;
    case 7:
        Form.PWMEdit->setText(QStringLiteral("35.5"));
        Form.PWMEditExit();
        delay = 1500; // the node moves and reports meanwhile
        break;
    case 8: {
        Form.grab().save(FileName);
        if (TPlotForm* plot = Form.PlotForm(); plot && plot->isVisible()) {
            QString plotFile = FileName;
            plotFile.replace(QStringLiteral(".png"), QStringLiteral("-plot.png"));
            plot->grab().save(plotFile);
        }
        QApplication::quit();
        return;
    }
    }
    QTimer::singleShot(delay, this, &ScreenshotDriver::Step);
}

#include "app/ScreenshotDriver.h"
#include "app/TMainForm.h"
#include "app/TPlotForm.h"
#include "app/TRecForm.h"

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

QString ScreenshotDriver::SiblingFile(const QString& what) const
{
    QString name = FileName;
    return name.replace(QStringLiteral(".png"), QStringLiteral("-%1.png").arg(what));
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
    case 6:
        Form.PlotBtn->click();
        Form.StartRptBtn->click();
        break;
    case 7:
        Form.PWMEdit->setText(QStringLiteral("35.5"));
        Form.PWMEditExit();
        delay = 1500; // the node moves and reports meanwhile
        break;
    case 8: {
        Form.grab().save(FileName);
        if (TPlotForm* plot = Form.PlotForm(); plot && plot->isVisible()) {
            plot->grab().save(SiblingFile(QStringLiteral("plot")));
            // Zoomed in on the set-point step, the cursor on the rising position.
            const QPoint middle = plot->ChartView->viewport()->rect().center();
            plot->ZoomAt(middle + QPoint(middle.x() / 2, 0), 0.5);
            plot->ShowCursorAt(middle + QPoint(middle.x() / 3, 0));
        }
        if (TRecForm* rec = Form.GetRecForm()) {
            rec->resize(760, 440);
            rec->show();
            rec->FindEdit->setText(QStringLiteral("B0A"));
            rec->FindNext(true);
        }
        delay = 500;
        break;
    }
    case 9:
        if (TPlotForm* plot = Form.PlotForm(); plot && plot->isVisible())
            plot->grab().save(SiblingFile(QStringLiteral("plot-zoomed")));
        if (TRecForm* rec = Form.GetRecForm(); rec && rec->isVisible())
            rec->grab().save(SiblingFile(QStringLiteral("record")));
        QApplication::quit();
        return;
    }
    QTimer::singleShot(delay, this, &ScreenshotDriver::Step);
}

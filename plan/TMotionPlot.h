#pragma once
#include "plan/TRunResult.h"

#include <QCoreApplication>
#include <QImage>

// The motion of one step as a picture: set-point and position over time, drawn with QPainter
// (no widgets), for the HTML and PDF reports. Needs a QGuiApplication for its fonts.
class TMotionPlot {
    Q_DECLARE_TR_FUNCTIONS(TMotionPlot)
public:
    static QImage Draw(const StepResult& step, const QSize& size = QSize(800, 360));
};

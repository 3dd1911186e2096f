#pragma once
#include "plan/TRunResult.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <map>

// The report a person reads: the unit, the plan, the verdict, every step with its measured
// values and limits, and a plot of each motion step. HTML that QTextDocument shows as well as
// a browser, with the plots as PNG files beside it; and the same as PDF. In the language of
// the installed translators (Chinese unless English is loaded). Needs a QGuiApplication.
class TRunReport {
    Q_DECLARE_TR_FUNCTIONS(TRunReport)
public:
    // The plots by their file names ("<base>-step3.png"; the HTML names them percent-encoded).
    static std::map<QString, QImage> Plots(const RunResult& run, const QString& base);
    static QString Html(const RunResult& run, const QString& base);
    // The HTML and the plots beside it; false with *why.
    static bool SaveHtml(const QString& path, const RunResult& run, QString* why);
    static bool SavePdf(const QString& path, const RunResult& run, QString* why);
};

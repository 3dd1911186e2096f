#pragma once
#include "plan/TResultsStats.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <map>
#include <optional>
#include <vector>

class TResultsDb;

// The line report a quality manager files: which runs it covers (plan, bench, since, until,
// times with their UTC offset), the summary (runs, units, yield, first-pass yield), the table
// of the measured quantities with their capability, the failing steps, and the histogram and
// run chart of each quantity against its limits. HTML with the pictures as PNG files beside
// it, and the same as PDF with numbered pages; in the language of the installed translators.
// Needs a QGuiApplication.
class TLineReport {
    Q_DECLARE_TR_FUNCTIONS(TLineReport)
public:
    struct Line {
        TResultsStats::Filter Filter;
        QString Database;  // as it may be shown
        QDateTime Made;
        TResultsStats::Figures Figures;
        std::vector<std::vector<double>> Values; // of each quantity, in run order
    };
    // The figures and the values of every quantity from an open database; nullopt with *why.
    static std::optional<Line> Gather(TResultsDb& db, const TResultsStats::Filter& filter, QString* why);
    // The pictures by their file names ("<base>-q3-histogram.png", "<base>-q3-run.png").
    static std::map<QString, QImage> Pictures(const Line& line, const QString& base);
    static QString Html(const Line& line, const QString& base);
    static bool SaveHtml(const QString& path, const Line& line, QString* why);
    static bool SavePdf(const QString& path, const Line& line, QString* why);
};

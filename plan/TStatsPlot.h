#pragma once
#include "plan/TResultsStats.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QSize>
#include <vector>

// The pictures of one measured quantity of a line: its histogram against its limits, and its
// run chart (the values in run order with the mean and the mean ± 3 sigma, values outside the
// limits marked). The bins and lines are computed here for the window's charts and the line
// report alike; Draw* paint them with QPainter (no widgets) for the report. Needs a
// QGuiApplication for its fonts.
class TStatsPlot {
    Q_DECLARE_TR_FUNCTIONS(TStatsPlot)
public:
    struct Bins {
        double Lo = 0;    // the left edge of the first bin
        double Width = 1; // every bin's width
        std::vector<int64_t> Counts;
        double Edge(size_t i) const { return Lo + Width * double(i); }
    };
    // Bins over the values and the limits, so both limits stand inside the picture: about the
    // square root of the count of them, from 5 to 40.
    static Bins Histogram(const std::vector<double>& values, const TResultsStats::Quantity& q);
    // The span the values and the limits (and the 3-sigma lines) take, widened a little.
    static std::pair<double, double> ValueSpan(const std::vector<double>& values,
                                               const TResultsStats::Quantity& q);
    static bool Outside(double x, const TResultsStats::Quantity& q);
    // "rise[2]" for a quantity measured at several points, else its name.
    static QString Name(const TResultsStats::Quantity& q);
    // "step · quantity (unit)", as captions name a quantity.
    static QString Title(const TResultsStats::Quantity& q);

    static inline const QColor LimitColour{0xd0, 0x7a, 0x00};
    static inline const QColor OutsideColour{0xc6, 0x28, 0x28};
    static inline const QColor MeanColour{0x2e, 0x7d, 0x32};

    static QImage DrawHistogram(const std::vector<double>& values, const TResultsStats::Quantity& q,
                                const QSize& size = QSize(800, 300));
    static QImage DrawRunChart(const std::vector<double>& values, const TResultsStats::Quantity& q,
                               const QSize& size = QSize(800, 300));
};

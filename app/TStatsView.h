#pragma once
#include "plan/TResultsStats.h"

#include <QWidget>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QTableWidget;

// A line's figures in the test window's history tab: the summary (runs, units, yield,
// first-pass yield), the table of measured quantities, the failing steps, and for the quantity
// whose row is selected its histogram against its limits and its run chart (the values in run
// order with the mean and the mean ± 3 sigma, values outside the limits marked), drawn with
// Qt Charts in the windows' dark style. It shows what it is given; the owner asks.
class TStatsView : public QWidget {
    Q_OBJECT
public:
    explicit TStatsView(QWidget* parent = nullptr);

    void Show(const TResultsStats::Figures& figures);
    // The values of the quantity of, for its charts; dropped when another row was chosen since.
    void ShowValues(const TResultsStats::Quantity& of, const std::vector<double>& values);
    const TResultsStats::Figures& Figures() const { return Shown; }

signals:
    // A row was selected: its charts wait for the quantity's values.
    void QuantityChosen(const TResultsStats::Quantity& q);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();
    void FillTables();
    void Chosen();
    void ClearCharts();

    TResultsStats::Figures Shown;
    std::optional<size_t> Row; // of the quantity the charts are for
    std::vector<double> RowValues; // drawn again in another language
    QLabel* Summary = nullptr;
    QTableWidget* Quantities = nullptr;
    QTableWidget* Failing = nullptr;
    QChart* Histogram = nullptr;
    QChart* RunChart = nullptr;
    QChartView* HistogramView = nullptr;
    QChartView* RunChartView = nullptr;
};

#pragma once
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class TResultsDb;

// A line's quality figures from the history, counted by the database itself (SQLite or
// PostgreSQL): no run is copied to the tool to be counted.
//
// - yield: the units (distinct labels) whose latest run passed, of all units; first-pass yield:
//   those whose first run passed. Runs without a label count as runs, not as units.
// - per measured quantity of a step (and its limits: runs under other limits are a row of their
//   own): n, mean, the sample standard deviation (n - 1), min, max, Cp = (USL - LSL) / 6s and
//   Cpk = min(USL - mean, mean - LSL) / 3s (from the one limit there is when only one is), and
//   how many values lay outside the limits;
// - the failing steps (failed or in error), most frequent first.
class TResultsStats {
    Q_DECLARE_TR_FUNCTIONS(TResultsStats)
public:
    struct Filter {
        QString Plan;    // plan name; empty: all
        QString Bench;   // empty: all
        QDateTime Since; // started at or after; invalid: all
        QDateTime Until; // started before; invalid: all
    };
    struct Quantity {
        QString Step;
        QString Quantity;
        int Point = -1; // the point of a quantity measured at several, else -1
        QString Unit;
        int64_t N = 0;
        double Mean = 0;
        std::optional<double> Sigma; // needs two values
        double Min = 0;
        double Max = 0;
        std::optional<double> Lsl;
        std::optional<double> Usl;
        std::optional<double> Cp;  // both limits and a sigma above zero
        std::optional<double> Cpk; // a limit and a sigma above zero
        int64_t Outside = 0;
    };
    struct FailingStep {
        QString Step;
        int64_t Count = 0;
    };
    struct Figures {
        int64_t Runs = 0;
        int64_t Units = 0;
        int64_t UnitsPassedLatest = 0;
        int64_t UnitsPassedFirst = 0;
        std::optional<double> Yield;          // fraction 0..1; none without units
        std::optional<double> FirstPassYield;
        std::vector<Quantity> Quantities;     // by step, quantity, point
        std::vector<FailingStep> Failing;     // most frequent first
    };

    // From an open database; nullopt with the reason in *why when a query fails.
    static std::optional<Figures> Compute(TResultsDb& db, const Filter& filter, QString* why);
    // The values of one quantity in the order of their runs, for its histogram and run chart.
    static std::optional<std::vector<double>> Values(TResultsDb& db, const Filter& filter,
                                                     const Quantity& of, QString* why);
    // Cp and Cpk as defined above, from the figures of one quantity.
    static void Capability(Quantity& q);
};

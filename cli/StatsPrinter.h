#pragma once
#include "cli/CliOptions.h"
#include "plan/TResultsStats.h"

#include <QTextStream>

// results --stats on stdout: a summary, a table of the measured quantities and the failing
// steps as text; one row a line under one header as CSV (its first column says which kind of
// row); one JSON document with numbers as numbers (null where a figure is not defined).
class StatsPrinter {
public:
    static void Print(const TResultsStats::Figures& f, CliOptions::OutputFormat format, QTextStream& out);
};

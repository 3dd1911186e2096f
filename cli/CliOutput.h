#pragma once
#include "cli/CliOptions.h"
#include "link/RecordClock.h"

#include <QByteArray>
#include <QStringList>
#include <QTextStream>

// The results of read, monitor and cycle in the format --format names: text as the main
// window shows them, CSV (a header line, then one line a result), or one JSON object a line.
// Timestamps are seconds since the epoch with 6 decimals.
class CliOutput {
public:
    enum class Kind { Value, Report, SetPoint };

    CliOutput(CliOptions::OutputFormat format, QTextStream& out) : Format(format), Out(out) {}

    // CSV: the header line of the results to come, at once, so that a run without results
    // still gives a file with its header.
    void Begin(Kind kind);

    // read: the parameter, the value as shown (a second one for the temperature of the
    // measurement) and the raw value bytes.
    void Value(const QString& param, const QString& text, const QString& text2,
               const QByteArray& raw);
    // monitor: one position report.
    void Report(const QString& position);
    // cycle: the cycle's count before the first set-point (text only).
    void Count(const QString& count);
    // cycle: one set-point sent; the count after it, and whether it changed.
    void SetPoint(const QString& pwm, const QString& count, bool countChanged);

private:
    static const QStringList& Names(Kind kind);
    // One result, its texts in the order of the names: in CSV the header goes first once; in
    // JSON "time" is a number.
    void Emit(Kind kind, const QStringList& texts);
    QString Now() const;

    CliOptions::OutputFormat Format;
    QTextStream& Out;
    RecordClock Clock;
    bool HeaderDone = false;
};

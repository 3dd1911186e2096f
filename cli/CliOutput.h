#pragma once
#include "cli/CliOptions.h"
#include "link/RecordClock.h"

#include <QByteArray>
#include <QStringList>
#include <QTextStream>
#include <utility>
#include <vector>

// The results of read, monitor and cycle in the format --format names: text as the main
// window shows them, CSV (a header line, then one line a result), or one JSON object a line.
// Timestamps are seconds since the epoch with 6 decimals.
class CliOutput {
public:
    CliOutput(CliOptions::OutputFormat format, QTextStream& out) : Format(format), Out(out) {}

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
    using Field = std::pair<QString, QString>; // name, text
    // One result: in CSV the header goes first once; in JSON "time" is a number.
    void Emit(const std::vector<Field>& fields);
    QString Now() const;

    CliOptions::OutputFormat Format;
    QTextStream& Out;
    RecordClock Clock;
    bool HeaderDone = false;
};

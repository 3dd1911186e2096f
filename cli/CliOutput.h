#pragma once
#include "cli/CliOptions.h"
#include "link/RecordClock.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTextStream>

// The results of the commands in the format --format names: text as the main window shows
// them, CSV (a header line, then one line a result), or one JSON object a line with numbers as
// numbers.
// Timestamps are seconds since the epoch with 6 decimals.
class CliOutput {
public:
    enum class Kind { Value, Report, SetPoint };

    CliOutput(CliOptions::OutputFormat format, QTextStream& out) : Format(format), Out(out) {}
    // Nothing held is lost on any way out.
    ~CliOutput() { Flush(); }
    CliOutput(const CliOutput&) = delete;
    CliOutput& operator=(const CliOutput&) = delete;

    // CSV: the header line of the results to come, at once, so that a run without results
    // still gives a file with its header.
    void Begin(Kind kind);

    // read: the parameter, the value as shown (a second one for the temperature of the
    // measurement) and the raw value bytes. In JSON the values are numbers where they are
    // decimal numbers; number, when given, stands for a value shown otherwise (a node address
    // shown in hex).
    void Value(const QString& param, const QString& text, const QString& text2,
               const QByteArray& raw, const QString& number = {});
    // monitor: one position report. Reports come thousands a second, so they are not written
    // one by one: the caller says when they go out (Flush).
    void Report(const QString& position);
    // Writes out what is held.
    void Flush();
    // cycle: the cycle's count before the first set-point (text only).
    void Count(const QString& count);
    // cycle: one set-point sent; the count after it, and whether it changed.
    void SetPoint(const QString& pwm, const QString& count, bool countChanged);

    // One field of a result: its name, its text, and whether JSON takes it as a number (the
    // text then is a decimal number; a text that is none stays a string).
    struct Field {
        QString Name;
        QString Text;
        bool Number = false;
    };
    // A result of any other command: in text the text line given, in CSV the fields' texts under
    // a header of their names (once), in JSON one object a line.
    void Record(const QString& textLine, const QList<Field>& fields);
    // True when text is a number as JSON writes one ("-12.5", "0", "1e3").
    static bool IsJsonNumber(const QString& text);

private:
    static const QStringList& Names(Kind kind);
    // One result, its texts in the order of the names: in CSV the header goes first once; in
    // JSON "time" and every field that is a decimal number (but "param" and "raw") are numbers.
    void Emit(Kind kind, const QStringList& texts, bool flush = true);
    void EmitFields(const QList<Field>& fields, bool flush = true);
    QString Now() const;

    CliOptions::OutputFormat Format;
    QTextStream& Out;
    RecordClock Clock;
    bool HeaderDone = false;
};

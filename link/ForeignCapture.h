#pragma once
#include "link/RecordFrame.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QString>
#include <cstdint>

// The lines of captures other CAN tools write, one after the other: Vector's ASC and
// python-can's CSV. Only classic data frames become frames of the record; remote, error and
// CAN FD frames are named as what they are, so a reader counts them instead of refusing the
// file. Keeps what earlier lines said (the ASC's number base, its start time).
class ForeignCapture {
    Q_DECLARE_TR_FUNCTIONS(ForeignCapture)
public:
    enum class Kind { Asc, PythonCsv };
    enum class Line { Frame, Other, Remote, Error, Fd, Bad };

    explicit ForeignCapture(Kind kind) : Of(kind) {}

    // The kind a capture's first line shows, if it is one of these.
    static bool FromFirstLine(QByteArrayView line, Kind* kind);

    // One line without its end of line. Frame: *frame holds it; Other: a header, comment or
    // event with no frame; Bad: *why says what is wrong with it.
    Line Parse(QByteArrayView line, RecordFrame* frame, QString* why);

private:
    Line ParseAsc(QByteArrayView line, RecordFrame* frame, QString* why);
    Line ParsePythonCsv(QByteArrayView line, RecordFrame* frame, QString* why);

    Kind Of;
    bool HeaderSeen = false;
    bool Decimal = false;      // ASC "base dec": identifiers and bytes in decimal
    bool Relative = false;     // ASC "timestamps relative": each one from the line before
    int64_t StartUs = 0;       // ASC: the moment its times count from
    int64_t LastUs = 0;
};

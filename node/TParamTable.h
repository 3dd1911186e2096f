#pragma once
#include "node/NodeCatalogue.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <climits>
#include <vector>

// One parameter of the node: a row of the read catalogue, of the write catalogue, or of both
// when they name the same object.
struct ParamRow {
    uint16_t Object = 0;
    uint8_t SubIndex = 0;
    int ReadTag = -1;   // -1: cannot be read
    int WriteTag = -1;  // -1: cannot be written
    QString Name; // the catalogue entries ("ReadBaud/WriteBaud"), empty when they have none
    const ParamDef* Def = nullptr; // the row of ParamDefs it comes from

    bool Readable() const { return ReadTag >= 0; }
    bool Writable() const { return WriteTag >= 0; }
    int ReadCode() const { return Readable() ? NodeCatalogue::ReadCodes[ReadTag] : -1; }
    int WriteCode() const { return Writable() ? NodeCatalogue::WriteCodes[WriteTag] : -1; }
    // The entry names, or the object index ("0x3006") for rows without one.
    QString NameText() const;
    // "4 hex digits" form of the object index, as lists and files carry it.
    QString ObjectText() const;
    // "读写", "只读" or "只写".
    QString AccessText() const;
};

// A value for a write, checked against what the node can hold.
struct WriteCheck {
    enum Verdict { Ok, Ask, Refused };
    Verdict Result = Ok;
    // What the write carries: the list index, the address, the interval, the range end in
    // tenths, or the 16 raw bits of a row without a known meaning.
    uint16_t Value = 0;
    // Ask: the question to put before sending; Refused: why nothing may be sent.
    QString Text;
};

// Every parameter of both catalogues, in object order of the read catalogue and then the
// write-only rows, with the rules that say what a restore may write.
class TParamTable {
    Q_DECLARE_TR_FUNCTIONS(TParamTable)
public:
    static const std::vector<ParamRow>& Rows();
    static const ParamRow* FindObject(uint16_t object);
    static const ParamRow* FindName(const QString& name); // entry name or object text

    // Display form where the catalogue gives one; empty otherwise.
    static QString Decode(const ParamRow& row, const ParamValue& v, bool isCan,
                          const QLocale& locale = QLocale());
    // The value a write of the row carries for these value bytes on the link: the bits the
    // row holds there (one byte for the bit rate and node address, and for the interval on
    // RS485; nothing for the zero calibration).
    static uint16_t WriteValueOf(const ParamRow& row, const ParamValue& v, bool isCan = false);
    // Rows a restore writes: readable and writable, except those that change the link or the
    // calibration.
    static bool Restorable(const ParamRow& row);
    // Bit rate and node address: written only on request, and last.
    static bool LinkRow(const ParamRow& row);
    static ParamValue ValueOf(uint32_t le) {
        return {uint8_t(le), uint8_t(le >> 8), uint8_t(le >> 16), uint8_t(le >> 24)};
    }
    static uint32_t Le32(const ParamValue& v) {
        return uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
    }
    static QString RawText(const ParamValue& v); // "2C010000": bytes 0..3 as received

    // The row a write tag writes.
    static const ParamRow* FindWrite(int writeTag);
    // The name a refusal gives the row: the main window's field name where it has one.
    static QString FieldName(const ParamRow& row);
    // How a value for the row is typed, in the unit its value shows, with its range
    // ("整数百分比 -100..0").
    static QString WriteUnitText(const ParamRow& row, bool isCan);
    // A value in the unit the row shows (the bit rate's list index, the node address, ms,
    // whole percent; raw 16 bits for rows without a known meaning) checked against what
    // the node can hold. The node address must fit 8 bits; on CAN it must be 01..7F, on
    // RS485 anything else is asked first (it puts the node out of reach of a scan).
    // widest: a field that sends fewer bits than the row holds (the main window's interval).
    static WriteCheck CheckWrite(const ParamRow& row, int32_t shown, bool isCan,
                                 int32_t widest = INT32_MAX);
    // The same for typed text: a bit rate as its list entry or index, the node address in
    // hex, the interval in decimal ms, a range end in whole percent; raw values in decimal
    // or hex after 0x.
    static WriteCheck CheckTyped(const ParamRow& row, const QString& typed, bool isCan);
    // The same as the command line's write and the test plans take a value: the bit rate as
    // its list entry or its index, the node address in at most 3 hex digits, the interval in
    // decimal digits up to ReportIntervalMax, a range end in whole percent; rows without a
    // known meaning as CheckTyped takes them.
    static WriteCheck CheckEntered(const ParamRow& row, const QString& typed, bool isCan);
    // The longest report interval these writes send: one byte, on either link.
    static constexpr int32_t ReportIntervalMax = ReportIntervalMaxMs;
    // The tool tip of the row's readout, with its range; empty when it has none.
    static QString HelpText(const ParamDef& d);
};

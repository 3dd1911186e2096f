#pragma once
#include "node/NodeCatalogue.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <vector>

// One parameter of the node: a row of the read catalogue, of the write catalogue, or of both
// when they name the same object.
struct ParamRow {
    uint16_t Object = 0;
    uint8_t SubIndex = 0;
    int ReadTag = -1;   // -1: cannot be read
    int WriteTag = -1;  // -1: cannot be written
    QString Name; // the catalogue entries ("ReadBaud/WriteBaud"), empty when they have none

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
    // The value a write of the row carries for these value bytes: the catalogue's 16-bit
    // rule (one byte for the bit rate, node address and interval).
    static uint16_t WriteValueOf(const ParamRow& row, const ParamValue& v);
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
};

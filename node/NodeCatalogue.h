#pragma once
#include "node/ParamDef.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

// d0..d4 of a NodeFrame.
using SerialCommand = std::array<uint8_t, 5>;
// The eight data bytes of a request to 0x600 + node.
using CanRequest = std::array<uint8_t, 8>;
// The four value bytes of a reply (d1..d4, or CAN data bytes 4..7).
using ParamValue = std::array<uint8_t, 4>;

// A decoded reply, ready for the control that belongs to the tag.
struct ParamReading {
    int Tag = -1;
    // False for rows no control shows (the reply is taken but nothing is displayed).
    bool Shown = false;
    // Main text: node address, interval, position, current, version, zero point; for the
    // bit rate the list entry's text, for a range end the whole percent.
    QString Text;
    // Second text: the temperature of ReadMeasu.
    QString Text2;
    // ReadBaud: the list index, -1 when the code is outside the active list.
    int Index = -1;
    // ReadRangeL/H: the up-down position (value / 10, truncated toward zero).
    int Position = 0;
    // The reply's four value bytes as they came.
    ParamValue Raw{};
};

// The node's command set on both encodings, and the decoding of its replies.
class NodeCatalogue {
public:
    static constexpr int ReadTagCount = ParamTagCount(&ParamDef::ReadTag);
    static constexpr int WriteTagCount = ParamTagCount(&ParamDef::WriteTag);
    // The positional catalogues, derived from ParamDefs.
    static const std::array<uint8_t, ReadTagCount> ReadCodes;
    static const std::array<uint16_t, ReadTagCount> ReadObjects;
    static const std::array<uint8_t, WriteTagCount> WriteCodes;
    static const std::array<uint16_t, WriteTagCount> WriteObjects;

    // The parameter a tag names; nullptr for a tag outside the table.
    static const ParamDef* ByReadTag(int tag);
    static const ParamDef* ByWriteTag(int tag);
    // The parameter the command line names so (any case); nullptr for none.
    static const ParamDef* ByCliName(const QString& name);
    // The command line's names of the rows it reads, or of those whose write carries a value.
    static QStringList CliNames(bool written);

    static constexpr uint8_t CanRead = 0x40;
    static constexpr uint8_t CanWrite = 0x22;
    static constexpr uint8_t CanAbort = 0x80; // byte 0 of a refusal; bytes 4-7 the abort code
    static constexpr uint8_t ReportCode = 0x40; // d0 of a serial position report
    static constexpr int CanReportLen = 4;

    // Requests; nullopt for a tag outside the table.
    static std::optional<SerialCommand> ReadCommand(int tag);
    static std::optional<CanRequest> ReadRequest(int tag);
    // The value's low 16 bits go into d1..d2 / bytes 4..5.
    static std::optional<SerialCommand> WriteCommand(int tag, uint16_t value);
    static std::optional<CanRequest> WriteRequest(int tag, uint16_t value);

    // The value a write tag sends: the low 8 bits for the bit-rate index, the node address
    // and the interval, 16 bits for the range ends, 0 for CZero. Nullopt for tags without a
    // value rule, and for a bit-rate index of -1 (no entry chosen: nothing to send).
    static std::optional<uint16_t> WriteValue(int tag, int32_t value);

    // The bits of a write tag's value the node's row holds as the link reads it back: the low
    // 8 for the bit rate and the node address, and for the interval on RS485 (read from d1
    // only); none for CZero; otherwise the 16 bits a write has room for.
    static uint16_t ValueMask(int writeTag, bool isCan);

    static SerialCommand SaveConfigCommand();
    static CanRequest SaveConfigRequest();
    static SerialCommand SetPwmCommand(int16_t value);
    static CanRequest SetPwmRequest(int16_t value);
    static SerialCommand StartRptCommand();
    static SerialCommand StopRptCommand();
    // Two bytes sent to identifier = node address.
    static std::array<uint8_t, 2> StartRptCanData();
    static std::array<uint8_t, 2> StopRptCanData();

    // The value bytes of a serial reply frame / an 8-byte CAN reply.
    static ParamValue ValueOfFrame(const uint8_t frame[10]);
    static ParamValue ValueOfCanReply(const uint8_t data[8]);

    // Decodes a read reply for its tag. The interval is 16-bit on CAN and 8-bit on RS485,
    // and the bit-rate code indexes the active link's list.
    static ParamReading DecodeRead(int tag, const ParamValue& v, bool isCan,
                                   const QLocale& locale = QLocale());
    // The zero point answered by the zero calibration.
    static QString DecodeZero(const ParamValue& v, const QLocale& locale = QLocale());
    // Signed 16-bit little-endian at p.
    static int16_t Int16At(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
};

#pragma once
#include <QtGlobal>
#include <cstdint>

// Tags of the read buttons: rows of the read catalogue.
enum ReadTag : int {
    ReadBaud = 0,
    ReadNode = 1,
    ReadInterv = 2,
    ReadPos = 3,
    ReadMeasu = 5,
    ReadSVer = 6,
    ReadRangeL = 15,
    ReadRangeH = 16,
    ReadZero = 19,
};

// Tags of the write buttons (and the zero calibration): rows of the write catalogue.
enum WriteTag : int {
    WriteBaud = 0,
    WriteNode = 1,
    WriteInterv = 2,
    WriteRangeL = 10,
    WriteRangeH = 11,
    CZero = 14,
};

// How a read reply's value bytes become the text (and index or position) shown.
enum class ParamDecoder {
    None,         // taken, nothing shown
    BaudIndex,    // d1 indexes the active link's bit-rate list
    NodeHex,      // d1 as two hex digits
    Interval,     // 16 bits on CAN, d1 only on RS485
    Position,     // signed 16-bit tenths, three decimals
    Measure,      // current in hundredths, then the temperature as a signed byte
    Version,      // four bytes of the software version
    RangePercent, // signed 16-bit tenths shown as whole percent (truncated toward zero)
    ZeroPoint,    // signed 16-bit tenths, seven decimals
};

// One parameter of the node, described once: everything else (the positional read/write
// catalogues, the parameter table, the command line's names) is derived from these rows.
// To add a parameter, add a row to ParamDefs (and a readout in the main window if it has one).
struct ParamDef {
    int ReadTag = -1;         // row of the read catalogue; -1: cannot be read
    uint8_t ReadCode = 0;     // serial d0 of the read
    int WriteTag = -1;        // row of the write catalogue; -1: cannot be written
    uint8_t WriteCode = 0;    // serial d0 of the write
    uint16_t Object = 0;      // CAN object index
    uint8_t SubIndex = 0;
    const char* ReadName = "";  // catalogue entry names ("ReadBaud"); "" when there is none
    const char* WriteName = "";
    const char* CliName = "";   // name on the command line; "" when not offered there
    const char* FieldName = ""; // the main window's field, for messages (TParamTable context)
    int WriteBits = 16;         // bits a write carries: 8, 16, or 0 (no value)
    uint16_t SerialMask = 0xFFFF; // bits the row holds as each link reads them back
    uint16_t CanMask = 0xFFFF;
    ParamDecoder Decoder = ParamDecoder::None;
};

// In the order of the read catalogue, then the write-only rows: the parameter table's order.
inline constexpr ParamDef ParamDefs[] = {
    {.ReadTag = ReadBaud, .ReadCode = 0x16, .WriteTag = WriteBaud, .WriteCode = 0x06, .Object = 0x3001,
     .ReadName = "ReadBaud", .WriteName = "WriteBaud", .CliName = "baud",
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "波特率"), .WriteBits = 8,
     .SerialMask = 0x00FF, .CanMask = 0x00FF, .Decoder = ParamDecoder::BaudIndex},
    {.ReadTag = ReadNode, .ReadCode = 0x18, .WriteTag = WriteNode, .WriteCode = 0x08, .Object = 0x3000,
     .ReadName = "ReadNode", .WriteName = "WriteNode", .CliName = "node",
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "节点号"), .WriteBits = 8,
     .SerialMask = 0x00FF, .CanMask = 0x00FF, .Decoder = ParamDecoder::NodeHex},
    {.ReadTag = ReadInterv, .ReadCode = 0x17, .WriteTag = WriteInterv, .WriteCode = 0x07, .Object = 0x2200,
     .ReadName = "ReadInterv", .WriteName = "WriteInterv", .CliName = "interval",
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "上报间隔"), .WriteBits = 8,
     .SerialMask = 0x00FF, .CanMask = 0xFFFF, .Decoder = ParamDecoder::Interval},
    {.ReadTag = ReadPos, .ReadCode = 0x19, .Object = 0x6002, .ReadName = "ReadPos", .CliName = "pos",
     .Decoder = ParamDecoder::Position},
    {.ReadTag = 4, .ReadCode = 0x10, .Object = 0x6001},
    {.ReadTag = ReadMeasu, .ReadCode = 0x15, .Object = 0x6005, .ReadName = "ReadMeasu",
     .CliName = "measure", .Decoder = ParamDecoder::Measure},
    {.ReadTag = ReadSVer, .ReadCode = 0x1A, .Object = 0x100B, .ReadName = "ReadSVer",
     .CliName = "version", .Decoder = ParamDecoder::Version},
    {.ReadTag = 7, .ReadCode = 0x1B, .WriteTag = 3, .WriteCode = 0x0B, .Object = 0x3006},
    {.ReadTag = 8, .ReadCode = 0x1C, .WriteTag = 4, .WriteCode = 0x0C, .Object = 0x3005},
    {.ReadTag = 9, .ReadCode = 0x1D, .WriteTag = 5, .WriteCode = 0x0D, .Object = 0x3004},
    {.ReadTag = 10, .ReadCode = 0x1E, .Object = 0x100A},
    {.ReadTag = 11, .ReadCode = 0x20, .Object = 0x6004},
    {.ReadTag = 12, .ReadCode = 0x23, .WriteTag = 6, .WriteCode = 0x21, .Object = 0x3002},
    {.ReadTag = 13, .ReadCode = 0x24, .WriteTag = 7, .WriteCode = 0x22, .Object = 0x3003},
    {.ReadTag = 14, .ReadCode = 0x3F, .WriteTag = 9, .WriteCode = 0x3E, .Object = 0x300F},
    {.ReadTag = ReadRangeL, .ReadCode = 0x2C, .WriteTag = WriteRangeL, .WriteCode = 0x2B, .Object = 0x300A,
     .ReadName = "ReadRangeL", .WriteName = "WriteRangeL", .CliName = "rangel",
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "工作范围低"),
     .Decoder = ParamDecoder::RangePercent},
    {.ReadTag = ReadRangeH, .ReadCode = 0x2E, .WriteTag = WriteRangeH, .WriteCode = 0x2D, .Object = 0x300B,
     .ReadName = "ReadRangeH", .WriteName = "WriteRangeH", .CliName = "rangeh",
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "工作范围高"),
     .Decoder = ParamDecoder::RangePercent},
    {.ReadTag = 17, .ReadCode = 0x31, .WriteTag = 12, .WriteCode = 0x30, .Object = 0x300C},
    {.ReadTag = 18, .ReadCode = 0x33, .WriteTag = 13, .WriteCode = 0x32, .Object = 0x300D},
    // The zero calibration writes no value: the node takes its present position.
    {.ReadTag = ReadZero, .ReadCode = 0x2A, .WriteTag = CZero, .WriteCode = 0x29, .Object = 0x3009,
     .ReadName = "ReadZero", .WriteName = "CZero", .CliName = "zero", .WriteBits = 0,
     .SerialMask = 0, .CanMask = 0, .Decoder = ParamDecoder::ZeroPoint},
    {.WriteTag = 8, .WriteCode = 0x27, .Object = 0x3007},
};

// Rows of the read (&ParamDef::ReadTag) or write catalogue: one past the highest tag.
constexpr int ParamTagCount(int ParamDef::*tag)
{
    int count = 0;
    for (const ParamDef& d : ParamDefs)
        count = d.*tag + 1 > count ? d.*tag + 1 : count;
    return count;
}

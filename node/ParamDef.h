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

// The node's commands that are no parameter: their serial codes and CAN objects.
struct NodeCommandCodes {
    static constexpr uint8_t StartReports = 0x01;
    static constexpr uint8_t StopReports = 0x02;
    static constexpr uint8_t SetPwm = 0x09;
    static constexpr uint16_t SetPwmObject = 0x6003;
    static constexpr uint8_t Save = 0x0F;
    static constexpr uint16_t SaveObject = 0x1010;
    static constexpr uint8_t SaveSubIndex = 0x01;
};

// One parameter of the node, described once: the positional read/write catalogues, the
// parameter table, the main window's readouts, the command line's and the plans' names, the
// write checks and the simulated node all take what they need from these rows.
// A new readable parameter is a row here and its control in the main window's form (named
// by Control, with a button named ReadName + "Btn"), and the translations of its texts.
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
    // Names in test plans, with the unit of each: the main text of the reading, and the
    // second text where the reading has one (the temperature beside the current).
    const char* PlanName = "";
    const char* PlanUnit = "";
    const char* PlanName2 = "";
    const char* PlanUnit2 = "";
    bool PlanText = false;      // plans compare the reading as text (version, bit rate, node)
    const char* FieldName = ""; // the main window's field, for messages (TParamTable context)
    // The readout's tool tip (TParamTable context); %1 and %2 are the range's ends.
    const char* Help = "";
    // The main window's controls that show the reading: the edit or list of the main text,
    // the edit of the second text, the arrows of a range end.
    const char* Control = "";
    const char* Control2 = "";
    const char* Arrows = "";
    bool Plotted = false;       // the reading goes into the position plot as well
    bool ChangesLink = false;   // the bit rate and node address: written only on request, last
    int WriteBits = 16;         // bits a write carries: 8, 16, or 0 (no value)
    // Value bytes the node answers a read with on each link.
    uint8_t SerialBytes = 4;
    uint8_t CanBytes = 4;
    // The range of a written value in the unit shown; the scale turns it into what a write
    // carries. The bits the row holds on the link narrow it further.
    int32_t Min = -32768;
    int32_t Max = 65535;
    int32_t Scale = 1;
    ParamDecoder Decoder = ParamDecoder::None;
    uint32_t SimDefault = 0;    // the value bytes (little-endian) the simulated node starts with
};

// In the order of the read catalogue, then the write-only rows: the parameter table's order.
inline constexpr ParamDef ParamDefs[] = {
    {.ReadTag = ReadBaud, .ReadCode = 0x16, .WriteTag = WriteBaud, .WriteCode = 0x06, .Object = 0x3001,
     .ReadName = "ReadBaud", .WriteName = "WriteBaud", .CliName = "baud",
     .PlanName = "baud", .PlanText = true,
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "波特率"), .Control = "BaudSel",
     .ChangesLink = true, .WriteBits = 8, .SerialBytes = 1, .CanBytes = 1,
     .Decoder = ParamDecoder::BaudIndex},
    {.ReadTag = ReadNode, .ReadCode = 0x18, .WriteTag = WriteNode, .WriteCode = 0x08, .Object = 0x3000,
     .ReadName = "ReadNode", .WriteName = "WriteNode", .CliName = "node",
     .PlanName = "node", .PlanText = true,
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "节点号"),
     .Help = QT_TRANSLATE_NOOP("TParamTable", "节点号，十六进制 01..7F"), .Control = "NodeEdit",
     .ChangesLink = true, .WriteBits = 8, .SerialBytes = 1, .CanBytes = 1, .Min = 0, .Max = 0xFF,
     .Decoder = ParamDecoder::NodeHex, .SimDefault = 0x01},
    {.ReadTag = ReadInterv, .ReadCode = 0x17, .WriteTag = WriteInterv, .WriteCode = 0x07, .Object = 0x2200,
     .ReadName = "ReadInterv", .WriteName = "WriteInterv", .CliName = "interval",
     .PlanName = "interval", .PlanUnit = "ms",
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "上报间隔"),
     .Help = QT_TRANSLATE_NOOP("TParamTable", "上报间隔，单位 ms，%1..%2"), .Control = "RptIntervEdit",
     .WriteBits = 8, .SerialBytes = 1, .CanBytes = 2, .Min = 0,
     .Decoder = ParamDecoder::Interval, .SimDefault = 50},
    {.ReadTag = ReadPos, .ReadCode = 0x19, .Object = 0x6002, .ReadName = "ReadPos", .CliName = "pos",
     .PlanName = "position", .PlanUnit = "%", .Control = "PosLabel", .Plotted = true,
     .SerialBytes = 2, .CanBytes = 2, .Decoder = ParamDecoder::Position},
    {.ReadTag = 4, .ReadCode = 0x10, .Object = 0x6001},
    {.ReadTag = ReadMeasu, .ReadCode = 0x15, .Object = 0x6005, .ReadName = "ReadMeasu",
     .CliName = "measure", .PlanName = "current", .PlanUnit = "A", .PlanName2 = "temperature",
     .PlanUnit2 = "°C", .Control = "CurrentLabel", .Control2 = "TempLabel",
     .Decoder = ParamDecoder::Measure, .SimDefault = 123 | 25 << 16},
    {.ReadTag = ReadSVer, .ReadCode = 0x1A, .Object = 0x100B, .ReadName = "ReadSVer",
     .CliName = "version", .PlanName = "version", .PlanText = true, .Control = "SVerLabel",
     .Decoder = ParamDecoder::Version, .SimDefault = 'V' | '2' << 8 | '.' << 16 | uint32_t('1') << 24},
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
     .PlanName = "rangel", .PlanUnit = "%",
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "工作范围低"),
     .Help = QT_TRANSLATE_NOOP("TParamTable", "工作范围低，%1..%2 %"), .Control = "RangeLEdit",
     .Arrows = "RangeLUpDown", .SerialBytes = 2, .CanBytes = 2, .Min = -100, .Max = 0, .Scale = 10,
     .Decoder = ParamDecoder::RangePercent, .SimDefault = uint16_t(-1000)},
    {.ReadTag = ReadRangeH, .ReadCode = 0x2E, .WriteTag = WriteRangeH, .WriteCode = 0x2D, .Object = 0x300B,
     .ReadName = "ReadRangeH", .WriteName = "WriteRangeH", .CliName = "rangeh",
     .PlanName = "rangeh", .PlanUnit = "%",
     .FieldName = QT_TRANSLATE_NOOP("TParamTable", "工作范围高"),
     .Help = QT_TRANSLATE_NOOP("TParamTable", "工作范围高，%1..%2 %"), .Control = "RangeHEdit",
     .Arrows = "RangeHUpDown", .SerialBytes = 2, .CanBytes = 2, .Min = 0, .Max = 100, .Scale = 10,
     .Decoder = ParamDecoder::RangePercent, .SimDefault = 1000},
    {.ReadTag = 17, .ReadCode = 0x31, .WriteTag = 12, .WriteCode = 0x30, .Object = 0x300C},
    {.ReadTag = 18, .ReadCode = 0x33, .WriteTag = 13, .WriteCode = 0x32, .Object = 0x300D},
    // The zero calibration writes no value: the node takes its present position.
    {.ReadTag = ReadZero, .ReadCode = 0x2A, .WriteTag = CZero, .WriteCode = 0x29, .Object = 0x3009,
     .ReadName = "ReadZero", .WriteName = "CZero", .CliName = "zero",
     .PlanName = "zero", .PlanUnit = "%", .Control = "ZeroEdit", .WriteBits = 0,
     .SerialBytes = 2, .CanBytes = 2, .Decoder = ParamDecoder::ZeroPoint},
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

// The bits of a row's value the node holds as a link reads it back: as many as its reply
// carries, up to the 16 a write has room for; none for a write that carries no value.
constexpr uint16_t ParamHeldMask(const ParamDef& d, bool isCan)
{
    if (d.WriteBits == 0)
        return 0;
    const int bytes = isCan ? d.CanBytes : d.SerialBytes;
    return bytes >= 2 ? 0xFFFF : bytes == 1 ? 0x00FF : 0;
}

// The row of a read or write tag; nullptr for a tag outside the table.
constexpr const ParamDef* ParamOfReadTag(int tag)
{
    for (const ParamDef& d : ParamDefs)
        if (d.ReadTag >= 0 && d.ReadTag == tag)
            return &d;
    return nullptr;
}

constexpr const ParamDef* ParamOfWriteTag(int tag)
{
    for (const ParamDef& d : ParamDefs)
        if (d.WriteTag >= 0 && d.WriteTag == tag)
            return &d;
    return nullptr;
}

// The longest report interval a write sends: as many ms as its bits hold, on either link.
inline constexpr int32_t ReportIntervalMaxMs = (1 << ParamOfWriteTag(WriteInterv)->WriteBits) - 1;

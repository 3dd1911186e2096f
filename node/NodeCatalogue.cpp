#include "node/NodeCatalogue.h"

#include "node/ValueFormat.h"
#include "settings/BaudTables.h"

const uint8_t NodeCatalogue::ReadCodes[ReadTagCount] = {
    0x16, 0x18, 0x17, 0x19, 0x10, 0x15, 0x1A, 0x1B, 0x1C, 0x1D,
    0x1E, 0x20, 0x23, 0x24, 0x3F, 0x2C, 0x2E, 0x31, 0x33, 0x2A,
};
const uint16_t NodeCatalogue::ReadObjects[ReadTagCount] = {
    0x3001, 0x3000, 0x2200, 0x6002, 0x6001, 0x6005, 0x100B, 0x3006, 0x3005, 0x3004,
    0x100A, 0x6004, 0x3002, 0x3003, 0x300F, 0x300A, 0x300B, 0x300C, 0x300D, 0x3009,
};
const uint8_t NodeCatalogue::WriteCodes[WriteTagCount] = {
    0x06, 0x08, 0x07, 0x0B, 0x0C, 0x0D, 0x21, 0x22, 0x27, 0x3E, 0x2B, 0x2D, 0x30, 0x32, 0x29,
};
const uint16_t NodeCatalogue::WriteObjects[WriteTagCount] = {
    0x3001, 0x3000, 0x2200, 0x3006, 0x3005, 0x3004, 0x3002,
    0x3003, 0x3007, 0x300F, 0x300A, 0x300B, 0x300C, 0x300D, 0x3009,
};

namespace {

constexpr uint8_t SaveSignature[4] = {'s', 'a', 'v', 'e'};
constexpr uint16_t SaveObject = 0x1010;
constexpr uint8_t SaveCode = 0x0F;
constexpr uint16_t PwmObject = 0x6003;
constexpr uint8_t PwmCode = 0x09;
constexpr uint8_t StartRptCode = 0x01;
constexpr uint8_t StopRptCode = 0x02;

CanRequest Request(uint8_t command, uint16_t object, uint8_t sub, uint16_t value)
{
    return {command, uint8_t(object), uint8_t(object >> 8), sub,
            uint8_t(value), uint8_t(value >> 8), 0, 0};
}

} // namespace

std::optional<SerialCommand> NodeCatalogue::ReadCommand(int tag)
{
    if (tag < 0 || tag >= ReadTagCount)
        return std::nullopt;
    return SerialCommand{ReadCodes[tag], 0, 0, 0, 0};
}

std::optional<CanRequest> NodeCatalogue::ReadRequest(int tag)
{
    if (tag < 0 || tag >= ReadTagCount)
        return std::nullopt;
    return Request(CanRead, ReadObjects[tag], 0, 0);
}

std::optional<SerialCommand> NodeCatalogue::WriteCommand(int tag, uint16_t value)
{
    if (tag < 0 || tag >= WriteTagCount)
        return std::nullopt;
    return SerialCommand{WriteCodes[tag], uint8_t(value), uint8_t(value >> 8), 0, 0};
}

std::optional<CanRequest> NodeCatalogue::WriteRequest(int tag, uint16_t value)
{
    if (tag < 0 || tag >= WriteTagCount)
        return std::nullopt;
    return Request(CanWrite, WriteObjects[tag], 0, value);
}

std::optional<uint16_t> NodeCatalogue::WriteValue(int tag, int32_t value)
{
    switch (tag) {
    case WriteBaud:
        if (value < 0)
            return std::nullopt;
        return uint8_t(value);
    case WriteNode:
    case WriteInterv:
        return uint8_t(value);
    case WriteRangeL:
    case WriteRangeH:
        return uint16_t(value);
    case CZero:
        return 0;
    default:
        return std::nullopt;
    }
}

uint16_t NodeCatalogue::ValueMask(int writeTag, bool isCan)
{
    switch (writeTag) {
    case WriteBaud:
    case WriteNode:
        return 0x00FF;
    case WriteInterv:
        return isCan ? 0xFFFF : 0x00FF;
    case CZero:
        return 0;
    default:
        return 0xFFFF;
    }
}

SerialCommand NodeCatalogue::SaveConfigCommand()
{
    return {SaveCode, SaveSignature[0], SaveSignature[1], SaveSignature[2], SaveSignature[3]};
}

CanRequest NodeCatalogue::SaveConfigRequest()
{
    return {CanWrite, uint8_t(SaveObject), uint8_t(SaveObject >> 8), 0x01,
            SaveSignature[0], SaveSignature[1], SaveSignature[2], SaveSignature[3]};
}

SerialCommand NodeCatalogue::SetPwmCommand(int16_t value)
{
    const auto v = uint16_t(value);
    return {PwmCode, uint8_t(v), uint8_t(v >> 8), 0, 0};
}

CanRequest NodeCatalogue::SetPwmRequest(int16_t value)
{
    return Request(CanWrite, PwmObject, 0, uint16_t(value));
}

SerialCommand NodeCatalogue::StartRptCommand()
{
    return {StartRptCode, 0, 0, 0, 0};
}

SerialCommand NodeCatalogue::StopRptCommand()
{
    return {StopRptCode, 0, 0, 0, 0};
}

std::array<uint8_t, 2> NodeCatalogue::StartRptCanData()
{
    return {StartRptCode, 0};
}

std::array<uint8_t, 2> NodeCatalogue::StopRptCanData()
{
    return {StopRptCode, 0};
}

ParamValue NodeCatalogue::ValueOfFrame(const uint8_t frame[10])
{
    return {frame[4], frame[5], frame[6], frame[7]};
}

ParamValue NodeCatalogue::ValueOfCanReply(const uint8_t data[8])
{
    return {data[4], data[5], data[6], data[7]};
}

ParamReading NodeCatalogue::DecodeRead(int tag, const ParamValue& v, bool isCan,
                                       const QLocale& locale)
{
    ParamReading r;
    r.Tag = tag;
    r.Shown = true;
    r.Raw = v;
    switch (tag) {
    case ReadBaud: {
        const QStringList items = isCan ? CanBaudItems() : SerialBaudItems();
        r.Index = v[0] < items.size() ? int(v[0]) : -1;
        if (r.Index >= 0)
            r.Text = items[r.Index];
        break;
    }
    case ReadNode:
        r.Text = ValueFormat::Hex2(v[0]);
        break;
    case ReadInterv:
        // The node answers 16 bits on CAN; the serial form carries only d1.
        r.Text = ValueFormat::Decimal(isCan ? int(v[0] | v[1] << 8) : int(v[0]));
        break;
    case ReadPos:
        r.Text = ValueFormat::Tenths3(Int16At(v.data()), locale);
        break;
    case ReadMeasu:
        r.Text = ValueFormat::Hundredths(v[0] | v[1] << 8, locale);
        r.Text2 = ValueFormat::Decimal(int8_t(v[2]));
        break;
    case ReadSVer:
        r.Text = ValueFormat::Version(v.data());
        break;
    case ReadRangeL:
    case ReadRangeH:
        r.Position = Int16At(v.data()) / 10; // C++ division truncates toward zero
        r.Text = ValueFormat::Decimal(r.Position);
        break;
    case ReadZero:
        r.Text = ValueFormat::Tenths7(Int16At(v.data()), locale);
        break;
    default:
        r.Shown = false;
        break;
    }
    return r;
}

QString NodeCatalogue::DecodeZero(const ParamValue& v, const QLocale& locale)
{
    return ValueFormat::Tenths7(Int16At(v.data()), locale);
}

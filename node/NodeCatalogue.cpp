#include "node/NodeCatalogue.h"

#include "node/ValueFormat.h"
#include "settings/BaudTables.h"

namespace {

// A positional catalogue: each row's field at its tag. Every tag below the count must have
// exactly one row, or the table does not compile.
template <class T, size_t N, class Tag, class Field>
constexpr std::array<T, N> Positional(Tag tagOf, Field field)
{
    std::array<T, N> out{};
    std::array<int, N> seen{};
    for (const ParamDef& d : ParamDefs) {
        const int tag = tagOf(d);
        if (tag < 0)
            continue;
        if (tag >= int(N) || seen[size_t(tag)]++)
            throw "tag outside the catalogue or given twice";
        out[size_t(tag)] = field(d);
    }
    for (int n : seen)
        if (n != 1)
            throw "a tag of the catalogue has no row";
    return out;
}

constexpr int ReadTagOf(const ParamDef& d) { return d.ReadTag; }
constexpr int WriteTagOf(const ParamDef& d) { return d.WriteTag; }

} // namespace

constinit const std::array<uint8_t, NodeCatalogue::ReadTagCount> NodeCatalogue::ReadCodes =
    Positional<uint8_t, ReadTagCount>(ReadTagOf, [](const ParamDef& d) { return d.ReadCode; });
constinit const std::array<uint16_t, NodeCatalogue::ReadTagCount> NodeCatalogue::ReadObjects =
    Positional<uint16_t, ReadTagCount>(ReadTagOf, [](const ParamDef& d) { return d.Object; });
constinit const std::array<uint8_t, NodeCatalogue::WriteTagCount> NodeCatalogue::WriteCodes =
    Positional<uint8_t, WriteTagCount>(WriteTagOf, [](const ParamDef& d) { return d.WriteCode; });
constinit const std::array<uint16_t, NodeCatalogue::WriteTagCount> NodeCatalogue::WriteObjects =
    Positional<uint16_t, WriteTagCount>(WriteTagOf, [](const ParamDef& d) { return d.Object; });

const ParamDef* NodeCatalogue::ByReadTag(int tag)
{
    return ParamOfReadTag(tag);
}

const ParamDef* NodeCatalogue::ByWriteTag(int tag)
{
    return ParamOfWriteTag(tag);
}

namespace {

constexpr uint8_t SaveSignature[4] = {'s', 'a', 'v', 'e'};
constexpr uint16_t SaveObject = NodeCommandCodes::SaveObject;
constexpr uint8_t SaveCode = NodeCommandCodes::Save;
constexpr uint16_t PwmObject = NodeCommandCodes::SetPwmObject;
constexpr uint8_t PwmCode = NodeCommandCodes::SetPwm;
constexpr uint8_t StartRptCode = NodeCommandCodes::StartReports;
constexpr uint8_t StopRptCode = NodeCommandCodes::StopReports;

CanRequest Request(uint8_t command, uint16_t object, uint8_t sub, uint16_t value)
{
    return {command, uint8_t(object), uint8_t(object >> 8), sub,
            uint8_t(value), uint8_t(value >> 8), 0, 0};
}

} // namespace

const ParamDef* NodeCatalogue::ByCliName(const QString& name)
{
    for (const ParamDef& d : ParamDefs)
        if (*d.CliName && name.compare(QLatin1String(d.CliName), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QStringList NodeCatalogue::CliNames(bool written)
{
    QStringList names;
    for (const ParamDef& d : ParamDefs)
        if (*d.CliName && (written ? d.WriteTag >= 0 && d.WriteBits > 0 : d.ReadTag >= 0))
            names << QLatin1String(d.CliName);
    return names;
}

std::optional<SerialCommand> NodeCatalogue::ReadCommand(int tag)
{
    const ParamDef* d = ByReadTag(tag);
    if (!d)
        return std::nullopt;
    return SerialCommand{d->ReadCode, 0, 0, 0, 0};
}

std::optional<CanRequest> NodeCatalogue::ReadRequest(int tag)
{
    const ParamDef* d = ByReadTag(tag);
    if (!d)
        return std::nullopt;
    return Request(CanRead, d->Object, d->SubIndex, 0);
}

std::optional<SerialCommand> NodeCatalogue::WriteCommand(int tag, uint16_t value)
{
    const ParamDef* d = ByWriteTag(tag);
    if (!d)
        return std::nullopt;
    return SerialCommand{d->WriteCode, uint8_t(value), uint8_t(value >> 8), 0, 0};
}

std::optional<CanRequest> NodeCatalogue::WriteRequest(int tag, uint16_t value)
{
    const ParamDef* d = ByWriteTag(tag);
    if (!d)
        return std::nullopt;
    return Request(CanWrite, d->Object, d->SubIndex, value);
}

std::optional<uint16_t> NodeCatalogue::WriteValue(int tag, int32_t value)
{
    const ParamDef* d = ByWriteTag(tag);
    // Rows without a catalogue entry have no value rule.
    if (!d || !*d->WriteName)
        return std::nullopt;
    if (d->Decoder == ParamDecoder::BaudIndex && value < 0)
        return std::nullopt;
    switch (d->WriteBits) {
    case 0: return 0;
    case 8: return uint8_t(value);
    default: return uint16_t(value);
    }
}

uint16_t NodeCatalogue::ValueMask(int writeTag, bool isCan)
{
    const ParamDef* d = ByWriteTag(writeTag);
    if (!d)
        return 0xFFFF;
    return ParamHeldMask(*d, isCan);
}

SerialCommand NodeCatalogue::SaveConfigCommand()
{
    return {SaveCode, SaveSignature[0], SaveSignature[1], SaveSignature[2], SaveSignature[3]};
}

CanRequest NodeCatalogue::SaveConfigRequest()
{
    return {CanWrite, uint8_t(SaveObject), uint8_t(SaveObject >> 8), NodeCommandCodes::SaveSubIndex,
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
    const ParamDef* d = ByReadTag(tag);
    switch (d ? d->Decoder : ParamDecoder::None) {
    case ParamDecoder::BaudIndex: {
        const QStringList items = isCan ? CanBaudItems() : SerialBaudItems();
        r.Index = v[0] < items.size() ? int(v[0]) : -1;
        if (r.Index >= 0)
            r.Text = items[r.Index];
        break;
    }
    case ParamDecoder::NodeHex:
        r.Text = ValueFormat::Hex2(v[0]);
        break;
    case ParamDecoder::Interval:
        // The node answers 16 bits on CAN; the serial form carries only d1.
        r.Text = ValueFormat::Decimal(isCan ? int(v[0] | v[1] << 8) : int(v[0]));
        break;
    case ParamDecoder::Position:
        r.Text = ValueFormat::Tenths3(Int16At(v.data()), locale);
        break;
    case ParamDecoder::Measure:
        r.Text = ValueFormat::Hundredths(v[0] | v[1] << 8, locale);
        r.Text2 = ValueFormat::Decimal(int8_t(v[2]));
        break;
    case ParamDecoder::Version:
        r.Text = ValueFormat::Version(v.data());
        break;
    case ParamDecoder::RangePercent:
        r.Position = Int16At(v.data()) / 10; // C++ division truncates toward zero
        r.Text = ValueFormat::Decimal(r.Position);
        break;
    case ParamDecoder::ZeroPoint:
        r.Text = DecodeZero(v, locale);
        break;
    case ParamDecoder::None:
        r.Shown = false;
        break;
    }
    return r;
}

QString NodeCatalogue::DecodeZero(const ParamValue& v, const QLocale& locale)
{
    return ValueFormat::Tenths7(Int16At(v.data()), locale);
}

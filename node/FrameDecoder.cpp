#include "node/FrameDecoder.h"

#include "link/CanDevice.h"
#include "link/NodeFrame.h"
#include "link/TCanLink.h"
#include "node/NodeCatalogue.h"
#include "node/NodeMessages.h"
#include "node/TParamTable.h"
#include "node/ValueFormat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t CanReportBase = 0x180;
constexpr uint32_t CanReplyBase = 0x580;
constexpr uint32_t CanRequestBase = 0x600;
constexpr uint8_t CanWriteTaken = 0x60;

// The catalogue's own commands, taken from what it builds, so the codes live in one place.
const uint8_t PwmCode = NodeCatalogue::SetPwmCommand(0)[0];
const uint8_t SaveCode = NodeCatalogue::SaveConfigCommand()[0];
const uint8_t StartCode = NodeCatalogue::StartRptCommand()[0];
const uint8_t StopCode = NodeCatalogue::StopRptCommand()[0];
const uint16_t PwmObject = uint16_t(NodeCatalogue::SetPwmRequest(0)[1] | NodeCatalogue::SetPwmRequest(0)[2] << 8);
const uint16_t SaveObject =
    uint16_t(NodeCatalogue::SaveConfigRequest()[1] | NodeCatalogue::SaveConfigRequest()[2] << 8);

bool IsNodeFrame(const FrameDecoder::Frame& f)
{
    return !f.HasId && f.Len == NodeFrameSize && f.Data && IsWholeNodeFrame(f.Data);
}

uint32_t BaseOf(const FrameDecoder::Frame& f)
{
    CanMessage m;
    m.Id = uint32_t(f.Id);
    m.Extended = f.Extended;
    return TCanLink::BaseId(m);
}

const ParamRow* RowOfSerialCode(uint8_t code, bool* write)
{
    for (const ParamRow& row : TParamTable::Rows()) {
        if (row.ReadCode() == code || row.WriteCode() == code) {
            *write = row.WriteCode() == code;
            return &row;
        }
    }
    return nullptr;
}

QString NameOf(const ParamRow& row)
{
    return TParamTable::FieldName(row);
}

// A read reply's value with its unit, as the catalogue decodes it for the row.
QString ValueText(const ParamRow& row, const ParamValue& v, bool isCan, const QLocale& locale)
{
    if (!row.Readable())
        return TParamTable::RawText(v);
    const ParamDef* d = NodeCatalogue::ByReadTag(row.ReadTag);
    const ParamReading r = NodeCatalogue::DecodeRead(row.ReadTag, v, isCan, locale);
    switch (d ? d->Decoder : ParamDecoder::None) {
    case ParamDecoder::Interval: return QStringLiteral("%1 ms").arg(r.Text);
    case ParamDecoder::Position:
    case ParamDecoder::RangePercent:
    case ParamDecoder::ZeroPoint: return QStringLiteral("%1 %").arg(r.Text);
    case ParamDecoder::Measure: return QStringLiteral("%1 A, %2 °C").arg(r.Text, r.Text2);
    case ParamDecoder::None: return QStringLiteral("0x") + TParamTable::RawText(v);
    default: {
        const QString text = TParamTable::Decode(row, v, isCan, locale);
        return text.isEmpty() ? QStringLiteral("0x") + TParamTable::RawText(v) : text;
    }
    }
}

QString WriteText(const ParamRow& row, uint16_t value, bool isCan, const QLocale& locale)
{
    if (row.WriteTag == CZero)
        return FrameDecoder::tr("零点标定");
    return FrameDecoder::tr("写 %1 = %2")
        .arg(NameOf(row), NodeMessages::WrittenValue(row.WriteTag, value, isCan, locale));
}

QString PwmText(int16_t value, const QLocale& locale)
{
    return FrameDecoder::tr("设定 PWM %1 %").arg(ValueFormat::Tenths3(value, locale));
}

QString SerialRequest(const uint8_t* d, const QLocale& locale)
{
    const uint16_t value = uint16_t(d[1] | d[2] << 8);
    if (d[0] == PwmCode)
        return PwmText(int16_t(value), locale);
    if (d[0] == SaveCode)
        return FrameDecoder::tr("保存配置");
    if (d[0] == StartCode)
        return FrameDecoder::tr("启动上报");
    if (d[0] == StopCode)
        return FrameDecoder::tr("停止上报");
    bool write = false;
    const ParamRow* row = RowOfSerialCode(d[0], &write);
    if (!row)
        return FrameDecoder::tr("未知命令 %1").arg(ValueFormat::Hex2(d[0]));
    if (!write)
        return FrameDecoder::tr("读 %1").arg(NameOf(*row));
    return WriteText(*row, uint16_t(value & NodeCatalogue::ValueMask(row->WriteTag, false)), false, locale);
}

QString SerialReply(const uint8_t* d, const QLocale& locale)
{
    const ParamValue v{d[1], d[2], d[3], d[4]};
    const uint8_t code = d[0] & uint8_t(~NodeCatalogue::ReportCode);
    if (code == PwmCode)
        return FrameDecoder::tr("PWM 设定的应答");
    if (code == SaveCode)
        return FrameDecoder::tr("保存配置的应答");
    bool write = false;
    const ParamRow* row = RowOfSerialCode(code, &write);
    if (!row)
        return FrameDecoder::tr("未知命令 %1 的应答").arg(ValueFormat::Hex2(code));
    if (row->WriteTag == CZero && write)
        return FrameDecoder::tr("零点 = %1 %").arg(NodeCatalogue::DecodeZero(v, locale));
    if (write)
        return FrameDecoder::tr("写 %1 的应答：%2").arg(NameOf(*row), ValueText(*row, v, false, locale));
    return QStringLiteral("%1 = %2").arg(NameOf(*row), ValueText(*row, v, false, locale));
}

QString CanObjectName(uint16_t object, uint8_t sub)
{
    if (object == PwmObject)
        return QStringLiteral("PWM");
    if (object == SaveObject)
        return FrameDecoder::tr("保存配置");
    const ParamRow* row = TParamTable::FindObject(object);
    return row && row->SubIndex == sub ? NameOf(*row)
                                       : QStringLiteral("0x%1.%2").arg(object, 4, 16, QChar(u'0')).arg(sub);
}

QString CanRequestText(uint32_t base, const uint8_t* d, int len, const QLocale& locale)
{
    // Reports are switched with the node address itself as the identifier.
    if (base >= 1 && base <= 0x7F && len == 2) {
        const auto start = NodeCatalogue::StartRptCanData();
        const auto stop = NodeCatalogue::StopRptCanData();
        if (std::memcmp(d, start.data(), 2) == 0)
            return FrameDecoder::tr("启动上报");
        if (std::memcmp(d, stop.data(), 2) == 0)
            return FrameDecoder::tr("停止上报");
    }
    if ((base & ~0x7Fu) != CanRequestBase || len != 8)
        return FrameDecoder::tr("未知帧");
    const uint16_t object = uint16_t(d[1] | d[2] << 8);
    const uint16_t value = uint16_t(d[4] | d[5] << 8);
    if (d[0] == NodeCatalogue::CanRead)
        return FrameDecoder::tr("读 %1").arg(CanObjectName(object, d[3]));
    if (object == PwmObject)
        return PwmText(int16_t(value), locale);
    if (object == SaveObject)
        return FrameDecoder::tr("保存配置");
    const ParamRow* row = TParamTable::FindObject(object);
    if (row && row->Writable() && row->SubIndex == d[3])
        return WriteText(*row, uint16_t(value & NodeCatalogue::ValueMask(row->WriteTag, true)), true, locale);
    return FrameDecoder::tr("写 %1 = 0x%2").arg(CanObjectName(object, d[3]), TParamTable::RawText({d[4], d[5], d[6], d[7]}));
}

QString CanReplyText(uint32_t base, const uint8_t* d, int len, const QLocale& locale)
{
    if ((base & ~0x7Fu) == CanReportBase && len == NodeCatalogue::CanReportLen)
        return FrameDecoder::tr("上报 位置 %1 %").arg(ValueFormat::Tenths3(NodeCatalogue::Int16At(d), locale));
    if ((base & ~0x7Fu) != CanReplyBase || len != 8)
        return FrameDecoder::tr("未知帧");
    const uint16_t object = uint16_t(d[1] | d[2] << 8);
    const QString name = CanObjectName(object, d[3]);
    const ParamValue v{d[4], d[5], d[6], d[7]};
    if (d[0] == NodeCatalogue::CanAbort)
        return QStringLiteral("%1：%2").arg(name, NodeMessages::RefusalText(TParamTable::Le32(v)));
    if (d[0] == CanWriteTaken)
        return FrameDecoder::tr("%1 写入已接受").arg(name);
    const ParamRow* row = TParamTable::FindObject(object);
    if (row && row->WriteTag == CZero && !row->Readable())
        return FrameDecoder::tr("零点 = %1 %").arg(NodeCatalogue::DecodeZero(v, locale));
    if (!row || row->SubIndex != d[3])
        return QStringLiteral("%1 = 0x%2").arg(name, TParamTable::RawText(v));
    return QStringLiteral("%1 = %2").arg(name, ValueText(*row, v, true, locale));
}

} // namespace

FrameDecoder::Meaning FrameDecoder::Take(int64_t number, const Frame& f)
{
    Meaning m;
    if (f.Sent) {
        m.Of = Kind::Request;
        Pending p{number, f.HasId, 0, {}};
        if (f.HasId) {
            p.Node = uint8_t(BaseOf(f) & 0x7F);
            std::memcpy(p.Bytes, f.Data, size_t(std::clamp(f.Len, 0, 8)));
        } else if (IsNodeFrame(f)) {
            p.Node = f.Data[2];
            p.Bytes[0] = f.Data[3];
        } else {
            return m;
        }
        if (Open.size() == MaxOpen)
            Open.erase(Open.begin());
        Open.push_back(p);
        return m;
    }
    // The newest open request the reply answers, as the link would take it.
    auto answered = Open.rend();
    if (f.HasId) {
        const uint32_t base = BaseOf(f);
        if ((base & ~0x7Fu) == CanReportBase && f.Len == NodeCatalogue::CanReportLen) {
            m.Of = Kind::Report;
            return m;
        }
        CanMessage msg;
        msg.Id = uint32_t(f.Id);
        msg.Extended = f.Extended;
        msg.Len = uint8_t(std::clamp(f.Len, 0, 8));
        std::memcpy(msg.Data, f.Data, msg.Len);
        answered = std::find_if(Open.rbegin(), Open.rend(), [&](const Pending& p) {
            return p.Can && TCanLink::IsReplyTo(msg, p.Node, p.Bytes);
        });
    } else if (IsNodeFrame(f)) {
        const uint8_t d0 = f.Data[3];
        if (d0 == NodeCatalogue::ReportCode) {
            m.Of = Kind::Report;
            return m;
        }
        answered = std::find_if(Open.rbegin(), Open.rend(), [&](const Pending& p) {
            return !p.Can && p.Node == f.Data[2] && (p.Bytes[0] | NodeCatalogue::ReportCode) == d0;
        });
    }
    if (answered != Open.rend()) {
        m.Request = answered->Number;
        Open.erase(std::next(answered).base());
    }
    return m;
}

QString FrameDecoder::Text(const Frame& f, const Meaning& m, const QLocale& locale)
{
    if (!f.Data && f.Len > 0)
        return {};
    QString text;
    if (f.HasId) {
        const uint32_t base = BaseOf(f);
        text = f.Sent ? CanRequestText(base, f.Data, f.Len, locale) : CanReplyText(base, f.Data, f.Len, locale);
    } else if (!IsNodeFrame(f)) {
        text = tr("不是节点帧");
    } else if (f.Sent) {
        text = SerialRequest(f.Data + 3, locale);
    } else if (f.Data[3] == NodeCatalogue::ReportCode) {
        text = tr("上报 位置 %1 %").arg(ValueFormat::Tenths3(NodeCatalogue::Int16At(f.Data + 4), locale));
    } else {
        text = SerialReply(f.Data + 3, locale);
    }
    if (m.Of != Kind::Reply)
        return text;
    return m.Request > 0 ? tr("%1（应答 #%2）").arg(text).arg(m.Request) : tr("%1（无对应请求）").arg(text);
}

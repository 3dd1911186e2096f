#include "node/NodeMessages.h"

#include "node/NodeCatalogue.h"
#include "node/ValueFormat.h"
#include "settings/BaudTables.h"

namespace {
QString Hex4(uint16_t value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QChar(u'0')).toUpper();
}
} // namespace

QString NodeMessages::StatusText(NodeStatus status, uint8_t node, const StatusDetail& detail)
{
    switch (status) {
    case NodeStatus::Ok:
        return {};
    case NodeStatus::SendFailed:
        return tr("命令发送失败");
    case NodeStatus::NoReply:
        return tr("节点 %1 未在 %2 ms 内应答").arg(ValueFormat::Hex2(node)).arg(detail.ReplyWaitMs);
    case NodeStatus::NoBaudSelected:
        return tr("请先选择波特率，命令未发送");
    case NodeStatus::NoValueRule:
        return tr("该参数不可写，命令未发送");
    case NodeStatus::BadTag:
        return tr("未知参数，命令未发送");
    case NodeStatus::Refused:
        return tr("节点拒绝");
    case NodeStatus::WriteRefused:
        return tr("节点 %1 未接受写入的值 %2，仍保持 %3")
            .arg(ValueFormat::Hex2(node), detail.Written, detail.Held);
    case NodeStatus::AddressInUse:
        return tr("节点地址 %1 已有另一节点应答，未写入").arg(detail.Written);
    case NodeStatus::NotConfirmed:
        return tr("节点 %1：写入的值 %2 已发送，未确认").arg(ValueFormat::Hex2(node), detail.Written);
    }
    return {};
}

QString NodeMessages::WithReason(const QString& text, const QString& reason)
{
    // Both texts go in through one arg call: a reason that itself contains "%1" is not taken for a
    // place marker.
    return reason.isEmpty() ? text : tr("%1：%2").arg(text, reason);
}

QString NodeMessages::RefusalText(uint32_t abortCode)
{
    // The abort codes of CiA 301 a node of this kind may send.
    static const struct {
        uint32_t Code;
        // Only marked for extraction here; the lookup is the tr call in the loop, so the context
        // string must stay equal to the class name.
        const char* Meaning;
    } meanings[] = {
        {0x05040001, QT_TRANSLATE_NOOP("NodeMessages", "命令无效")},
        {0x06010000, QT_TRANSLATE_NOOP("NodeMessages", "不支持访问该对象")},
        {0x06010001, QT_TRANSLATE_NOOP("NodeMessages", "对象只写")},
        {0x06010002, QT_TRANSLATE_NOOP("NodeMessages", "对象只读")},
        {0x06020000, QT_TRANSLATE_NOOP("NodeMessages", "对象不存在")},
        {0x06060000, QT_TRANSLATE_NOOP("NodeMessages", "硬件故障")},
        {0x06070010, QT_TRANSLATE_NOOP("NodeMessages", "数据长度不符")},
        {0x06090011, QT_TRANSLATE_NOOP("NodeMessages", "子索引不存在")},
        {0x06090030, QT_TRANSLATE_NOOP("NodeMessages", "数值超出范围")},
        {0x06090031, QT_TRANSLATE_NOOP("NodeMessages", "数值过大")},
        {0x06090032, QT_TRANSLATE_NOOP("NodeMessages", "数值过小")},
        {0x08000000, QT_TRANSLATE_NOOP("NodeMessages", "一般错误")},
        {0x08000020, QT_TRANSLATE_NOOP("NodeMessages", "无法存储")},
        {0x08000021, QT_TRANSLATE_NOOP("NodeMessages", "本地控制中，无法存储")},
        {0x08000022, QT_TRANSLATE_NOOP("NodeMessages", "设备状态不允许，无法存储")},
    };
    // Kept for a code the table lacks; the number is still displayed.
    QString meaning = tr("未知的中止代码");
    for (const auto& m : meanings) {
        if (m.Code == abortCode)
            meaning = tr(m.Meaning);
    }
    // Padding restores leading zeros: 0x6020000 is shown as 0x06020000.
    return tr("节点拒绝：0x%1 %2")
        .arg(QString::number(abortCode, 16).toUpper().rightJustified(8, u'0'), meaning);
}

QString NodeMessages::CycleValueOutOfRange(const QString& field)
{
    // The limits are spelled out in the text and must follow PwmMin and PwmMax of TCycleTest,
    // which are in tenths.
    return tr("%1 超出范围 -100.0 ~ 100.0，循环未启动").arg(field);
}

QString NodeMessages::CycleIntervalOutOfRange()
{
    return tr("间隔必须在 0 ~ 65535 ms 之间，循环未启动");
}

QString NodeMessages::UnreadableInput()
{
    return tr("线路上收到无法识别的数据");
}

QString NodeMessages::FramesLost(uint64_t count)
{
    return tr("接收缓冲区溢出：已丢失 %1 帧（节点发送快于本机读取）").arg(count);
}

QString NodeMessages::WrittenValue(int writeTag, uint16_t value, bool isCan,
                                   const QLocale& locale)
{
    // As the row shows its value.
    const ParamDef* d = ParamOfWriteTag(writeTag);
    switch (d ? d->Decoder : ParamDecoder::None) {
    case ParamDecoder::BaudIndex: {
        const QStringList items = isCan ? CanBaudItems() : SerialBaudItems();
        return value < items.size() ? items[value] : tr("代码 %1").arg(value);
    }
    case ParamDecoder::NodeHex:
        return ValueFormat::Hex2(value);
    case ParamDecoder::Interval:
        return QStringLiteral("%1 ms").arg(value);
    case ParamDecoder::RangePercent: {
        // Whole percent as the range fields show it, tenths only where the value has them.
        const int16_t tenths = int16_t(value);
        const QString percent = tenths % 10 == 0 ? ValueFormat::Decimal(tenths / 10)
                                                 : ValueFormat::Tenths7(tenths, locale);
        return QStringLiteral("%1 %").arg(percent);
    }
    default:
        return QStringLiteral("0x") + Hex4(value);
    }
}

QString NodeMessages::LinkLost(const QString& reason)
{
    return tr("连接断开：%1").arg(reason);
}

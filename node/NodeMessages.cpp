#include "node/NodeMessages.h"

#include "node/ValueFormat.h"

QString NodeMessages::StatusText(NodeStatus status, uint8_t node)
{
    switch (status) {
    case NodeStatus::Ok:
        return {};
    case NodeStatus::SendFailed:
        return QStringLiteral("命令发送失败");
    case NodeStatus::NoReply:
        return QStringLiteral("节点 %1 未在 200 ms 内应答").arg(ValueFormat::Hex2(node));
    case NodeStatus::NoBaudSelected:
        return QStringLiteral("请先选择波特率，命令未发送");
    case NodeStatus::NoValueRule:
        return QStringLiteral("该参数不可写，命令未发送");
    case NodeStatus::BadTag:
        return QStringLiteral("未知参数，命令未发送");
    case NodeStatus::Refused:
        return QStringLiteral("节点拒绝");
    case NodeStatus::WriteRefused:
        return QStringLiteral("节点 %1 未接受写入的值，仍保持原值").arg(ValueFormat::Hex2(node));
    }
    return {};
}

QString NodeMessages::WithReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : QStringLiteral("%1：%2").arg(text, reason);
}

QString NodeMessages::RefusalText(uint32_t abortCode)
{
    // The abort codes of CiA 301 a node of this kind may send.
    static const struct {
        uint32_t Code;
        const char16_t* Meaning;
    } meanings[] = {
        {0x05040001, u"命令无效"},
        {0x06010000, u"不支持访问该对象"},
        {0x06010001, u"对象只写"},
        {0x06010002, u"对象只读"},
        {0x06020000, u"对象不存在"},
        {0x06060000, u"硬件故障"},
        {0x06070010, u"数据长度不符"},
        {0x06090011, u"子索引不存在"},
        {0x06090030, u"数值超出范围"},
        {0x06090031, u"数值过大"},
        {0x06090032, u"数值过小"},
        {0x08000000, u"一般错误"},
        {0x08000020, u"无法存储"},
        {0x08000021, u"本地控制中，无法存储"},
        {0x08000022, u"设备状态不允许，无法存储"},
    };
    QString meaning = QStringLiteral("未知的中止代码");
    for (const auto& m : meanings) {
        if (m.Code == abortCode)
            meaning = QString::fromUtf16(m.Meaning);
    }
    return QStringLiteral("节点拒绝：0x%1 %2")
        .arg(QString::number(abortCode, 16).toUpper().rightJustified(8, u'0'), meaning);
}

QString NodeMessages::CycleValueOutOfRange(const QString& field)
{
    return QStringLiteral("%1 超出范围 -100.0 ~ 100.0，循环未启动").arg(field);
}

QString NodeMessages::CycleIntervalOutOfRange()
{
    return QStringLiteral("间隔必须在 0 ~ 65535 ms 之间，循环未启动");
}

QString NodeMessages::UnreadableInput()
{
    return QStringLiteral("线路上收到无法识别的数据");
}

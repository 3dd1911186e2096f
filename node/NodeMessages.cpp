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
    case NodeStatus::WriteRefused:
        return QStringLiteral("节点 %1 未接受写入的值，仍保持原值").arg(ValueFormat::Hex2(node));
    }
    return {};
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

#include "node/NodeMessages.h"

#include "node/ValueFormat.h"

QString NodeMessages::StatusText(NodeStatus status, uint8_t node)
{
    switch (status) {
    case NodeStatus::Ok:
        return {};
    case NodeStatus::SendFailed:
        return tr("命令发送失败");
    case NodeStatus::NoReply:
        return tr("节点 %1 未在 200 ms 内应答").arg(ValueFormat::Hex2(node));
    case NodeStatus::NoBaudSelected:
        return tr("请先选择波特率，命令未发送");
    case NodeStatus::NoValueRule:
        return tr("该参数不可写，命令未发送");
    case NodeStatus::BadTag:
        return tr("未知参数，命令未发送");
    }
    return {};
}

QString NodeMessages::CycleValueOutOfRange(const QString& field)
{
    return tr("%1 超出范围 -100.0 ~ 100.0，循环未启动").arg(field);
}

QString NodeMessages::CycleIntervalOutOfRange()
{
    return tr("间隔必须在 0 ~ 65535 ms 之间，循环未启动");
}

#include "node/NodeOutcome.h"

QString NodeOutcome::Text() const
{
    const QString text = NodeMessages::StatusText(Status, Node, Detail);
    // Only the CAN exchanges keep a reason or an abort code.
    if (!OnCan)
        return text;
    if (Status == NodeStatus::Refused && AbortCode)
        return NodeMessages::RefusalText(*AbortCode);
    return NodeMessages::WithReason(text, Reason);
}

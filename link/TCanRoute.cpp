#include "link/TCanRoute.h"

#include "link/TCanLink.h"
#include "link/TCanRxThread.h"

TCanRoute::TCanRoute(TCanLink& can) : Can(can) {}

LinkResult TCanRoute::SendRequest(uint8_t node, uint8_t priority, const uint8_t* data, int len)
{
    return Can.GuardedSendCanToNode(priority, node, data, len);
}

LinkResult TCanRoute::SendToNodeId(uint8_t node, uint8_t priority, const uint8_t* data, int len)
{
    return Can.GuardedSendCanToNodeId(priority, node, data, len);
}

LinkResult TCanRoute::WaitReply(uint8_t node, const uint8_t* request, uint8_t* reply, int timeoutMs)
{
    return Can.ReadCanReply(node, request, reply, timeoutMs);
}

LinkResult TCanRoute::SendRawFrame(uint32_t id, const uint8_t* data, int len)
{
    return Can.GuardedSendCanFrame(id, data, len);
}

LinkResult TCanRoute::WaitManualReply(uint8_t node, const uint8_t* request, int len, CanMessage& msg)
{
    return Can.ReadCanManualReply(node, request, len, msg);
}

LinkResult TCanRoute::ReadReport(uint8_t* node, uint8_t* out, ArrivalTime* at)
{
    return Can.ReadCanReport(node, out, at);
}

bool TCanRoute::ReportPending() const
{
    return Can.InputPending() && !Can.InExchange();
}

void TCanRoute::SetReportPending(bool pending)
{
    Can.SetInputPending(pending);
}

bool TCanRoute::ReportQueued()
{
    // Reports an exchange set aside wait in the link itself.
    if (Can.HeldReports() > 0)
        return true;
    const TCanRxThread* rx = Can.CanRxThread();
    return rx && rx->Count() > 0;
}

std::optional<QString> TCanRoute::Loss() const
{
    return Can.Loss();
}

uint64_t TCanRoute::TakeLostFrames()
{
    return Can.TakeLostFrames();
}

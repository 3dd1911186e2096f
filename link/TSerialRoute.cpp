#include "link/TSerialRoute.h"

#include "link/TCanLink.h"
#include "link/TSerialMod.h"

TSerialRoute::TSerialRoute(TSerialMod& serial, TCanLink& can) : Serial(serial), Can(can) {}

LinkResult TSerialRoute::SendRequest(uint8_t node, uint8_t /*priority*/, const uint8_t* data,
                                     int /*len*/)
{
    return Serial.SendNodeCommand(node, data);
}

LinkResult TSerialRoute::SendToNodeId(uint8_t node, uint8_t priority, const uint8_t* data, int len)
{
    return SendRequest(node, priority, data, len);
}

LinkResult TSerialRoute::WaitReply(uint8_t node, const uint8_t* request, uint8_t* reply, int timeoutMs)
{
    return Serial.ReadNodeReply(node, request[0], reply, timeoutMs);
}

LinkResult TSerialRoute::SendHexCommand(uint8_t node, const QString& text)
{
    return Serial.SendNodeHexCommand(node, text);
}

LinkResult TSerialRoute::ReadReport(uint8_t* node, uint8_t* out, ArrivalTime* at)
{
    return Serial.ReadNodeReport(node, out, at);
}

bool TSerialRoute::ReportPending() const
{
    return Serial.InputPending() && !Serial.InExchange() && !Can.InExchange();
}

void TSerialRoute::SetReportPending(bool pending)
{
    Serial.SetInputPending(pending);
}

bool TSerialRoute::ReportQueued()
{
    return Serial.InputQueued(CardChannelRs485);
}

std::optional<QString> TSerialRoute::Loss() const
{
    return Serial.Loss();
}

std::optional<uint64_t> TSerialRoute::UnreadableBytes() const
{
    return Serial.UnreadableBytes();
}

uint64_t TSerialRoute::TakeLostFrames()
{
    return Can.TakeLostFrames();
}

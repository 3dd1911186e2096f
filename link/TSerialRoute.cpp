#include "link/TSerialRoute.h"

#include "link/TCanLink.h"
#include "link/TSerialMod.h"

TSerialRoute::TSerialRoute(TSerialMod& serial, TCanLink& can) : Serial(serial), Can(can) {}

namespace {
// What a call of the channel that gave only yes or no came to: on a lost line the loss, else
// otherwise (not sent, or nothing came).
LinkResult Outcome(bool ok, LinkResult::Status otherwise, const TSerialMod& serial)
{
    if (ok)
        return LinkResult::Done();
    if (const std::optional<QString> loss = serial.Loss())
        return LinkResult::LostBy(*loss);
    return {otherwise, {}};
}
} // namespace

LinkResult TSerialRoute::SendRequest(uint8_t node, uint8_t /*priority*/, const uint8_t* data,
                                     int /*len*/)
{
    return Outcome(Serial.SendNodeCommand(node, data), LinkResult::Status::SendFailed, Serial);
}

LinkResult TSerialRoute::SendToNodeId(uint8_t node, uint8_t priority, const uint8_t* data, int len)
{
    return SendRequest(node, priority, data, len);
}

LinkResult TSerialRoute::WaitReply(uint8_t node, const uint8_t* request, uint8_t* reply, int timeoutMs)
{
    return Outcome(Serial.ReadNodeReply(node, request[0], reply, timeoutMs), LinkResult::Status::TimedOut,
                   Serial);
}

LinkResult TSerialRoute::SendHexCommand(uint8_t node, const QString& text)
{
    return Outcome(Serial.SendNodeHexCommand(node, text), LinkResult::Status::SendFailed, Serial);
}

LinkResult TSerialRoute::ReadReport(uint8_t* node, uint8_t* out, ArrivalTime* at)
{
    return Outcome(Serial.ReadNodeReport(node, out, at), LinkResult::Status::TimedOut, Serial);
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

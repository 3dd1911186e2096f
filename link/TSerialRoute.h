#pragma once
#include "link/NodeRoute.h"

class TSerialMod;
class TCanLink;

// RS485 node frames on the serial module, with or without the adapter card (the module
// wraps them as its settings say), over whatever byte port the module opened.
class TSerialRoute : public NodeRoute {
public:
    TSerialRoute(TSerialMod& serial, TCanLink& can);

    Encoding Kind() const override { return Encoding::NodeFrame; }
    LinkResult SendRequest(uint8_t node, uint8_t priority, const uint8_t* data, int len) override;
    LinkResult SendToNodeId(uint8_t node, uint8_t priority, const uint8_t* data, int len) override;
    LinkResult WaitReply(uint8_t node, const uint8_t* request, uint8_t* reply, int timeoutMs) override;
    LinkResult SendHexCommand(uint8_t node, const QString& text) override;
    // RS485 carries no CAN frame.
    LinkResult SendRawFrame(uint32_t, const uint8_t*, int) override { return LinkResult::NotSent(); }
    LinkResult WaitManualReply(uint8_t, const uint8_t*, int, CanMessage&) override
    {
        return LinkResult::TimedOutAfter();
    }
    LinkResult ReadReport(uint8_t* node, uint8_t* out, ArrivalTime* at) override;
    bool ReportPending() const override;
    void SetReportPending(bool pending) override;
    bool ReportQueued() override;
    std::optional<QString> Loss() const override;
    std::optional<uint64_t> UnreadableBytes() const override;
    uint64_t TakeLostFrames() override;

private:
    TSerialMod& Serial;
    // Only its busy flag and lost-frame count: what the link shares with a CAN exchange.
    TCanLink& Can;
};

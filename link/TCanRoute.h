#pragma once
#include "link/NodeRoute.h"

class TCanLink;

// SDO-style CAN frames on the CAN link's own device, read by its receive thread.
class TCanRoute : public NodeRoute {
public:
    explicit TCanRoute(TCanLink& can);

    Encoding Kind() const override { return Encoding::CanSdo; }
    LinkResult SendRequest(uint8_t node, uint8_t priority, const uint8_t* data, int len) override;
    LinkResult SendToNodeId(uint8_t node, uint8_t priority, const uint8_t* data, int len) override;
    LinkResult WaitReply(uint8_t node, const uint8_t* request, uint8_t* reply, int timeoutMs) override;
    // CAN carries no RS485 command.
    LinkResult SendHexCommand(uint8_t, const QString&) override { return LinkResult::NotSent(); }
    LinkResult SendRawFrame(uint32_t id, const uint8_t* data, int len) override;
    LinkResult WaitManualReply(uint8_t node, const uint8_t* request, int len, CanMessage& msg) override;
    LinkResult ReadReport(uint8_t* node, uint8_t* out, ArrivalTime* at) override;
    bool ReportPending() const override;
    void SetReportPending(bool pending) override;
    bool ReportQueued() override;
    std::optional<QString> Loss() const override;
    std::optional<uint64_t> UnreadableBytes() const override { return std::nullopt; }
    uint64_t TakeLostFrames() override;

protected:
    TCanLink& Can;
};

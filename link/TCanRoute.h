#pragma once
#include "link/NodeRoute.h"

class TCanLink;

// SDO-style CAN frames on the CAN link's own device, read by its receive thread.
class TCanRoute : public NodeRoute {
public:
    explicit TCanRoute(TCanLink& can);

    Encoding Kind() const override { return Encoding::CanSdo; }
    bool SendRequest(uint8_t node, uint8_t priority, const uint8_t* data, int len) override;
    bool SendToNodeId(uint8_t node, uint8_t priority, const uint8_t* data, int len) override;
    bool WaitReply(uint8_t node, const uint8_t* request, uint8_t* reply, int timeoutMs) override;
    bool SendHexCommand(uint8_t, const QString&) override { return false; }
    bool SendRawFrame(uint32_t id, const uint8_t* data, int len) override;
    bool WaitManualReply(uint8_t node, const uint8_t* request, int len, CanMessage& msg) override;
    bool ReadReport(uint8_t* node, uint8_t* out, ArrivalTime* at) override;
    bool ReportPending() const override;
    void SetReportPending(bool pending) override;
    bool ReportQueued() override;
    bool IsLost() const override;
    QString LostReason() const override;
    QString SendError() const override;
    std::optional<uint64_t> UnreadableBytes() const override { return std::nullopt; }
    uint64_t TakeLostFrames() override;

protected:
    TCanLink& Can;
};

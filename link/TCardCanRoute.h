#pragma once
#include "link/TCanRoute.h"
#include "link/TSerialRoute.h"

class TSerialMod;

// CAN frames through the adapter card on the serial port: sent and awaited like CAN, but
// arrivals, losses and unreadable input are the serial line's (no receive thread).
class TCardCanRoute : public TCanRoute {
public:
    TCardCanRoute(TSerialMod& serial, TCanLink& can);

    bool ReportPending() const override { return Line.ReportPending(); }
    void SetReportPending(bool pending) override { Line.SetReportPending(pending); }
    bool ReportQueued() override;
    std::optional<QString> Loss() const override { return Line.Loss(); }
    std::optional<uint64_t> UnreadableBytes() const override { return Line.UnreadableBytes(); }

private:
    TSerialMod& Serial;
    TSerialRoute Line; // the serial line the card sits on
};

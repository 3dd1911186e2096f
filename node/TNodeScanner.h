#pragma once
#include "settings/CommSettings.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class TSerialMod;
class TCanLink;

// A node that answered a scan.
struct ScanHit {
    uint8_t Node = 0;
    int32_t Baud = 0; // the link's bit rate it answered at
    QString Version;
};

// Finds the nodes on the line or bus: asks every address 01..7F for its software version
// with a short reply wait, at the link's present bit rate or across a list of rates. Replies
// are taken only from the address asked, so several nodes on one bus are each listed once.
class TNodeScanner {
public:
    static constexpr uint8_t FirstNode = 0x01;
    static constexpr uint8_t LastNode = 0x7F;
    static constexpr int NodeCount = LastNode - FirstNode + 1;
    static constexpr int DefaultTimeoutMs = 30;

    // done addresses of total (across every rate); return false to cancel.
    using Progress = std::function<bool(int done, int total)>;
    // Brings the link up at the rate; false with the reason in *why (the rate is skipped).
    using RateSwitch = std::function<bool(int32_t baud, QString* why)>;

    TNodeScanner(const CommSettings& settings, TSerialMod& serial, TCanLink& can);

    void SetTimeout(int ms) { TimeoutMs = ms; }
    int Timeout() const { return TimeoutMs; }
    void SetPriority(uint8_t priority) { Priority = priority; }
    // Told of each node as it answers, before the scan goes on.
    void SetFoundHandler(std::function<void(const ScanHit&)> found) { Found = std::move(found); }

    // Scans at the link as it is; baud names the rate in the hits.
    std::vector<ScanHit> Scan(int32_t baud, const Progress& progress = {});
    // Scans at each rate in turn; a rate the link cannot be brought up at is skipped and
    // named in Skipped().
    std::vector<ScanHit> Sweep(const std::vector<int32_t>& rates, const RateSwitch& bringUp,
                               const Progress& progress = {});
    // The rates the settings offer for the link (serial or CAN list).
    static std::vector<int32_t> RatesFor(bool isCan);
    // What a scan of rateCount rates will take, in ms (each address waits out the time-out
    // unless it answers).
    int EstimateMs(int rateCount) const;
    // The same to the nearest second, as the user is told it.
    int EstimateSeconds(int rateCount) const { return (EstimateMs(rateCount) + 500) / 1000; }

    bool Cancelled() const { return WasCancelled; }
    // Empty unless the link failed or a request could not be sent, which ends the scan
    // there; else why.
    const QString& LinkFailure() const { return FailureText; }
    const QStringList& Skipped() const { return SkippedRates; }

private:
    bool ScanRate(int32_t baud, int offset, int total, const Progress& progress,
                  std::vector<ScanHit>& hits);

    CommSettings Own; // a copy whose node address walks the bus
    TSerialMod& Serial;
    TCanLink& Can;
    int TimeoutMs = DefaultTimeoutMs;
    uint8_t Priority = 0;
    std::function<void(const ScanHit&)> Found;
    bool WasCancelled = false;
    QString FailureText;
    QStringList SkippedRates;
};

#include "node/TNodeScanner.h"

#include "node/TNodeOps.h"
#include "node/ValueFormat.h"
#include "settings/BaudTables.h"

TNodeScanner::TNodeScanner(const CommSettings& settings, TSerialMod& serial, TCanLink& can)
    : Own(settings), Serial(serial), Can(can)
{
}

std::vector<int32_t> TNodeScanner::RatesFor(bool isCan)
{
    if (isCan)
        return {CanBauds, CanBauds + CanBaudCount};
    return {SerialBauds, SerialBauds + SerialBaudCount};
}

int TNodeScanner::EstimateMs(int rateCount) const
{
    // A request takes a few ms on the wire and in the link besides the wait itself.
    constexpr int PerRequestMs = 3;
    return rateCount * NodeCount * (TimeoutMs + PerRequestMs);
}

bool TNodeScanner::ScanRate(int32_t baud, int offset, int total, const Progress& progress,
                            std::vector<ScanHit>& hits)
{
    TNodeOps ops(Own, Serial, Can);
    ops.SetReplyTimeout(TimeoutMs);
    for (int n = FirstNode; n <= LastNode; ++n) {
        if (progress && !progress(offset + n - FirstNode, total)) {
            WasCancelled = true;
            return false;
        }
        const NodeResult<ParamValue> v = ops.ReadRow(ReadSVer, {uint8_t(n), Priority});
        // An abort still shows a node at that address, but not its version.
        if (v.Value) {
            hits.push_back({uint8_t(n), baud,
                            v.Aborted() ? QString() : ValueFormat::Version(v.Value->data())});
            if (Found)
                Found(hits.back());
        }
        // The addresses after it were never asked: the list is not the whole bus.
        FailureText = ops.LinkFailure(v);
        if (!FailureText.isEmpty())
            return false;
    }
    return true;
}

std::vector<ScanHit> TNodeScanner::Scan(int32_t baud, const Progress& progress)
{
    WasCancelled = false;
    FailureText.clear();
    SkippedRates.clear();
    std::vector<ScanHit> hits;
    if (ScanRate(baud, 0, NodeCount, progress, hits) && progress)
        progress(NodeCount, NodeCount);
    return hits;
}

std::vector<ScanHit> TNodeScanner::Sweep(const std::vector<int32_t>& rates,
                                         const RateSwitch& bringUp, const Progress& progress)
{
    WasCancelled = false;
    FailureText.clear();
    SkippedRates.clear();
    std::vector<ScanHit> hits;
    const int total = int(rates.size()) * NodeCount;
    for (size_t i = 0; i < rates.size(); ++i) {
        QString why;
        if (!bringUp(rates[i], &why)) {
            SkippedRates << QStringLiteral("%1: %2").arg(rates[i]).arg(why);
            continue;
        }
        if (!ScanRate(rates[i], int(i) * NodeCount, total, progress, hits))
            return hits;
    }
    if (progress)
        progress(total, total);
    return hits;
}

// What the simulated node's motion model costs beside the ideal motion: the node's own work
// (SimNode::Tick and the report frames) for S seconds of node time at N reports a second,
// the lever moving between two set-points every 400 ms, timed on the CPU. Printed per model:
// CPU ms for the run, ns per report, and how many times faster than real time the node is.
//
//   sim_motion_bench [--seconds S] [--rate N]
#include "sim/SimNode.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>

namespace {
struct Figures {
    double CpuMs = 0;
    uint64_t Reports = 0;
};

Figures Run(SimNode& node, int seconds, int rate)
{
    node.SetReportRate(rate);
    node.StartReports(0);
    uint32_t sink = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t ms = 1; ms <= int64_t(seconds) * 1000; ++ms) {
        if (ms % 400 == 0)
            node.SetSetPoint((ms / 400) % 2 ? 800 : -800, ms);
        for (int16_t p : node.Tick(ms))
            sink += node.Rs485Report(p)[4];
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (sink == 1)
        std::puts(""); // keeps the frames from being optimised away
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), node.ReportsSent()};
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 20;
    int rate = 100000;
    const QStringList a = app.arguments();
    for (qsizetype i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == "--seconds")
            seconds = std::max(1, a[++i].toInt());
        else if (a[i] == "--rate")
            rate = std::clamp(a[++i].toInt(), 1, 100000);
    }
    std::printf("%d s of node time at %d reports/s, set-point changed every 400 ms\n", seconds, rate);
    std::printf("  %-28s %10s %10s %12s %14s\n", "model", "CPU ms", "reports", "ns/report", "x real time");
    struct Model {
        const char* Name;
        void (*Set)(SimNode&);
    };
    const Model models[] = {
        {"ideal, 1 tenth/ms", [](SimNode& n) { n.SetRate(1.0); }},
        {"second order (good unit)", [](SimNode& n) { n.SetModel(SimMotion::Model::Unit()); }},
        {"second order, overshooting", [](SimNode& n) { n.SetUnitFault(SimMotion::Fault::Overshoot); }},
    };
    for (const Model& m : models) {
        SimNode node;
        m.Set(node);
        const Figures f = Run(node, seconds, rate);
        std::printf("  %-28s %10.1f %10llu %12.1f %14.1f\n", m.Name, f.CpuMs,
                    static_cast<unsigned long long>(f.Reports), f.CpuMs * 1e6 / double(f.Reports),
                    seconds * 1000.0 / f.CpuMs);
    }
    return 0;
}

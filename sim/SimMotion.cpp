#include "sim/SimMotion.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// Integration step, ms: under a two-hundredth of the shortest period allowed (wn 100 rad/s:
// 63 ms), so the figures stay within a fraction of a percent of the continuous system's.
constexpr double StepMs = 0.25;
// A gap longer than this (nobody asked for the time) ends with the lever settled.
constexpr int64_t MaxIntegrateMs = 10 * 60 * 1000;
// Extra current: hundredths of an ampere per tenth-per-ms of speed, and when stalled.
constexpr double CurrentPerSpeed = 150;
constexpr double StallCurrent = 250;
// Degrees per hundredth of extra current at equilibrium, and the thermal time constant.
constexpr double HeatPerCurrent = 0.1;
constexpr double ThermalMs = 60000;
constexpr double MaxWn = 100;
// The end of the span the curve's bow is measured over, tenths.
constexpr double SpanEnd = 1000;

// splitmix64: a well-spread value for every (seed, ms).
uint64_t Mix(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

SimMotion::Model SimMotion::Model::Unit()
{
    Model m;
    m.Wn = 6;
    m.Zeta = 0.9;
    m.Slew = 1;
    m.DeadBand = 2;
    m.Noise = 1;
    return m;
}

bool SimMotion::Model::Parse(const QString& text, Model* out, QString* why)
{
    Model m = Unit();
    const QString all = text.trimmed();
    if (!all.isEmpty() && all != QLatin1String("unit")) {
        for (const QString& part : all.split(u',')) {
            const qsizetype eq = part.indexOf(u'=');
            const QString key = part.left(eq).trimmed();
            bool ok = eq > 0;
            const double v = ok ? part.mid(eq + 1).trimmed().toDouble(&ok) : 0;
            if (!ok || !std::isfinite(v)) {
                *why = QStringLiteral("'%1' is not KEY=NUMBER").arg(part.trimmed());
                return false;
            }
            struct Key {
                const char* Name;
                double Model::*Field; // null for the seed
                double Lo, Hi;
                bool LoOpen;
                const char* Unit;
            };
            static const Key keys[] = {
                {"wn", &Model::Wn, 0, MaxWn, true, " rad/s"},
                // Below 0.05 a long oscillation outlasts any test.
                {"zeta", &Model::Zeta, 0.05, 5, false, ""},
                {"slew", &Model::Slew, 0, 100, false, " tenths per ms (0: no limit)"},
                {"deadband", &Model::DeadBand, 0, 100, false, " tenths"},
                {"noise", &Model::Noise, 0, 100, false, " tenths"},
                {"hysteresis", &Model::Hysteresis, 0, 100, false, " tenths"},
                {"linearity", &Model::Linearity, -100, 100, false, " tenths"},
                {"seed", nullptr, 0, 4294967295.0, false, ""},
            };
            const Key* k = std::find_if(std::begin(keys), std::end(keys),
                                        [&](const Key& c) { return key == QLatin1String(c.Name); });
            if (k == std::end(keys)) {
                *why = QStringLiteral("unknown key '%1' (wn, zeta, slew, deadband, noise, hysteresis, linearity, seed)")
                           .arg(key);
                return false;
            }
            if (!((k->LoOpen ? v > k->Lo : v >= k->Lo) && v <= k->Hi)) {
                *why = (k->LoOpen ? QStringLiteral("%1 takes more than %2, up to %3%4")
                                  : QStringLiteral("%1 takes %2 to %3%4"))
                           .arg(key).arg(k->Lo).arg(k->Hi, 0, 'g', 10).arg(QLatin1String(k->Unit));
                return false;
            }
            if (k->Field) {
                m.*(k->Field) = v;
            } else if (v == std::floor(v)) {
                m.Seed = uint64_t(v);
            } else {
                *why = QStringLiteral("seed takes a whole number");
                return false;
            }
        }
    }
    *out = m;
    return true;
}

bool SimMotion::ParseFault(const QString& text, Fault* out)
{
    static const std::pair<const char*, Fault> names[] = {
        {"none", Fault::None},         {"stuck", Fault::Stuck},     {"slow", Fault::Slow},
        {"overshoot", Fault::Overshoot}, {"version", Fault::Version}, {"current", Fault::Current},
        {"hysteresis", Fault::Hysteresis}, {"nonlinear", Fault::Nonlinear},
    };
    for (const auto& [name, fault] : names) {
        if (text.trimmed() == QLatin1String(name)) {
            *out = fault;
            return true;
        }
    }
    return false;
}

SimMotion::Model SimMotion::ModelWith(Fault fault, Model good)
{
    if (good.Wn <= 0)
        good = Model::Unit();
    if (fault == Fault::Slow) {
        // A worn gear or a weak drive: a fifth of the bandwidth and of the speed.
        good.Wn /= 5;
        good.Slew /= 5;
    } else if (fault == Fault::Overshoot) {
        // Lost damping: about 45 % overshoot unlimited.
        good.Zeta = 0.25;
    } else if (fault == Fault::Hysteresis) {
        // Friction in the linkage: the downward curve 3 % above the upward one.
        good.Hysteresis = 30;
    } else if (fault == Fault::Nonlinear) {
        // A bent cam: 3 % off the straight line at mid-range.
        good.Linearity = 30;
    }
    return good;
}

void SimMotion::SetModel(const Model& m)
{
    M = m;
    V = 0;
    Lag = 0;
}

void SimMotion::SetRate(double tenthsPerMs)
{
    M = Model();
    Lag = 0;
    M.Slew = tenthsPerMs < 0 ? 0 : tenthsPerMs;
    V = 0;
}

void SimMotion::Place(double x)
{
    X = x;
    V = 0;
}

void SimMotion::Settle()
{
    if (!Stuck)
        X = T;
    V = 0;
}

double SimMotion::ExtraCurrent() const
{
    if (M.Wn <= 0)
        return 0;
    if (Stuck)
        return std::abs(T - X) > M.DeadBand ? StallCurrent : 0;
    return CurrentPerSpeed * std::abs(V);
}

double SimMotion::Aim(double u)
{
    // The offset moves over at half the set-point's travel, so a reversal, however small,
    // still moves the lever its way; the curves stand Hysteresis apart once the set-point
    // has gone twice that far back.
    const double half = M.Hysteresis / 2;
    Lag = std::clamp(Lag - (u - U) / 2, -half, half);
    const double r = std::clamp(u / SpanEnd, -1.0, 1.0);
    return u + M.Linearity * (1 - r * r) + Lag;
}

void SimMotion::Advance(int64_t nowMs, double u)
{
    const int64_t dt = nowMs - LastMs;
    if (dt <= 0)
        return;
    LastMs = nowMs;
    T = Aim(u);
    U = u;
    u = T;
    if (M.Wn <= 0) {
        if (Stuck)
            return;
        const double step = M.Slew * static_cast<double>(dt);
        if (M.Slew <= 0 || std::abs(u - X) <= step)
            X = u;
        else
            X += u > X ? step : -step;
        return;
    }

    const double w = M.Wn / 1000.0; // per ms
    const double ww = w * w;
    const double damp = 2 * M.Zeta * w;
    double left = static_cast<double>(std::min(dt, MaxIntegrateMs));
    while (left > 0) {
        const double e = u - X;
        const bool still = std::abs(V) < 1e-6 && (std::abs(e) <= M.DeadBand || std::abs(e) < 1e-6);
        if (Stuck || still) {
            V = 0;
            if (std::abs(e) < 1e-6)
                X = u;
            // Nothing moves any more: the heat decays (or, stalled, heads for its level) at once.
            const double target = HeatPerCurrent * ExtraCurrent();
            Heat = target + (Heat - target) * std::exp(-left / ThermalMs);
            break;
        }
        const double h = std::min(StepMs, left);
        const double a = (std::abs(e) > M.DeadBand ? ww * e : 0) - damp * V;
        V += a * h;
        if (M.Slew > 0)
            V = std::clamp(V, -M.Slew, M.Slew);
        X += V * h;
        Heat += (HeatPerCurrent * ExtraCurrent() - Heat) * h / ThermalMs;
        left -= h;
    }
    if (dt > MaxIntegrateMs)
        Settle();
}

int16_t SimMotion::Reported(int64_t nowMs, int lo, int hi) const
{
    double x = X;
    if (M.Noise > 0) {
        const uint64_t r = Mix(M.Seed * 0x100000001B3ull ^ uint64_t(nowMs));
        x += M.Noise * (double(r >> 11) * 0x1.0p-53 * 2 - 1);
    }
    return static_cast<int16_t>(std::clamp<long>(std::lround(x), lo, hi));
}

uint16_t SimMotion::CurrentOf(uint16_t rest) const
{
    return static_cast<uint16_t>(std::min(65535L, rest + std::lround(ExtraCurrent())));
}

int8_t SimMotion::TemperatureOf(int8_t ambient) const
{
    return static_cast<int8_t>(std::clamp<long>(ambient + std::lround(Heat), -128, 127));
}

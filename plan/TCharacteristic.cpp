#include "plan/TCharacteristic.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
using Point = TCharacteristic::Point;

// Set-points computed as from + i * step differ in their last bits; they are one point when
// they agree to a millionth of a percent.
long long KeyOf(double setPointPct)
{
    return std::llround(setPointPct * 1e6);
}

struct Direction {
    double Sum = 0;
    int Count = 0;
    double Lo = 0, Hi = 0;
    void Add(double x)
    {
        Lo = Count == 0 ? x : std::min(Lo, x);
        Hi = Count == 0 ? x : std::max(Hi, x);
        Sum += x;
        ++Count;
    }
    double Mean() const { return Sum / Count; }
};

struct SetPoint {
    double Pct = 0;
    Direction Up, Down;
    double Mean() const
    {
        if (Up.Count > 0 && Down.Count > 0)
            return (Up.Mean() + Down.Mean()) / 2;
        return Up.Count > 0 ? Up.Mean() : Down.Mean();
    }
};

// By set-point, lowest first.
std::map<long long, SetPoint> Grouped(const std::vector<Point>& points)
{
    std::map<long long, SetPoint> by;
    for (const Point& p : points) {
        SetPoint& s = by[KeyOf(p.SetPointPct)];
        s.Pct = p.SetPointPct;
        (p.Up ? s.Up : s.Down).Add(p.PositionPct);
    }
    return by;
}
} // namespace

std::optional<double> TCharacteristic::LinearityError(const std::vector<Point>& points)
{
    const auto by = Grouped(points);
    if (by.size() < 2)
        return std::nullopt;
    const SetPoint& lo = by.begin()->second;
    const SetPoint& hi = by.rbegin()->second;
    const double slope = (hi.Mean() - lo.Mean()) / (hi.Pct - lo.Pct);
    double worst = 0;
    for (const auto& [key, s] : by)
        worst = std::max(worst, std::abs(s.Mean() - (lo.Mean() + slope * (s.Pct - lo.Pct))));
    return worst;
}

std::optional<double> TCharacteristic::Hysteresis(const std::vector<Point>& points)
{
    std::optional<double> worst;
    for (const auto& [key, s] : Grouped(points)) {
        if (s.Up.Count > 0 && s.Down.Count > 0)
            worst = std::max(worst.value_or(0), std::abs(s.Down.Mean() - s.Up.Mean()));
    }
    return worst;
}

std::optional<double> TCharacteristic::Repeatability(const std::vector<Point>& points)
{
    std::optional<double> worst;
    for (const auto& [key, s] : Grouped(points)) {
        for (const Direction* d : {&s.Up, &s.Down}) {
            if (d->Count > 1)
                worst = std::max(worst.value_or(0), d->Hi - d->Lo);
        }
    }
    return worst;
}

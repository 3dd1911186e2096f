#include "node/TPlotBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using Series = TPlotBuffer::Series;
using Shape = TPlotBuffer::Shape;

namespace {

// Every retained sample of a series, undecimated, in chart units.
QList<QPointF> All(const TPlotBuffer& b, Series s)
{
    return b.View(s, b.FirstMs(), b.LastMs(), int(b.Count(s)) + 1);
}

} // namespace

TEST(PlotBuffer, KeepsTheNewestSamplesInOrderWithinCountAndAge)
{
    struct Case {
        const char* name;
        qsizetype capacity;
        qint64 maxAgeMs;
        int appended; // one sample per ms, value = index
        int expectFirst;
    };
    const Case cases[] = {
        {"count cap below the first growth step", 5, 1000000, 8, 3},
        {"count cap after growth and many wraps", 3000, 1000000, 10000, 7000},
        {"age limit before the count cap", 100000, 1500, 5000, 5000 - 1 - 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPlotBuffer b(c.capacity, c.maxAgeMs);
        for (int i = 0; i < c.appended; ++i)
            b.Append(Series::Position, i, i);
        const auto pts = All(b, Series::Position);
        ASSERT_EQ(pts.size(), c.appended - c.expectFirst);
        for (qsizetype k = 0; k < pts.size(); ++k) {
            ASSERT_DOUBLE_EQ(pts[k].x(), (c.expectFirst + k) / 1000.0) << k;
            ASSERT_DOUBLE_EQ(pts[k].y(), (c.expectFirst + k) / 10.0) << k;
        }
        EXPECT_EQ(b.Count(Series::Setpoint), 0);
    }
}

TEST(PlotBuffer, TimeGoingBackwardsIsHeldAtTheLastTime)
{
    TPlotBuffer b;
    b.Append(Series::Position, 500, 1);
    b.Append(Series::Position, 200, 2);
    b.Append(Series::Position, 600, 3);
    const auto pts = All(b, Series::Position);
    ASSERT_EQ(pts.size(), 3);
    EXPECT_EQ(pts[0], QPointF(0.5, 0.1));
    EXPECT_EQ(pts[1], QPointF(0.5, 0.2));
    EXPECT_EQ(pts[2], QPointF(0.6, 0.3));
}

TEST(PlotBuffer, DecimatedViewIsBoundedAndKeepsSpikes)
{
    TPlotBuffer b;
    // 60 s at 1 kHz of a slow ramp with two one-sample spikes.
    for (int t = 0; t < 60000; ++t) {
        int v = (t / 10) % 200 - 100;
        if (t == 12345)
            v = 1000;
        if (t == 45678)
            v = -1000;
        b.Append(Series::Position, t, v);
    }
    const int buckets = 400;
    const auto pts = b.View(Series::Position, 0, 59999, buckets);
    EXPECT_LE(pts.size(), 2 * buckets);
    EXPECT_GE(pts.size(), buckets); // every bucket has samples
    bool high = false, low = false;
    for (qsizetype k = 0; k < pts.size(); ++k) {
        if (k > 0) {
            ASSERT_LE(pts[k - 1].x(), pts[k].x()) << "time order at " << k;
        }
        high |= pts[k] == QPointF(12.345, 100.0);
        low |= pts[k] == QPointF(45.678, -100.0);
    }
    EXPECT_TRUE(high);
    EXPECT_TRUE(low);

    // A window takes only its own samples, decimated or not.
    for (int bk : {10, 100000}) {
        const auto part = b.View(Series::Position, 20000, 29999, bk);
        ASSERT_FALSE(part.isEmpty());
        EXPECT_GE(part.front().x(), 20.0);
        EXPECT_LE(part.back().x(), 29.999);
        EXPECT_LE(part.size(), std::min(2 * bk, 10000));
    }
}

// Whatever the signal, each of the view's slices gives its lowest and highest sample with their
// own times: no peak between two pixel columns is lost, also across the ring's wrap.
TEST(PlotBuffer, DecimationKeepsEveryPeakOfEverySlice)
{
    TPlotBuffer b(50000, 1000000);
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    qint64 t = 0;
    for (int i = 0; i < 80000; ++i) { // wraps: the ring holds the last 50,000
        t += next() % 3;              // several samples in one ms, and gaps
        int v = int(next() % 201) - 100;
        if (next() % 97 == 0)
            v = int(next() % 2001) - 1000; // one-sample peaks, up and down
        b.Append(Series::Position, t, v);
    }
    const QList<QPointF> all = All(b, Series::Position);
    ASSERT_EQ(all.size(), 50000);
    for (const int buckets : {1, 7, 333, 1000, 1920}) {
        for (const auto& [from, to] : {std::pair(b.FirstMs(), b.LastMs()),
                                       std::pair(b.FirstMs() + 1234, b.LastMs() - 4321)}) {
            SCOPED_TRACE(testing::Message() << buckets << " slices of " << from << ".." << to);
            const QList<QPointF> view = b.View(Series::Position, from, to, buckets);
            EXPECT_LE(view.size(), 2 * buckets);
            // Each slice's lowest and highest sample, from the samples themselves.
            const qint64 span = to - from + 1;
            std::map<qint64, std::pair<QPointF, QPointF>> slices;
            for (const QPointF& p : all) {
                const qint64 ms = qRound64(p.x() * 1000);
                if (ms < from || ms > to)
                    continue;
                const qint64 slice = (ms - from) * buckets / span;
                auto [it, fresh] = slices.try_emplace(slice, p, p);
                if (!fresh && p.y() < it->second.first.y())
                    it->second.first = p;
                if (!fresh && p.y() > it->second.second.y())
                    it->second.second = p;
            }
            for (const auto& [slice, lowHigh] : slices) {
                for (const QPointF& peak : {lowHigh.first, lowHigh.second}) {
                    const bool shown = std::any_of(view.begin(), view.end(), [&](QPointF p) {
                        return p.y() == peak.y() && qRound64(p.x() * 1000) == qRound64(peak.x() * 1000);
                    });
                    ASSERT_TRUE(shown) << "slice " << slice << " value " << peak.y();
                }
            }
            for (qsizetype k = 1; k < view.size(); ++k)
                ASSERT_LE(view[k - 1].x(), view[k].x()) << k;
        }
    }
}

TEST(PlotBuffer, StepShapeHoldsEachSetpointUntilTheNext)
{
    TPlotBuffer b;
    b.Append(Series::Setpoint, 1000, 500);
    b.Append(Series::Setpoint, 3000, -250);
    b.Append(Series::Setpoint, 4000, -250);

    // Starts with the value in force at the window's start and holds the last one to its end.
    const QList<QPointF> expect{{2.0, 50.0}, {3.0, 50.0}, {3.0, -25.0}, {4.0, -25.0}, {6.0, -25.0}};
    EXPECT_EQ(b.View(Series::Setpoint, 2000, 6000, 100, Shape::Step), expect);

    // The line shape is the bare samples.
    const QList<QPointF> bare{{3.0, -25.0}, {4.0, -25.0}};
    EXPECT_EQ(b.View(Series::Setpoint, 2000, 6000, 100), bare);

    // Before any set-point there is nothing to draw.
    EXPECT_TRUE(b.View(Series::Setpoint, 0, 900, 100, Shape::Step).isEmpty());
}

TEST(PlotBuffer, SpanAndClear)
{
    TPlotBuffer b(1000, 10000);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.FirstMs(), 0);
    EXPECT_EQ(b.LastMs(), 0);

    b.Append(Series::Setpoint, 100, 10); // sent once, long before the reports
    for (int t = 20000; t <= 30000; t += 10)
        b.Append(Series::Position, t, 0);
    EXPECT_EQ(b.LastMs(), 30000);
    EXPECT_EQ(b.FirstMs(), 20000); // the old set-point does not stretch the span beyond the age
    // ...but still gives the value in force.
    EXPECT_EQ(b.View(Series::Setpoint, 25000, 30000, 10, Shape::Step).front(), QPointF(25.0, 1.0));

    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(b.View(Series::Position, 0, 100000, 10).isEmpty());
    b.Append(Series::Position, 5, 7); // usable again after a clear
    EXPECT_EQ(All(b, Series::Position), QList<QPointF>{QPointF(0.005, 0.7)});
}

// The exported points: one line per moment, the set-point held, positions only where taken.
TEST(PlotBuffer, CsvHoldsTheSetpointAndValueAtLooksBack)
{
    TPlotBuffer b;
    EXPECT_EQ(b.Csv(), QByteArray("time_s,setpoint_pct,position_pct\n"));
    b.Append(TPlotBuffer::Series::Position, 0, -5);
    b.Append(TPlotBuffer::Series::Setpoint, 500, 600);
    b.Append(TPlotBuffer::Series::Position, 500, 12);
    b.Append(TPlotBuffer::Series::Position, 1250, 599);
    b.Append(TPlotBuffer::Series::Setpoint, 2000, -1000);
    EXPECT_EQ(b.Csv(), QByteArray("time_s,setpoint_pct,position_pct\n"
                                  "0.000,,-0.5\n"
                                  "0.500,60.0,1.2\n"
                                  "1.250,60.0,59.9\n"
                                  "2.000,-100.0,\n"));
    const struct {
        TPlotBuffer::Series S;
        qint64 Ms;
        std::optional<int> Value;
    } cases[] = {
        {TPlotBuffer::Series::Setpoint, 499, std::nullopt},
        {TPlotBuffer::Series::Setpoint, 500, 600},
        {TPlotBuffer::Series::Setpoint, 1999, 600},
        {TPlotBuffer::Series::Setpoint, 99999, -1000},
        {TPlotBuffer::Series::Position, 1249, 12},
        {TPlotBuffer::Series::Position, -1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.ValueAt(c.S, c.Ms), c.Value) << c.Ms;
}

// Times and tenths are written from the integers, as printing their quotients would write them.
TEST(PlotBuffer, CsvWritesIntegersAsTheirDecimals)
{
    const qint64 times[] = {-1234, -1000, -1, 0, 1, 9, 10, 999, 1000, 1001, 599999, 31557600000000};
    const int tenths[] = {0, 1, -1, 9, -9, 10, -10, 999, -1000, 2147483647, -2147483647 - 1};
    for (const qint64 ms : times) {
        for (const int v : tenths) {
            TPlotBuffer b;
            b.Append(Series::Position, ms, v);
            b.Append(Series::Setpoint, ms, ~v); // -v - 1, never past int
            const QByteArray expected = "time_s,setpoint_pct,position_pct\n"
                                        + QByteArray::number(ms / 1000.0, 'f', 3) + ','
                                        + QByteArray::number(~v / 10.0, 'f', 1) + ','
                                        + QByteArray::number(v / 10.0, 'f', 1) + '\n';
            ASSERT_EQ(b.Csv(), expected) << ms << " ms, " << v;
        }
    }
}

// A snapshot of a buffer that has wrapped holds the same samples, and is its own: what the
// original takes afterwards does not reach it.
TEST(PlotBuffer, SnapshotHoldsTheSamplesAndStaysApart)
{
    TPlotBuffer b(50, 1000000);
    for (int i = 0; i < 120; ++i) {
        b.Append(Series::Position, i, i);
        if (i % 7 == 0)
            b.Append(Series::Setpoint, i, -i);
    }
    const TPlotBuffer copy = b.Snapshot();
    const QByteArray csv = b.Csv();
    EXPECT_EQ(copy.Csv(), csv);
    EXPECT_EQ(All(copy, Series::Position), All(b, Series::Position));
    b.Append(Series::Position, 200, 1);
    EXPECT_EQ(copy.Csv(), csv);
    EXPECT_EQ(copy.LastMs(), 119);
}

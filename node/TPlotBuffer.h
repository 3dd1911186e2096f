#pragma once
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <optional>

// A bounded store of two time series, the node's reported position and the set-points sent to
// it, for the position plot. Appends are O(1) amortised; reading a window yields at most two
// points per bucket (the bucket's minimum and maximum in time order), so the cost of drawing
// depends on the plot's width, not on how many samples arrived. Each run of BlockSamples keeps
// its own minimum and maximum as it fills, so reading ten minutes costs a pass over the runs,
// not over the samples. Not thread-safe: use it from one thread (the GUI thread).
class TPlotBuffer {
public:
    enum class Series { Position, Setpoint };
    // How a series is drawn: straight segments, or steps that hold each value until the next.
    enum class Shape { Line, Step };

    // 10 minutes of reports every millisecond; older samples are dropped by age as well.
    static constexpr qsizetype DefaultCapacity = 600000;
    static constexpr qint64 DefaultMaxAgeMs = 600000;

    explicit TPlotBuffer(qsizetype capacity = DefaultCapacity, qint64 maxAgeMs = DefaultMaxAgeMs);

    // Time in ms since the caller's start, value in tenths of a percent. A time earlier than the
    // series' last one is taken as that last time, so each series stays ordered in time.
    void Append(Series s, qint64 ms, int tenths);
    void Clear();

    qsizetype Count(Series s) const;
    bool IsEmpty() const { return Count(Series::Position) == 0 && Count(Series::Setpoint) == 0; }
    // Oldest and newest retained time over both series; 0 when empty.
    qint64 FirstMs() const;
    qint64 LastMs() const;

    // The samples with fromMs <= t <= toMs in chart units (x in s, y in %). When there are more
    // than 2 * buckets of them, the span is cut into `buckets` equal slices and each slice gives
    // its minimum and maximum, in time order, so spikes stay visible. Step shape also gives the
    // value in force at fromMs, a corner point before each change and the last value held to
    // toMs, so a sparse set-point draws as a step line.
    QList<QPointF> View(Series s, qint64 fromMs, qint64 toMs, int buckets,
                        Shape shape = Shape::Line) const;

    // The value in force at ms: the last sample at or before it; nullopt before the first.
    std::optional<int> ValueAt(Series s, qint64 ms) const;
    // Every retained sample as CSV for other tools: the header `time_s,setpoint_pct,position_pct`,
    // then one line for each moment either series has a sample, in time order, with the
    // set-point in force and the position taken at that moment (empty when there is none).
    QByteArray Csv() const;
    // A copy of the retained samples, to be read on another thread while this one goes on.
    TPlotBuffer Snapshot() const;

private:
    struct Sample {
        qint64 ms;
        qint32 tenths;
    };
    static constexpr qsizetype BlockSamples = 64;
    // The lowest and highest value of a block's samples, the first of each in time order, by
    // their place in the block.
    struct Block {
        qint32 loV;
        qint32 hiV;
        qint32 lo;
        qint32 hi;
    };
    // A ring allocated at its full capacity on first use but left uninitialised, so memory is
    // only touched as samples arrive and no append ever copies the store.
    class Ring {
    public:
        void Push(Sample x, qsizetype capacity);
        void PopFront();
        void Clear();
        qsizetype Size() const { return count; }
        const Sample& At(qsizetype i) const { return buf[Physical(head + i)]; }
        const Sample& Front() const { return At(0); }
        const Sample& Back() const { return At(count - 1); }
        // Blocks are aligned in the store: samples i to i + BlockSamples - 1 for i a multiple
        // of BlockSamples, in time order as long as they lie in one run.
        const Block& BlockAt(qsizetype physical) const { return blocks[physical / BlockSamples]; }
        qsizetype PhysicalOf(const Sample* p) const { return p - buf.get(); }
        // Index of the first sample with ms >= t (Size() when none).
        qsizetype LowerBound(qint64 t) const;
        // Calls fn(const Sample*, n) for the samples [from, to) as at most two contiguous runs.
        template <class Fn>
        void ForRuns(qsizetype from, qsizetype to, Fn fn) const
        {
            if (from >= to)
                return;
            const qsizetype a = Physical(head + from);
            const qsizetype n = to - from;
            const qsizetype first = std::min(n, size - a);
            fn(buf.get() + a, first);
            if (first < n)
                fn(buf.get(), n - first);
        }

    private:
        qsizetype Physical(qsizetype i) const { return i < size ? i : i - size; }
        std::unique_ptr<Sample[]> buf;
        std::unique_ptr<Block[]> blocks;
        qsizetype size = 0;
        qsizetype head = 0;
        qsizetype count = 0;
    };

    const Ring& Of(Series s) const { return s == Series::Position ? pos : set; }
    Ring& Of(Series s) { return s == Series::Position ? pos : set; }

    qsizetype cap;
    qint64 maxAge;
    Ring pos;
    Ring set;
};

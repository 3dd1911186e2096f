#include "node/TPlotBuffer.h"

#include <algorithm>
#include <limits>

void TPlotBuffer::Ring::Push(Sample x, qsizetype capacity)
{
    if (!buf) {
        buf = std::make_unique_for_overwrite<Sample[]>(static_cast<size_t>(capacity));
        blocks = std::make_unique_for_overwrite<Block[]>(
            static_cast<size_t>((capacity + BlockSamples - 1) / BlockSamples));
        size = capacity;
    }
    const qsizetype at = count == size ? head : Physical(head + count);
    if (count == size) // full: the oldest sample makes room
        head = Physical(head + 1);
    else
        ++count;
    buf[at] = x;
    // A block starts afresh with its first sample: its others are written after it, in order.
    Block& b = blocks[at / BlockSamples];
    const auto place = static_cast<qint32>(at % BlockSamples);
    if (place == 0) {
        b = {x.tenths, x.tenths, 0, 0};
    } else if (x.tenths < b.loV) {
        b.loV = x.tenths;
        b.lo = place;
    } else if (x.tenths > b.hiV) {
        b.hiV = x.tenths;
        b.hi = place;
    }
}

void TPlotBuffer::Ring::PopFront()
{
    head = Physical(head + 1);
    --count;
}

void TPlotBuffer::Ring::Clear()
{
    buf.reset();
    blocks.reset();
    size = head = count = 0;
}

qsizetype TPlotBuffer::Ring::LowerBound(qint64 t) const
{
    qsizetype lo = 0, hi = count;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (At(mid).ms < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

TPlotBuffer::TPlotBuffer(qsizetype capacity, qint64 maxAgeMs)
    : cap(std::max<qsizetype>(1, capacity)), maxAge(std::max<qint64>(0, maxAgeMs))
{
}

void TPlotBuffer::Append(Series s, qint64 ms, int tenths)
{
    Ring& r = Of(s);
    if (r.Size() > 0)
        ms = std::max(ms, r.Back().ms);
    r.Push({ms, tenths}, cap);
    while (r.Front().ms < ms - maxAge)
        r.PopFront();
}

void TPlotBuffer::Clear()
{
    pos.Clear();
    set.Clear();
}

qsizetype TPlotBuffer::Count(Series s) const
{
    return Of(s).Size();
}

qint64 TPlotBuffer::LastMs() const
{
    qint64 t = 0;
    bool any = false;
    for (const Ring* r : {&pos, &set}) {
        if (r->Size() > 0) {
            t = any ? std::max(t, r->Back().ms) : r->Back().ms;
            any = true;
        }
    }
    return t;
}

qint64 TPlotBuffer::FirstMs() const
{
    qint64 t = 0;
    bool any = false;
    for (const Ring* r : {&pos, &set}) {
        if (r->Size() > 0) {
            t = any ? std::min(t, r->Front().ms) : r->Front().ms;
            any = true;
        }
    }
    // A lone old set-point outlives the age limit of the reports; do not stretch the span for it.
    return any ? std::max(t, LastMs() - maxAge) : 0;
}

QList<QPointF> TPlotBuffer::View(Series s, qint64 fromMs, qint64 toMs, int buckets, Shape shape) const
{
    QList<QPointF> out;
    const Ring& r = Of(s);
    if (r.Size() == 0 || toMs < fromMs)
        return out;
    buckets = std::max(1, buckets);
    const qsizetype first = r.LowerBound(fromMs);
    const qsizetype last = r.LowerBound(toMs + 1); // one past the last sample in the span
    const bool step = shape == Shape::Step;

    auto point = [](qint64 ms, qint32 tenths) { return QPointF(ms / 1000.0, tenths / 10.0); };
    auto add = [&](qint64 ms, qint32 tenths) {
        if (step && !out.isEmpty() && out.back().y() != tenths / 10.0)
            out.append(QPointF(ms / 1000.0, out.back().y())); // hold the old value up to the change
        out.append(point(ms, tenths));
    };

    if (step && first > 0)
        add(fromMs, r.At(first - 1).tenths); // the value in force when the span starts

    const qsizetype n = last - first;
    out.reserve(std::min<qsizetype>(n, 2 * qsizetype(buckets)) * (step ? 2 : 1) + 2);
    if (n <= 2 * qsizetype(buckets)) {
        r.ForRuns(first, last, [&](const Sample* p, qsizetype count) {
            for (qsizetype i = 0; i < count; ++i)
                add(p[i].ms, p[i].tenths);
        });
    } else {
        // One pass over the span: keep each bucket's minimum and maximum in time order. Buckets
        // are equal slices of time; a sample at offset d lies in bucket d * buckets / span.
        const qint64 span = toMs - fromMs + 1;
        auto edgeAfter = [&](qint64 b) { return ((b + 1) * span + buckets - 1) / buckets; };
        qint64 nextEdge = -1; // offset at which the current bucket ends
        qsizetype k = first, lo = -1, hi = -1;
        qint32 loV = 0, hiV = 0;
        auto flush = [&] {
            if (lo < 0)
                return;
            const Sample& a = r.At(std::min(lo, hi));
            add(a.ms, a.tenths);
            if (lo != hi) {
                const Sample& b = r.At(std::max(lo, hi));
                add(b.ms, b.tenths);
            }
        };
        r.ForRuns(first, last, [&](const Sample* p, qsizetype count) {
            const qsizetype physical = r.PhysicalOf(p);
            for (qsizetype i = 0; i < count; ++i, ++k) {
                // A whole block inside the open bucket counts by its lowest and highest.
                if (lo >= 0 && (physical + i) % BlockSamples == 0 && count - i >= BlockSamples
                    && p[i + BlockSamples - 1].ms - fromMs < nextEdge) {
                    const Block& b = r.BlockAt(physical + i);
                    if (b.loV < loV) {
                        lo = k + b.lo;
                        loV = b.loV;
                    }
                    if (b.hiV > hiV) {
                        hi = k + b.hi;
                        hiV = b.hiV;
                    }
                    i += BlockSamples - 1;
                    k += BlockSamples - 1;
                    continue;
                }
                const qint64 d = p[i].ms - fromMs;
                const qint32 v = p[i].tenths;
                if (d >= nextEdge) {
                    flush();
                    nextEdge = edgeAfter(d * buckets / span);
                    lo = hi = k;
                    loV = hiV = v;
                } else if (v < loV) {
                    lo = k;
                    loV = v;
                } else if (v > hiV) {
                    hi = k;
                    hiV = v;
                }
            }
        });
        flush();
    }

    if (step && !out.isEmpty() && out.back().x() < toMs / 1000.0)
        out.append(QPointF(toMs / 1000.0, out.back().y())); // the last value holds until now
    return out;
}

std::optional<int> TPlotBuffer::ValueAt(Series s, qint64 ms) const
{
    const Ring& r = Of(s);
    // The first sample after ms, less one; the last of equal times is the one in force.
    const qsizetype after = r.LowerBound(ms + 1);
    if (after == 0)
        return std::nullopt;
    return r.At(after - 1).tenths;
}

namespace {

// The most one CSV line takes: the time and two values, each at most 20 digits, sign and point.
constexpr qsizetype CsvLineRoom = 3 * 22 + 3;

// v / 10^decimals with exactly that many decimals, as printing the quotient would give, written
// from the integer: times and tenths have no fractions to round.
char* PutFixed(char* out, qint64 v, int decimals)
{
    quint64 u = v < 0 ? 0 - quint64(v) : quint64(v);
    if (v < 0)
        *out++ = '-';
    char digits[24];
    int n = 0;
    for (int i = 0; i < decimals || u != 0 || n <= decimals; ++i) {
        if (i == decimals)
            digits[n++] = '.';
        digits[n++] = char('0' + u % 10);
        u /= 10;
    }
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

} // namespace

QByteArray TPlotBuffer::Csv() const
{
    QByteArray out("time_s,setpoint_pct,position_pct\n");
    out.reserve((pos.Size() + set.Size()) * 24 + out.size());
    auto line = [&out](qint64 ms, std::optional<qint32> setpoint, std::optional<qint32> position) {
        const qsizetype at = out.size();
        out.resize(at + CsvLineRoom);
        char* p = PutFixed(out.data() + at, ms, 3);
        *p++ = ',';
        if (setpoint)
            p = PutFixed(p, *setpoint, 1);
        *p++ = ',';
        if (position)
            p = PutFixed(p, *position, 1);
        *p++ = '\n';
        out.resize(p - out.constData());
    };
    qsizetype p = 0, q = 0;
    std::optional<qint32> setpoint;
    while (p < pos.Size() || q < set.Size()) {
        const qint64 t = std::min(p < pos.Size() ? pos.At(p).ms : std::numeric_limits<qint64>::max(),
                                  q < set.Size() ? set.At(q).ms : std::numeric_limits<qint64>::max());
        while (q < set.Size() && set.At(q).ms == t)
            setpoint = set.At(q++).tenths;
        // Several positions in one ms each get their line.
        bool any = false;
        while (p < pos.Size() && pos.At(p).ms == t) {
            line(t, setpoint, pos.At(p++).tenths);
            any = true;
        }
        if (!any)
            line(t, setpoint, std::nullopt);
    }
    return out;
}

TPlotBuffer TPlotBuffer::Snapshot() const
{
    TPlotBuffer copy(cap, maxAge);
    for (const Series s : {Series::Position, Series::Setpoint}) {
        Ring& to = copy.Of(s);
        Of(s).ForRuns(0, Of(s).Size(), [&](const Sample* run, qsizetype n) {
            for (qsizetype i = 0; i < n; ++i)
                to.Push(run[i], cap);
        });
    }
    return copy;
}

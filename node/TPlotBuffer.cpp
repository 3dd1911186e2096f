#include "node/TPlotBuffer.h"

#include <algorithm>

void TPlotBuffer::Ring::Push(Sample x, qsizetype capacity)
{
    const auto size = static_cast<qsizetype>(buf.size());
    if (count == size && size < capacity) {
        // Grow geometrically up to the cap, laying the ring out from index 0 again.
        const auto grownSize = std::min<qsizetype>(capacity, std::max<qsizetype>(1024, size * 2));
        std::vector<Sample> grown(static_cast<size_t>(grownSize));
        for (qsizetype i = 0; i < count; ++i)
            grown[i] = At(i);
        buf.swap(grown);
        head = 0;
    }
    const auto n = static_cast<qsizetype>(buf.size());
    if (count == n) { // full at the cap: the oldest sample makes room
        buf[head] = x;
        head = (head + 1) % n;
        return;
    }
    buf[(head + count) % n] = x;
    ++count;
}

void TPlotBuffer::Ring::PopFront()
{
    head = (head + 1) % static_cast<qsizetype>(buf.size());
    --count;
}

void TPlotBuffer::Ring::Clear()
{
    std::vector<Sample>().swap(buf);
    head = count = 0;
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
        for (qsizetype i = first; i < last; ++i)
            add(r.At(i).ms, r.At(i).tenths);
    } else {
        // One pass over the span: keep each bucket's minimum and maximum in time order.
        const double span = double(toMs - fromMs) + 1.0;
        qsizetype lo = first, hi = first;
        int bucket = -1;
        auto flush = [&] {
            if (bucket < 0)
                return;
            const Sample& a = r.At(std::min(lo, hi));
            const Sample& b = r.At(std::max(lo, hi));
            add(a.ms, a.tenths);
            if (lo != hi)
                add(b.ms, b.tenths);
        };
        for (qsizetype i = first; i < last; ++i) {
            const Sample& x = r.At(i);
            const int b = std::min(buckets - 1, int(double(x.ms - fromMs) * buckets / span));
            if (b != bucket) {
                flush();
                bucket = b;
                lo = hi = i;
            } else if (x.tenths < r.At(lo).tenths) {
                lo = i;
            } else if (x.tenths > r.At(hi).tenths) {
                hi = i;
            }
        }
        flush();
    }

    if (step && !out.isEmpty() && out.back().x() < toMs / 1000.0)
        out.append(QPointF(toMs / 1000.0, out.back().y())); // the last value holds until now
    return out;
}

#include "sim/SimBytePort.h"

#include "sim/ArmForNextDue.h"
#include "sim/SimNode.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

SimBytePort::SimBytePort(std::shared_ptr<SimNode> node, bool card, const SimFaults& faults,
                         TClock& clock)
    : Node(std::move(node)), Clock(clock), Peer(*Node, faults, card)
{
    Notify.setSingleShot(true);
    Notify.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Notify, &QTimer::timeout, [this] { TimerFired(); });
    Clock.AddWatcher(this);
}

SimBytePort::~SimBytePort()
{
    Clock.RemoveWatcher(this);
}

int64_t SimBytePort::NextDueUs()
{
    if (!Opened)
        return -1;
    const int64_t next = NextDueOf(*Node, Peer);
    return next < 0 ? -1 : next * 1000;
}

bool SimBytePort::Open(const QString& name, int32_t baud, QString* why)
{
    if (baud <= 0) {
        if (why)
            *why = QStringLiteral("invalid bit rate %1").arg(baud);
        return false;
    }
    Name = name;
    Rate = baud;
    Opened = true;
    Input.Clear();
    Reschedule();
    return true;
}

void SimBytePort::Close()
{
    Opened = false;
    Input.Clear();
    Notify.stop();
}

bool SimBytePort::Pump()
{
    if (!Opened)
        return false;
    // Taken one due time after the other, so each frame is stamped when the node sent it,
    // not when this thread came round to it.
    const int64_t now = NowMs();
    bool arrived = false;
    std::lock_guard lock(Node->Lock);
    for (int i = 0; i < MaxDueTimesPerPump; ++i) {
        const int64_t next = Peer.NextDueMs();
        const int64_t upTo = next >= 0 && next < now && i + 1 < MaxDueTimesPerPump ? next : now;
        const QByteArray due = Peer.TakeDue(upTo);
        // Due times are whole milliseconds: a reply due in the millisecond of its request
        // would otherwise seem to come before it.
        const ArrivalTime at = std::max(ArrivalTime{std::chrono::milliseconds(upTo)}, LastFed);
        Input.Push(due.constData(), due.size(), at);
        arrived = arrived || !due.isEmpty();
        if (upTo == now)
            break;
    }
    return arrived;
}

void SimBytePort::Reschedule()
{
    if (!Opened || Clock.Driven()) { // a driven clock calls Due instead
        Notify.stop();
        return;
    }
    ArmForNextDue(Notify, *Node, Peer);
}

void SimBytePort::TimerFired()
{
    const bool arrived = Pump();
    Reschedule();
    if (arrived && OnBytesArrived)
        OnBytesArrived();
}

int64_t SimBytePort::Write(const uint8_t* data, int64_t count)
{
    if (!Opened)
        return -1;
    // What was due before the request came before it.
    Pump();
    {
        std::lock_guard lock(Node->Lock);
        LastFed = Clock.Driven() ? ArrivalTime(std::chrono::microseconds(Clock.NowUs()))
                                 : std::chrono::steady_clock::now(); // to the nanosecond
        Peer.Feed(data, static_cast<int>(count), NowMs());
    }
    // The reader picks the reply up with its next read or wait; no notification needed.
    Pump();
    Reschedule();
    return count;
}

bool SimBytePort::Drain(int)
{
    return Opened;
}

void SimBytePort::PurgeRead()
{
    Pump();
    Input.Clear();
}

int64_t SimBytePort::BytesWaiting()
{
    Pump();
    return Input.Size();
}

int64_t SimBytePort::Read(uint8_t* out, int64_t max, ArrivalTime* at)
{
    if (!Opened)
        return -1;
    Pump();
    return Input.Take(out, max, at);
}

bool SimBytePort::WaitForBytes(int timeoutMs)
{
    if (!Opened)
        return false;
    const int64_t deadline = NowMs() + std::max(0, timeoutMs);
    for (;;) {
        if (Pump()) {
            Reschedule();
            if (OnBytesArrived)
                OnBytesArrived();
            return true;
        }
        const int64_t now = NowMs();
        if (now >= deadline)
            return false;
        int64_t next;
        {
            std::lock_guard lock(Node->Lock);
            next = Peer.NextDueMs();
        }
        // Nothing else feeds this stream, so sleeping until the next due time misses nothing.
        const int64_t until = next >= 0 ? std::min(std::max(next, now), deadline) : deadline;
        if (Clock.Driven() && next < 0) {
            // Nothing will come while the clock stands: the caller's own time-out ends the wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        }
        Clock.SleepUntilUs(until * 1000);
    }
}

#include "sim/SimBytePort.h"

#include "sim/ArmForNextDue.h"
#include "sim/SimNode.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

SimBytePort::SimBytePort(std::shared_ptr<SimNode> node, bool card, const SimFaults& faults)
    : Node(std::move(node)), Peer(*Node, faults, card)
{
    Notify.setSingleShot(true);
    Notify.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Notify, &QTimer::timeout, [this] { TimerFired(); });
}

SimBytePort::~SimBytePort() = default;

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
    Input.clear();
    Reschedule();
    return true;
}

void SimBytePort::Close()
{
    Opened = false;
    Input.clear();
    Notify.stop();
}

bool SimBytePort::Pump()
{
    if (!Opened)
        return false;
    std::lock_guard lock(Node->Lock);
    const QByteArray due = Peer.TakeDue(SimNode::NowMs());
    Input += due;
    return !due.isEmpty();
}

void SimBytePort::Reschedule()
{
    if (!Opened) {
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
    {
        std::lock_guard lock(Node->Lock);
        Peer.Feed(data, static_cast<int>(count), SimNode::NowMs());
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
    Input.clear();
}

int64_t SimBytePort::BytesWaiting()
{
    Pump();
    return Input.size();
}

int64_t SimBytePort::Read(uint8_t* out, int64_t max)
{
    if (!Opened)
        return -1;
    Pump();
    const int64_t n = std::min<int64_t>(max, Input.size());
    std::memcpy(out, Input.constData(), static_cast<size_t>(n));
    Input.remove(0, n);
    return n;
}

bool SimBytePort::WaitForBytes(int timeoutMs)
{
    if (!Opened)
        return false;
    const int64_t deadline = SimNode::NowMs() + std::max(0, timeoutMs);
    for (;;) {
        if (Pump()) {
            Reschedule();
            if (OnBytesArrived)
                OnBytesArrived();
            return true;
        }
        const int64_t now = SimNode::NowMs();
        if (now >= deadline)
            return false;
        int64_t next;
        {
            std::lock_guard lock(Node->Lock);
            next = Peer.NextDueMs();
        }
        // Nothing else feeds this stream, so sleeping until the next due time misses nothing.
        const int64_t until = next >= 0 ? std::min(std::max(next, now), deadline) : deadline;
        std::this_thread::sleep_for(std::chrono::milliseconds(until - now));
    }
}

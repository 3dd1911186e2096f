#include "sim/SimCanDevice.h"

#include "sim/SimNode.h"

#include <algorithm>
#include <chrono>
#include <cstring>

SimCanDevice::SimCanDevice(std::shared_ptr<SimNode> node, const SimFaults& faults,
                           const QString& name, TClock& clock)
    : Node(std::move(node)), Clock(clock), Peer(*Node, faults), DeviceName(name)
{
    Clock.AddWatcher(this);
}

SimCanDevice::~SimCanDevice()
{
    Clock.RemoveWatcher(this);
    Close();
}

int64_t SimCanDevice::NextDueUs()
{
    std::lock_guard lock(Node->Lock);
    const int64_t next = Started ? Peer.NextDueMs() : -1;
    return next < 0 ? -1 : next * 1000;
}

void SimCanDevice::TakeDue()
{
    const bool stamp = Clock.Driven();
    const ArrivalTime at{std::chrono::microseconds(Clock.NowUs())};
    for (CanMessage m : Peer.TakeDue(NowMs())) {
        if (stamp)
            m.At = at;
        Ready.push_back(m);
    }
}

void SimCanDevice::Due()
{
    std::unique_lock lock(Node->Lock);
    if (!Started)
        return;
    TakeDue();
    if (Ready.empty())
        return;
    Waiting = false;
    Wake.notify_all();
    // Bounded, so a receiving thread that has stopped cannot hold the clock.
    Idle.wait_for(lock, std::chrono::seconds(2), [&] { return (Waiting && Ready.empty()) || !Started; });
}

int SimCanDevice::Open()
{
    std::lock_guard lock(Node->Lock);
    Opened = true;
    Error.clear();
    return 1;
}

int SimCanDevice::Init(const CanDeviceInit& init)
{
    std::lock_guard lock(Node->Lock);
    if (!Opened) {
        Error = QStringLiteral("device not open");
        return 0;
    }
    BitRate = CanTimingToBaud(init.Timing0, init.Timing1);
    return 1;
}

int SimCanDevice::Start()
{
    std::lock_guard lock(Node->Lock);
    if (!Opened) {
        Error = QStringLiteral("device not open");
        return 0;
    }
    Started = true;
    return 1;
}

int SimCanDevice::Receive(CanDeviceFrame* frames, int capacity, int waitMs)
{
    std::unique_lock lock(Node->Lock);
    if (!Opened)
        return -1;
    const uint64_t generation = Generation;
    const bool driven = Clock.Driven();
    const auto realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    const int64_t deadline = NowMs() + std::max(0, waitMs);
    for (;;) {
        const int64_t now = NowMs();
        if (Started)
            TakeDue();
        if (!Ready.empty())
            break;
        if (driven) {
            // The clock stands until its mover moves it, and then wakes this wait (Due).
            Waiting = true;
            Idle.notify_all();
            if (Wake.wait_until(lock, realDeadline) == std::cv_status::timeout && Ready.empty())
                return 0;
        } else {
            if (now >= deadline)
                break;
            const int64_t next = Started ? Peer.NextDueMs() : -1;
            const int64_t until = next >= 0 ? std::min(std::max(next, now), deadline) : deadline;
            Wake.wait_for(lock, std::chrono::milliseconds(until - now));
        }
        if (Generation != generation || !Opened)
            return 0;
    }
    Waiting = false;
    LastAt = Ready.front().At;
    int n = 0;
    while (n < capacity && !Ready.empty()) {
        const CanMessage& m = Ready.front();
        CanDeviceFrame f{};
        f.Id = m.Id;
        f.ExternFlag = m.Extended;
        f.DataLen = m.Len;
        std::memcpy(f.Data, m.Data, sizeof f.Data);
        frames[n++] = f;
        Ready.pop_front();
    }
    return n;
}

int SimCanDevice::Transmit(const CanDeviceFrame* frames, int count)
{
    {
        std::lock_guard lock(Node->Lock);
        if (!Started) {
            Error = QStringLiteral("device not started");
            return 0;
        }
        const int64_t now = NowMs();
        for (int i = 0; i < count; ++i) {
            CanMessage m;
            m.Extended = frames[i].ExternFlag ? 1 : 0;
            m.Id = frames[i].Id;
            m.Len = std::min<uint8_t>(frames[i].DataLen, 8);
            std::memcpy(m.Data, frames[i].Data, m.Len);
            Peer.Receive(m, now);
        }
    }
    Wake.notify_all();
    return count;
}

int SimCanDevice::Clear()
{
    std::lock_guard lock(Node->Lock);
    Ready.clear();
    return 1;
}

int SimCanDevice::Close()
{
    {
        std::lock_guard lock(Node->Lock);
        Opened = false;
        Started = false;
        ++Generation;
        Ready.clear();
        Peer.Clear();
    }
    Wake.notify_all();
    Idle.notify_all();
    return 1;
}

QString SimCanDevice::LastError() const
{
    std::lock_guard lock(Node->Lock);
    return Error;
}

int32_t SimCanDevice::Baud() const
{
    std::lock_guard lock(Node->Lock);
    return BitRate;
}

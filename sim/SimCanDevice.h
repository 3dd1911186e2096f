#pragma once
#include "link/CanDevice.h"
#include "link/TClock.h"
#include "sim/SimCanPeer.h"
#include "sim/SimFaults.h"

#include <condition_variable>
#include <deque>
#include <memory>

class SimNode;

// A CAN device with the simulated node on its bus, no OS I/O. Thread-safe: Receive may wait in
// the receive thread while Transmit, Clear and Close come from another; a transmitted request
// wakes the waiting Receive, and reports arrive as time passes.
//
// On a driven clock, frames are stamped with the clock's time when they leave, and the thread
// that moves the clock past a frame's time waits until the receiving thread has taken it and
// is waiting again: whatever the clock's mover reads next has seen every frame up to then.
class SimCanDevice : public CanDevice, private TClock::Watcher {
public:
    SimCanDevice(std::shared_ptr<SimNode> node, const SimFaults& faults = {},
                 const QString& name = QStringLiteral("sim"), TClock& clock = TClock::Steady());
    ~SimCanDevice() override;

    int Open() override;
    int Init(const CanDeviceInit& init) override;
    int Start() override;
    // Frames stored (1 or more), 0 after the wait, -1 when the device is not open.
    int Receive(CanDeviceFrame* frames, int capacity, int waitMs) override;
    // Frames accepted, 0 when the device is not started.
    int Transmit(const CanDeviceFrame* frames, int count) override;
    int Clear() override;
    int Close() override;
    QString LastError() const override;
    QString Name() const override { return DeviceName; }
    // Driven clock: when the first frame of the last Receive left (on the receiving thread).
    ArrivalTime ReceivedAt() const override { return LastAt; }

    // The bit rate the timing bytes of Init selected, -1 when not in the table.
    int32_t Baud() const;

private:
    int64_t NowMs() const { return Clock.NowUs() / 1000; }
    int64_t NextDueUs() override;
    void Due() override;
    // Under the node's lock: frames due now into Ready, stamped when they left.
    void TakeDue();

    std::shared_ptr<SimNode> Node;
    TClock& Clock;
    SimCanPeer Peer;
    std::condition_variable Wake;
    std::condition_variable Idle; // driven clock: the receiving thread waits again
    bool Waiting = false;         // the receiving thread waits, Ready empty
    ArrivalTime LastAt{};
    std::deque<CanMessage> Ready;
    QString DeviceName;
    QString Error;
    bool Opened = false;
    bool Started = false;
    int32_t BitRate = -1;
    uint64_t Generation = 0; // bumped by Close, so a waiting Receive returns
};

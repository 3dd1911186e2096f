#pragma once
#include "link/CanDevice.h"
#include "sim/SimCanPeer.h"
#include "sim/SimFaults.h"

#include <condition_variable>
#include <deque>
#include <memory>

class SimNode;

// A CAN device with the simulated node on its bus, no OS I/O. Thread-safe: Receive may wait in
// the receive thread while Transmit, Clear and Close come from another; a transmitted request
// wakes the waiting Receive, and reports arrive as time passes.
class SimCanDevice : public CanDevice {
public:
    SimCanDevice(std::shared_ptr<SimNode> node, const SimFaults& faults = {},
                 const QString& name = QStringLiteral("sim"));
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

    // The bit rate the timing bytes of Init selected, -1 when not in the table.
    int32_t Baud() const;

private:
    std::shared_ptr<SimNode> Node;
    SimCanPeer Peer;
    std::condition_variable Wake;
    std::deque<CanMessage> Ready;
    QString DeviceName;
    QString Error;
    bool Opened = false;
    bool Started = false;
    int32_t BitRate = -1;
    uint64_t Generation = 0; // bumped by Close, so a waiting Receive returns
};

#pragma once
#include "link/CanDevice.h"

#include <QCoreApplication>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>

class QCanBusDevice;
class QObject;

// CanDevice over a QCanBus plugin (socketcan, virtualcan, peakcan, ...).
//
// QCanBusDevice needs an event loop, so every device lives on one long-lived I/O thread shared
// by all instances (a virtualcan hub started by a device lives on the thread that opened it,
// and must outlive that device). Received frames go into a queue guarded by a mutex;
// Receive sleeps on a condition variable. Transmit is a blocking hand-over to the I/O thread.
// Thread-safe: Receive may run on one thread while the others run on another.
class QtCanDevice : public CanDevice {
    Q_DECLARE_TR_FUNCTIONS(QtCanDevice)
public:
    // Empty names give the defaults "socketcan" and "can0".
    QtCanDevice(const QString& plugin, const QString& interfaceName);
    ~QtCanDevice() override;

    int Open() override;
    int Init(const CanDeviceInit& init) override;
    int Start() override;
    int Receive(CanDeviceFrame* frames, int capacity, int waitMs) override;
    int Transmit(const CanDeviceFrame* frames, int count) override;
    int Clear() override;
    int Close() override;
    QString LastError() const override;
    QString Name() const override { return Interface; }

    // Frames kept while nobody receives; beyond this the oldest are dropped.
    static constexpr size_t MaxQueued = 100000;
    static constexpr int ConnectTimeoutMs = 5000;

private:
    bool CreateBus(bool withBitRate); // on the I/O thread
    void DestroyBus();                // on the I/O thread
    void TakeFrames();                // on the I/O thread
    void SetError(const QString& text);

    QString Plugin;
    QString Interface;
    int32_t BitRate = -1;
    QCanBusDevice* Bus = nullptr; // touched on the I/O thread only
    bool Connected = false;       // on the I/O thread only

    mutable std::mutex M;
    std::condition_variable Cv;
    std::deque<CanDeviceFrame> Queue;
    bool Closed = false;
    bool Failed = false;
    bool FailureTold = false; // Receive has said Failed once: later waits are whole again
    QString Error;
};

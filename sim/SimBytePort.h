#pragma once
#include "link/ArrivalQueue.h"
#include "link/BytePort.h"
#include "link/TClock.h"
#include "sim/SimFaults.h"
#include "sim/SimStreamPeer.h"

#include <QByteArray>
#include <QTimer>
#include <memory>

class SimNode;

// A byte port with the simulated node behind it (plain RS485, or the adapter card), no OS I/O.
// A reply can be read as soon as Write returns (or after the fault delay); reports appear as
// time passes, stamped when they are taken from the node. Create, use and destroy it on one
// thread: OnBytesArrived is called there, from WaitForBytes or, while nobody waits, from a
// timer set for the next report (on a driven clock: when the clock passes its time).
class SimBytePort : public BytePort, private TClock::Watcher {
public:
    SimBytePort(std::shared_ptr<SimNode> node, bool card, const SimFaults& faults = {},
                TClock& clock = TClock::Steady());
    ~SimBytePort() override;

    bool Open(const QString& name, int32_t baud, QString* why) override;
    void Close() override;
    bool IsOpen() const override { return Opened; }
    int64_t Write(const uint8_t* data, int64_t count) override;
    bool Drain(int timeoutMs) override;
    void PurgeRead() override;
    void PurgeWrite() override {}
    int64_t BytesWaiting() override;
    int64_t Read(uint8_t* out, int64_t max, ArrivalTime* at = nullptr) override;
    bool WaitForBytes(int timeoutMs) override;

    QString PortName() const { return Name; }
    int32_t Baud() const { return Rate; }

private:
    // Moves bytes that are due into the input; true when some came.
    bool Pump();
    // Due times stamped one by one in a pump; what is due beyond them shares the last stamp.
    static constexpr int MaxDueTimesPerPump = 10000;
    void Reschedule();
    void TimerFired();
    int64_t NowMs() const { return Clock.NowUs() / 1000; }
    int64_t NextDueUs() override;
    void Due() override { TimerFired(); }

    std::shared_ptr<SimNode> Node;
    TClock& Clock;
    SimStreamPeer Peer;
    ArrivalQueue Input;
    QTimer Notify;
    // When the last request went in: nothing taken after it is stamped earlier.
    ArrivalTime LastFed{};
    bool Opened = false;
    QString Name;
    int32_t Rate = 0;
};

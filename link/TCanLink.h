#pragma once
#include "link/CanDevice.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

struct CommSettings;
class ExchangeSink;
class TSerialMod;
class TCanRxThread;

// The CAN link: the CAN device with its receive thread, and the CAN frame exchange on either
// path (the device, or channel 2 of the adapter card on the serial port; IsCard picks the path
// at every call). Lives on the GUI thread.
class TCanLink : public QObject {
    Q_OBJECT
public:
    // Makes the device backend from the settings; the default makes a QCanBus device from
    // CanPlugin/CanInterface.
    using DeviceFactory = std::function<std::unique_ptr<CanDevice>(const CommSettings&)>;

    TCanLink(const CommSettings& settings, TSerialMod& serial, QObject* parent = nullptr);
    ~TCanLink() override;

    void SetExchangeSink(ExchangeSink* sink) { Sink = sink; }
    void SetDeviceFactory(DeviceFactory factory);

    // Device and receive thread. OpenCanDevice refuses an index outside 0 to 13.
    bool OpenCanDevice(int baudIndex);
    void CloseCanDevice();
    void ClearCanDevice();
    bool IsDeviceOpen() const;
    QString DeviceName() const;
    TCanRxThread* CanRxThread() const { return RxThread.get(); }

    // Plain operations.
    bool ReceiveCanFrame(CanMessage& msg);
    // Refuses more than 8 data bytes (false, nothing logged).
    bool SendCanFrame(uint32_t id, const uint8_t* data, int len);
    bool SendCanToNodeId(uint8_t priority, uint8_t node, const uint8_t* data, int len);
    bool SendCanToNode(uint8_t priority, uint8_t node, const uint8_t* data, int len);
    // Data length; -1 on time-out; -2 when the frame is longer than max.
    int WaitCanFrame(uint8_t* node, uint8_t* data, int timeoutMs, int max);
    int WaitCanReply(uint8_t node, uint8_t* data, int timeoutMs, int max);
    // Like WaitCanReply, with the identifier and length of the frame taken (any length up
    // to max); used for the manual command's reply.
    int WaitCanReplyMsg(uint8_t node, CanMessage& msg, int timeoutMs);

    // Busy-guarded operations.
    bool GuardedSendCanFrame(uint32_t id, const uint8_t* data, int len);
    bool GuardedSendCanToNodeId(uint8_t priority, uint8_t node, const uint8_t* data, int len);
    bool GuardedSendCanToNode(uint8_t priority, uint8_t node, const uint8_t* data, int len);
    bool ReadCanReport(uint8_t* node, uint8_t data[4]);
    bool ReadCanReply(uint8_t node, uint8_t* data, int max, int timeoutMs = ReplyTimeoutMs);

    static constexpr int ReplyTimeoutMs = 200;
    static constexpr int MaxWaitTimeouts = 10;

    std::atomic<bool> CanRxPending{false};
    std::atomic<bool> CanBusy{false};

signals:
    // The device could not be opened or failed: the reason, for the status bar.
    void LinkError(const QString& reason);
    // Raised (queued to the GUI thread) when a frame arrives while no exchange is running.
    void FrameArrived();

private:
    // Copies a taken frame's data and logs it; its length, or -2 when longer than max.
    int TakeData(const CanMessage& msg, uint8_t* data, int max);
    // Sleeps until a frame may have arrived on the active path, at most ms.
    void SleepForFrame(int ms);
    // Takes frames until one from node (0: any) arrives; each frame restarts the time-out,
    // and the whole wait ends after MaxWaitTimeouts time-outs.
    bool WaitReplyFrame(uint8_t node, CanMessage& msg, int timeoutMs);

    const CommSettings& Settings;
    TSerialMod& Serial;
    ExchangeSink* Sink = nullptr;
    DeviceFactory Factory;
    std::unique_ptr<CanDevice> Device;
    std::unique_ptr<TCanRxThread> RxThread;
};

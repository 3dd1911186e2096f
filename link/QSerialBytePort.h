#pragma once
#include "link/ArrivalQueue.h"
#include "link/BytePort.h"

#include <QCoreApplication>
#include <QObject>
#include <QSerialPort>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>

// BytePort over a real serial device (or a pseudo-terminal): 8N1, no flow control, DTR and RTS
// asserted. Any of the eight serial rates, the non-standard ones set as custom rates.
//
// The port lives on a reader thread of its own, which takes every byte as it arrives, stamps
// it and hands it over through an ArrivalQueue: arrival times and failure detection do not
// depend on what the owner's thread is doing (a modal window, a long exchange). The owner's
// calls that touch the device run on the reader thread and wait for it.
class QSerialBytePort : public BytePort {
    Q_DECLARE_TR_FUNCTIONS(QSerialBytePort)
public:
    QSerialBytePort();
    ~QSerialBytePort() override;

    bool Open(const QString& name, int32_t baud, QString* why) override;
    void Close() override;
    bool IsOpen() const override;

    int64_t Write(const uint8_t* data, int64_t count) override;
    bool Drain(int timeoutMs) override;
    void PurgeRead() override;
    void PurgeWrite() override;
    int64_t BytesWaiting() override;
    int64_t Read(uint8_t* out, int64_t max, ArrivalTime* at = nullptr) override;
    bool WaitForBytes(int timeoutMs) override;
    void TakeFailure() override;

private:
    // Runs fn on the reader thread and returns when it is done.
    void OnReader(const std::function<void()>& fn);
    // Reader thread.
    void Received();
    void ErrorOccurred(QSerialPort::SerialPortError error);
    // After a read error: true when the device is still there and readable as a line.
    // On the reader thread: a line no longer there fails the port.
    void FailIfGone();
    bool LineStillThere() const;

    QThread Reader;
    QSerialPort* Port = nullptr; // lives on Reader and is touched only there
    QString OpenName;            // as given, so messages name the device the user chose
    ArrivalQueue Input;
    std::atomic<bool> Opened{false};
    std::atomic<int64_t> Unsent{0}; // bytes the last write left in Qt's buffer
    // A failure the owner has not heard of yet, and its reason.
    std::atomic<bool> FailurePending{false};
    std::mutex FailureLock;
    QString FailureReason;
    // Lives on the owner's thread: failures are queued to it.
    QObject Home;
};

#pragma once
#include <QString>
#include <cstdint>
#include <functional>

// The byte-port boundary under the serial channel: a real QSerialPort or the simulated node.
// All calls come from the thread that owns the port (the GUI thread in the tool).
class BytePort {
public:
    virtual ~BytePort() = default;

    // Opens the device at the rate, 8N1, no flow control. False with the reason in *why.
    virtual bool Open(const QString& name, int32_t baud, QString* why) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Bytes accepted by the output queue (-1 on error).
    virtual int64_t Write(const uint8_t* data, int64_t count) = 0;
    // Returns once everything written has left, or false after the time-out.
    virtual bool Drain(int timeoutMs) = 0;
    virtual void PurgeRead() = 0;
    virtual void PurgeWrite() = 0;
    // Received bytes not yet read, without taking them.
    virtual int64_t BytesWaiting() = 0;
    virtual int64_t Read(uint8_t* out, int64_t max) = 0;
    // Sleeps until new bytes arrive or the time-out passes; true when bytes arrived.
    // Costs no CPU while waiting.
    virtual bool WaitForBytes(int timeoutMs) = 0;

    // Set by the owner: called on the owner's thread when bytes arrive (also during a wait),
    // and when the port fails (for example a USB adapter pulled out).
    std::function<void()> OnBytesArrived;
    std::function<void(const QString&)> OnError;
};

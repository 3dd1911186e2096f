#pragma once
#include "link/RecordClock.h"

#include <QString>
#include <cstdint>
#include <functional>

// The byte-port boundary under the serial channel: a real QSerialPort or the simulated node.
// The calls come from the thread that made the port (the owner: the GUI thread in the tool).
class BytePort {
public:
    virtual ~BytePort() = default;

    // Opens the device at the rate, 8N1, no flow control. False with the reason in *why.
    virtual bool Open(const QString& name, int32_t baud, QString* why) = 0;
    virtual void Close() = 0;
    // False once closed, and from the moment the port failed.
    virtual bool IsOpen() const = 0;

    // Bytes accepted by the output queue (-1 on error).
    virtual int64_t Write(const uint8_t* data, int64_t count) = 0;
    // Returns once everything written has left, or false after the time-out.
    virtual bool Drain(int timeoutMs) = 0;
    // Drops every byte received so far.
    virtual void PurgeRead() = 0;
    virtual void PurgeWrite() = 0;
    // Received bytes not yet read, without taking them.
    virtual int64_t BytesWaiting() = 0;
    // Takes received bytes, at most max and all of one arrival; *at (when given) is when they
    // arrived, stamped as they came in, whatever the owner was doing then.
    virtual int64_t Read(uint8_t* out, int64_t max, ArrivalTime* at = nullptr) = 0;
    // Sleeps until new bytes arrive, the port fails or the time-out passes; true when bytes
    // wait. Costs no CPU while waiting.
    virtual bool WaitForBytes(int timeoutMs) = 0;
    // Calls OnError now if the port failed and the owner has not heard of it yet.
    virtual void TakeFailure() {}

    // Set by the owner before Open. OnBytesArrived may be called on any thread (the port's
    // reader) when bytes arrive: it must only touch what is safe across threads. OnError is
    // called on the owner's thread, once for each failure (for example a USB adapter pulled
    // out): from its event loop, or inside the owner's next call of TakeFailure.
    std::function<void()> OnBytesArrived;
    std::function<void(const QString&)> OnError;
};

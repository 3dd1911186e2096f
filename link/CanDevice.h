#pragma once
#include "link/RecordClock.h"

#include <QString>
#include <cstdint>

// The tool's record of one CAN frame.
struct CanMessage {
    uint8_t Extended = 0;   // non-zero: 29-bit identifier
    uint32_t Id = 0;
    uint8_t Len = 0;        // 0 to 8
    uint8_t Data[8] = {};
    ArrivalTime At{}; // when it was received (set by the receiving side)
};

// The 24-byte frame record the device fills on receive and takes on transmit.
struct CanDeviceFrame {
    uint32_t Id = 0;          // bytes 0-3
    uint8_t Unused[5] = {};   // bytes 4-8
    uint8_t Byte9 = 0;        // 0 when sending
    uint8_t Byte10 = 0;       // 0 when sending
    uint8_t ExternFlag = 0;   // byte 11: 1 for a 29-bit identifier; any non-zero on receive
    uint8_t DataLen = 0;      // byte 12
    uint8_t Data[8] = {};     // bytes 13-20
    uint8_t Reserved[3] = {}; // bytes 21-23
};
static_assert(sizeof(CanDeviceFrame) == 24);

// The 16-byte record passed once when the channel is initialised.
struct CanDeviceInit {
    uint32_t AccCode = 0;
    uint32_t AccMask = 0xFFFFFFFF; // every identifier passes
    uint32_t Reserved = 0;
    uint8_t Filter = 1;
    uint8_t Timing0 = 0; // BTR0 of the SJA1000
    uint8_t Timing1 = 0; // BTR1
    uint8_t Mode = 0;
};
static_assert(sizeof(CanDeviceInit) == 16);

struct CanTiming {
    uint8_t Btr0;
    uint8_t Btr1;
};
// Indexed by the CAN bit-rate position of the settings (0 to 13); SJA1000 at 16 MHz.
inline constexpr int CanTimingCount = 14;
extern const CanTiming CanTimingTable[CanTimingCount];
// The bit rate (bit/s) for a pair of timing bytes, or -1 when the pair is not in the table.
int32_t CanTimingToBaud(uint8_t btr0, uint8_t btr1);

// The CAN device boundary: the seven operations of a USB-CAN interface library.
// Results follow that library: 1 is success for Open/Init/Start/Transmit; Receive returns the
// number of frames stored (0 or less: none). Receive may be called from the receive thread while
// Transmit and Clear are called from the GUI thread; Close may be called from either and wakes
// a pending Receive.
class CanDevice {
public:
    virtual ~CanDevice() = default;
    virtual int Open() = 0;
    virtual int Init(const CanDeviceInit& init) = 0;
    virtual int Start() = 0;
    // Waits up to waitMs for at least one frame; stores at most capacity frames.
    virtual int Receive(CanDeviceFrame* frames, int capacity, int waitMs) = 0;
    virtual int Transmit(const CanDeviceFrame* frames, int count) = 0;
    virtual int Clear() = 0;
    virtual int Close() = 0;
    // Why the last failing operation failed, for the status bar.
    virtual QString LastError() const { return {}; }
    // A short name of the device for the status bar, e.g. "can0".
    virtual QString Name() const { return {}; }
    // When the frames of the last Receive left, for a device that knows it (a simulated one on
    // a clock a test drives); the epoch when the receiving side is to stamp them itself.
    virtual ArrivalTime ReceivedAt() const { return {}; }
};

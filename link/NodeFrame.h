#pragma once
#include "link/RecordClock.h"

#include <cstdint>

// The node's 10-byte RS485 frame: FE CA addr d0..d4 checksum 0A.
inline constexpr int NodeFrameSize = 10;

// Adds count unsigned bytes; users keep the low 8 bits.
int FrameChecksum(const uint8_t* data, int count);

// Writes the frame for the node and five command bytes into out; returns 10.
int BuildNodeFrame(uint8_t node, const uint8_t cmd[5], uint8_t out[NodeFrameSize]);

// True when byte 1 is 0xCA, d0 has bit 0x40 set and the checksum matches.
bool CheckNodeReply(const uint8_t frame[NodeFrameSize]);
// True when the ten bytes are a whole frame: FE CA, a matching checksum, 0A.
bool IsWholeNodeFrame(const uint8_t frame[NodeFrameSize]);

// Converts text by pairs of hex digits into at most max bytes, stopping at the first pair that
// is not two hex digits; returns the number of bytes written.
int HexPairsToBytes(const char* text, int textLen, uint8_t* out, int max);

// The receive accumulator of the node frame waits: 20 bytes that outlive a wait, each with
// the moment it arrived.
class NodeRxBuffer {
public:
    static constexpr int Capacity = 20;
    uint8_t* FreeSpace() { return Bytes + Count; }
    int FreeCount() const { return Capacity - Count; }
    // The n bytes written to FreeSpace() arrived at `at`.
    void Added(int n, ArrivalTime at = std::chrono::steady_clock::now());
    // Takes the first whole frame out; *at (when given) is when its last byte arrived. A
    // candidate that fails any check gives up only its start byte, so a frame behind it is
    // still found; bytes that cannot begin a frame are dropped and counted. What may still
    // grow into a frame is kept.
    bool Extract(uint8_t out[NodeFrameSize], ArrivalTime* at = nullptr);
    int Size() const { return Count; }
    void Clear() { Count = 0; }
    // Bytes dropped as unreadable since the buffer was made.
    uint64_t Dropped() const { return DroppedBytes; }

private:
    // True when the bytes from i to the end may still be the beginning of a frame.
    bool MayStartFrame(int i) const;
    void DropFront(int n);

    uint8_t Bytes[Capacity] = {};
    ArrivalTime At[Capacity] = {};
    int Count = 0;
    uint64_t DroppedBytes = 0;
};

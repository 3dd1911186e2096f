#pragma once
#include <cstdint>

// The node's 10-byte RS485 frame: FE CA addr d0..d4 checksum 0A.
inline constexpr int NodeFrameSize = 10;

// Adds count unsigned bytes; users keep the low 8 bits.
int FrameChecksum(const uint8_t* data, int count);

// Writes the frame for the node and five command bytes into out; returns 10.
int BuildNodeFrame(uint8_t node, const uint8_t cmd[5], uint8_t out[NodeFrameSize]);

// True when byte 1 is 0xCA, d0 has bit 0x40 set and the checksum matches.
bool CheckNodeReply(const uint8_t frame[NodeFrameSize]);

// Converts text by pairs of hex digits into at most max bytes, stopping at the first pair that
// is not two hex digits; returns the number of bytes written.
int HexPairsToBytes(const char* text, int textLen, uint8_t* out, int max);

// The receive accumulator of the node frame waits: 20 bytes that outlive a wait.
class NodeRxBuffer {
public:
    static constexpr int Capacity = 20;
    uint8_t* FreeSpace() { return Bytes + Count; }
    int FreeCount() const { return Capacity - Count; }
    void Added(int n) { Count += n; }
    // Takes the first span FE .. 0A of ten bytes out, dropping what stands in front of it.
    // Without such a span, keeps only the last 9 bytes (a frame may still be arriving).
    bool Extract(uint8_t out[NodeFrameSize]);
    int Size() const { return Count; }
    void Clear() { Count = 0; }

private:
    uint8_t Bytes[Capacity] = {};
    int Count = 0;
};

#include "link/NodeFrame.h"

#include "link/LinkLog.h"

#include <algorithm>
#include <cstring>

int FrameChecksum(const uint8_t* data, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    return sum;
}

int BuildNodeFrame(uint8_t node, const uint8_t cmd[5], uint8_t out[NodeFrameSize])
{
    out[0] = 0xFE;
    out[1] = 0xCA;
    out[2] = node;
    std::memcpy(out + 3, cmd, 5);
    out[8] = static_cast<uint8_t>(FrameChecksum(out + 1, 7));
    out[9] = 0x0A;
    return NodeFrameSize;
}

bool CheckNodeReply(const uint8_t frame[NodeFrameSize])
{
    return frame[1] == 0xCA && (frame[3] & 0x40) != 0
           && static_cast<uint8_t>(FrameChecksum(frame + 1, 7)) == frame[8];
}

bool IsWholeNodeFrame(const uint8_t frame[NodeFrameSize])
{
    return frame[0] == 0xFE && frame[1] == 0xCA && frame[9] == 0x0A
           && static_cast<uint8_t>(FrameChecksum(frame + 1, 7)) == frame[8];
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int HexPairsToBytes(const char* text, int textLen, uint8_t* out, int max)
{
    int n = 0;
    for (int i = 0; n < max && i + 1 < textLen; i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out[n++] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return n;
}

bool NodeRxBuffer::MayStartFrame(int i) const
{
    return Bytes[i] == 0xFE && (Count - i < 2 || Bytes[i + 1] == 0xCA);
}

void NodeRxBuffer::Added(int n, ArrivalTime at)
{
    for (int i = Count; i < Count + n; ++i)
        At[i] = at;
    Count += n;
}

void NodeRxBuffer::DropFront(int n)
{
    std::memmove(Bytes, Bytes + n, Count - n);
    std::move(At + n, At + Count, At);
    Count -= n;
}

bool NodeRxBuffer::Extract(uint8_t out[NodeFrameSize], ArrivalTime* at)
{
    int i = 0;
    while (i < Count) {
        if (!MayStartFrame(i)) {
            ++i;
            continue;
        }
        if (Count - i < NodeFrameSize)
            break; // the rest of a frame may still be on its way
        if (IsWholeNodeFrame(Bytes + i)) {
            std::memcpy(out, Bytes + i, NodeFrameSize);
            if (at)
                *at = At[i + NodeFrameSize - 1];
            if (i > 0)
                qCDebug(LinkSerial) << "skipped" << i << "unreadable bytes before a frame";
            DroppedBytes += i;
            DropFront(i + NodeFrameSize);
            return true;
        }
        ++i; // a false start: look again from the next byte
    }
    if (i > 0)
        qCDebug(LinkSerial) << "skipped" << i << "unreadable bytes";
    DroppedBytes += i;
    DropFront(i);
    return false;
}

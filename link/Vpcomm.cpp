#include "link/Vpcomm.h"

#include "link/LinkLog.h"
#include "link/NodeFrame.h"

#include <algorithm>
#include <cstring>

bool IsCardChannel(uint8_t channel)
{
    return channel == CardChannelConfig || channel == CardChannelCan
           || channel == CardChannelRs485;
}

int WrapCardFrame(uint8_t channel, const uint8_t* payload, int len, uint8_t* out)
{
    if (len < 3 || len > CardFrameMaxPayload)
        return 0;
    out[0] = 0xFE;
    out[1] = 0xAC;
    out[2] = channel;
    out[3] = static_cast<uint8_t>(len);
    std::memcpy(out + 4, payload, len);
    out[4 + len] = static_cast<uint8_t>(FrameChecksum(payload, len));
    out[5 + len] = 0x0A;
    return len + 6;
}

int UnwrapCardFrame(uint8_t channel, const uint8_t* in, int n, int max, uint8_t* out)
{
    if (n < 6 || in[0] != 0xFE || in[1] != 0xAC || in[2] != channel
        || in[3] != static_cast<uint8_t>(n - 6))
        return -1;
    const int len = in[3];
    if (static_cast<uint8_t>(FrameChecksum(in + 4, len)) != in[4 + len])
        return -1;
    const int copy = std::clamp(max, 0, len);
    std::memcpy(out, in + 4, copy);
    return copy;
}

int PackCardCanFrame(bool extended, uint32_t id, const uint8_t* data, int len, uint8_t* out)
{
    const uint32_t word = (id & 0x1FFFFFFFu) | (extended ? 0x80000000u : 0u);
    out[0] = static_cast<uint8_t>(word);
    out[1] = static_cast<uint8_t>(word >> 8);
    out[2] = static_cast<uint8_t>(word >> 16);
    out[3] = static_cast<uint8_t>(word >> 24);
    // A frame without data may come with no buffer at all.
    if (len > 0)
        std::memcpy(out + 4, data, len);
    return len + 4;
}

void BuildCardConfig(uint8_t channel, int32_t baud, uint8_t out[6])
{
    const auto rate = static_cast<uint32_t>(baud);
    out[0] = channel;
    out[1] = 0;
    out[2] = static_cast<uint8_t>(rate);
    out[3] = static_cast<uint8_t>(rate >> 8);
    out[4] = static_cast<uint8_t>(rate >> 16);
    out[5] = static_cast<uint8_t>(rate >> 24);
}

void CardFrameAssembler::Feed(const uint8_t* data, int n, ArrivalTime at)
{
    if (n <= 0)
        return;
    Pending.insert(Pending.end(), data, data + n);
    PendingAt.insert(PendingAt.end(), static_cast<size_t>(n), at);
    Scan();
}

bool CardFrameAssembler::CannotStart(size_t pos) const
{
    // A header the card never sends (another channel, a length outside 3..40) is noise: the
    // search goes on at the next start byte instead of waiting for the length it names.
    const size_t avail = Pending.size() - pos;
    const uint8_t* p = Pending.data() + pos;
    return p[0] != 0xFE || (avail >= 2 && p[1] != 0xAC) || (avail >= 3 && !IsCardChannel(p[2]))
           || (avail >= 4 && (p[3] < CardFrameMinPayload || p[3] > CardFrameMaxPayload));
}

int CardFrameAssembler::FrameAt(size_t pos) const
{
    const size_t avail = Pending.size() - pos;
    if (avail < 6 || CannotStart(pos))
        return -1;
    const uint8_t* p = Pending.data() + pos;
    const int len = p[3];
    if (avail < static_cast<size_t>(len + 6))
        return -1;
    if (static_cast<uint8_t>(FrameChecksum(p + 4, len)) != p[4 + len])
        return -1;
    return len;
}

bool CardFrameAssembler::FrameAfter(size_t pos) const
{
    for (size_t q = pos + 1; q < Pending.size(); ++q)
        if (Pending[q] == 0xFE && FrameAt(q) >= 0)
            return true;
    return false;
}

void CardFrameAssembler::Scan()
{
    const uint64_t droppedBefore = DroppedBytes;
    size_t pos = 0;
    while (pos < Pending.size()) {
        const size_t avail = Pending.size() - pos;
        const uint8_t* p = Pending.data() + pos;
        if (CannotStart(pos)) {
            ++pos;
            ++DroppedBytes;
            continue;
        }
        const int len = FrameAt(pos);
        if (len >= 0) {
            Frames.push_back(Frame{p[2], std::vector<uint8_t>(p + 4, p + 4 + len),
                                   PendingAt[pos + len + 5]});
            pos += len + 6;
            continue;
        }
        const bool complete = avail >= 4 && avail >= static_cast<size_t>(p[3] + 6);
        // A header whose frame is not complete yet may be false: a valid frame behind it
        // must not wait for the length it names.
        if (!complete && !FrameAfter(pos))
            break;
        // Not a frame after all: the FE may have been payload of a lost one.
        qCDebug(LinkCard) << "false card header skipped:"
                          << QByteArray(reinterpret_cast<const char*>(p), int(std::min<size_t>(avail, 6))).toHex(' ');
        ++pos;
        ++DroppedBytes;
    }
    if (DroppedBytes != droppedBefore)
        qCDebug(LinkCard) << "skipped" << DroppedBytes - droppedBefore << "unreadable bytes";
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<long>(pos));
    PendingAt.erase(PendingAt.begin(), PendingAt.begin() + static_cast<long>(pos));
}

bool CardFrameAssembler::HasFrame(uint8_t channel) const
{
    return std::any_of(Frames.begin(), Frames.end(),
                       [channel](const Frame& f) { return f.Channel == channel; });
}

int CardFrameAssembler::Take(uint8_t channel, uint8_t* out, int max, ArrivalTime* at)
{
    // Frames of other channels in front of the wanted one are refused, as a read of the
    // wrong channel always was.
    while (!Frames.empty()) {
        Frame f = std::move(Frames.front());
        Frames.erase(Frames.begin());
        if (f.Channel != channel)
            continue;
        const int copy = std::clamp(max, 0, static_cast<int>(f.Payload.size()));
        if (copy > 0) // an empty payload has no bytes to point at
            std::memcpy(out, f.Payload.data(), copy);
        if (at)
            *at = f.At;
        return copy;
    }
    return -1;
}

void CardFrameAssembler::Clear()
{
    Pending.clear();
    PendingAt.clear();
    Frames.clear();
}

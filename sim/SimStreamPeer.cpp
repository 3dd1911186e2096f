#include "sim/SimStreamPeer.h"

#include <algorithm>
#include <cstring>

namespace {
// None of them is 0xFE, so they cannot start a frame.
const QByteArray NoiseBytes("\x00\x55\xAA\x13", 4);
// A start byte alone, then a frame start that a real frame cuts short.
const QByteArray FalseNodeStart("\xFE\xFE\xCA", 3);
// A card header naming 40 payload bytes that never come.
const QByteArray FalseCardHeader("\xFE\xAC\x03\x28", 4);
// No card frame the tool sends is longer.
constexpr int MaxCardFrame = 64;
// The longest a split frame waits for the line before the node drops it.
constexpr int64_t MaxLineWaitMs = 1000;
} // namespace

// Both calls set the same override in the node, so a report rate replaces an interval when both
// are given.
SimStreamPeer::SimStreamPeer(SimNode& node, const SimFaults& faults, bool card)
    : Node(node), Faults(faults), Card(card), Can(node, faults)
{
    if (Faults.IntervalMs > 0)
        Node.SetIntervalOverride(Faults.IntervalMs);
    if (Faults.ReportRate > 0)
        Node.SetReportRate(Faults.ReportRate);
}

void SimStreamPeer::Feed(const uint8_t* data, int n, int64_t nowMs)
{
    if (n <= 0)
        return;
    if (Card) {
        CardIn.insert(CardIn.end(), data, data + n);
        ScanCardFrames(nowMs);
    } else {
        RsIn.insert(RsIn.end(), data, data + n);
        ScanNodeFrames(nowMs);
    }
}

// A candidate must have the two start bytes, the end byte and, in byte 8, the checksum of bytes 1
// to 7. A mismatch drops one byte, not ten, so a real frame that begins inside a rejected one is
// still found: in FE FE CA the second FE is tried next.
void SimStreamPeer::ScanNodeFrames(int64_t nowMs)
{
    size_t pos = 0;
    while (RsIn.size() - pos >= NodeFrameSize) {
        const uint8_t* p = RsIn.data() + pos;
        if (p[0] != 0xFE || p[1] != 0xCA || p[9] != 0x0A
            || static_cast<uint8_t>(FrameChecksum(p + 1, 7)) != p[8]) {
            ++pos; // resynchronise on the next byte
            continue;
        }
        if (OnFrame)
            OnFrame(true, QByteArray(reinterpret_cast<const char*>(p), NodeFrameSize));
        if (p[2] == Node.Node() && (p[3] == 0x01 || p[3] == 0x02))
            Reports = ReportPath::Rs485;
        // These frames share one due time, and a multimap keeps equal keys in insertion order, so
        // the stale answer and the report start out ahead of the reply.
        if (auto reply = Node.HandleRs485(p, nowMs)) {
            const int64_t due = nowMs + Faults.DelayMs;
            if (Faults.StaleReply)
                SendNodeFrame(due, StaleReplyTo((*reply)[3], nowMs));
            if (Faults.ReportBeforeReply)
                SendNodeFrame(due, Node.Rs485Report(Node.Position(nowMs)));
            SendNodeFrame(due, *reply);
        }
        pos += NodeFrameSize;
    }
    // Keep only what may still begin a frame.
    while (pos < RsIn.size() && RsIn[pos] != 0xFE)
        ++pos;
    RsIn.erase(RsIn.begin(), RsIn.begin() + static_cast<long>(pos));
}

void SimStreamPeer::ScanCardFrames(int64_t nowMs)
{
    size_t pos = 0;
    while (pos < CardIn.size()) {
        const size_t avail = CardIn.size() - pos;
        const uint8_t* p = CardIn.data() + pos;
        if (p[0] != 0xFE || (avail >= 2 && p[1] != 0xAC)) {
            ++pos;
            continue;
        }
        if (avail < 4)
            break;
        const int len = p[3];
        // Bounds how long a false header can hold up the scan: a length of 59 makes 65 bytes and
        // is rejected at once, while up to 58 the scan waits for len + 6 bytes and lets the
        // checksum decide.
        if (len + 6 > MaxCardFrame) {
            ++pos;
            continue;
        }
        if (avail < static_cast<size_t>(len + 6))
            break;
        if (static_cast<uint8_t>(FrameChecksum(p + 4, len)) != p[4 + len]) {
            ++pos;
            continue;
        }
        // Copied out: handling a frame may not touch CardIn, but keep it independent anyway.
        const std::vector<uint8_t> frame(p, p + len + 6);
        pos += len + 6;
        if (OnFrame)
            OnFrame(true, QByteArray(reinterpret_cast<const char*>(frame.data()),
                                     static_cast<qsizetype>(frame.size())));
        HandleCardFrame(frame[2], frame.data() + 4, len, nowMs);
    }
    CardIn.erase(CardIn.begin(), CardIn.begin() + static_cast<long>(pos));
}

void SimStreamPeer::HandleCardFrame(uint8_t channel, const uint8_t* payload, int len,
                                    int64_t nowMs)
{
    if (channel == CardChannelConfig) {
        if (!EchoConfig)
            return;
        // The card itself answers, so the node's faults do not apply.
        uint8_t out[MaxCardFrame];
        const int n = WrapCardFrame(CardChannelConfig, payload, len, out);
        if (n > 0) {
            const QByteArray bytes(reinterpret_cast<const char*>(out), n);
            // The echo bypasses Send, which could drop, split or pad it, so the logger has to be
            // called here.
            if (OnFrame)
                OnFrame(false, bytes);
            Pending.emplace(nowMs, bytes);
        }
    } else if (channel == CardChannelRs485) {
        // Appended rather than scanned alone, so a node frame may be spread over several card
        // frames.
        RsIn.insert(RsIn.end(), payload, payload + len);
        ScanNodeFrames(nowMs);
    } else if (channel == CardChannelCan && len >= 4) {
        // The identifier comes low byte first, with bit 31 marking an extended one: 01 00 00 80
        // reads as 0x80000001, an extended frame with identifier 1.
        const uint32_t word = static_cast<uint32_t>(payload[0]) | payload[1] << 8
                              | payload[2] << 16 | static_cast<uint32_t>(payload[3]) << 24;
        CanMessage m;
        m.Extended = (word & 0x80000000u) ? 1 : 0;
        m.Id = word & 0x1FFFFFFFu;
        m.Len = static_cast<uint8_t>(std::min(len - 4, 8));
        std::memcpy(m.Data, payload + 4, m.Len);
        // Identifier bits 24 and up are ignored, so 0x0C000001 matches node 1.
        if ((m.Id & 0x00FFFFFF) == Node.Node() && m.Len == 2)
            Reports = ReportPath::Can;
        Can.Receive(m, nowMs);
    }
}

SimNode::Rs485Frame SimStreamPeer::StaleReplyTo(uint8_t replyCode, int64_t nowMs)
{
    // The answer to a version read, or to a position read when that is the request.
    const uint8_t code = replyCode == 0x5A ? 0x19 : 0x1A;
    // The request carries the address in force now, so it is answered even when the request just
    // handled changed the address.
    const uint8_t cmd[5] = {code, 0, 0, 0, 0};
    uint8_t request[NodeFrameSize];
    BuildNodeFrame(Node.Node(), cmd, request);
    return Node.HandleRs485(request, nowMs).value_or(SimNode::Rs485Frame{});
}

void SimStreamPeer::SendNodeFrame(int64_t dueMs, SimNode::Rs485Frame frame)
{
    if (Faults.OtherNode >= 0)
        frame[2] = static_cast<uint8_t>(Faults.OtherNode);
    // Computed after the address is replaced, so a foreign address alone still gives a valid
    // checksum. With a card, BadChecksum spoils the inner frame before it is wrapped, so the
    // wrapper's own checksum still matches.
    frame[8] = static_cast<uint8_t>(FrameChecksum(frame.data() + 1, 7));
    if (Faults.BadChecksum)
        frame[8] = static_cast<uint8_t>(frame[8] + 1);
    QByteArray bytes(reinterpret_cast<const char*>(frame.data()), NodeFrameSize);
    if (Card) {
        uint8_t out[MaxCardFrame];
        const int n = WrapCardFrame(CardChannelRs485, frame.data(), NodeFrameSize, out);
        bytes = QByteArray(reinterpret_cast<const char*>(out), n);
    }
    Send(dueMs, bytes);
}

void SimStreamPeer::SendCan(int64_t dueMs, const CanMessage& m)
{
    uint8_t payload[12];
    const int len = PackCardCanFrame(m.Extended != 0, m.Id, m.Data, m.Len, payload);
    uint8_t out[MaxCardFrame];
    const int n = WrapCardFrame(CardChannelCan, payload, len, out);
    // The card frame's own checksum is spoiled here; it sits next to last, before the end byte.
    if (Faults.BadChecksum)
        out[n - 2] = static_cast<uint8_t>(out[n - 2] + 1);
    Send(dueMs, QByteArray(reinterpret_cast<const char*>(out), n));
}

void SimStreamPeer::Send(int64_t dueMs, QByteArray bytes)
{
    if (Faults.Silent)
        return;
    if (OnFrame)
        OnFrame(false, bytes);
    if (Faults.Noise)
        bytes.prepend(NoiseBytes);
    if (Faults.FalseStarts)
        bytes.prepend(Card ? FalseCardHeader : FalseNodeStart);
    if (Faults.SplitBytes <= 0) {
        Pending.emplace(dueMs, bytes);
        return;
    }
    const qsizetype pieces = (bytes.size() + Faults.SplitBytes - 1) / Faults.SplitBytes;
    const int64_t length = (pieces - 1) * Faults.SplitGapMs;
    // Starts once the frames it would overlap are through (a piece queued for the same time
    // as another's last one goes out after it).
    int64_t at = dueMs;
    for (const auto& [start, end] : OnLine)
        if (at <= end && at + length >= start)
            at = end;
    // Reports faster than the pieces can leave: a node's send buffer is finite, and a frame
    // that would wait for long is dropped.
    if (at - dueMs > MaxLineWaitMs)
        return;
    dueMs = at;
    OnLine.emplace(dueMs, dueMs + length);
    for (qsizetype at = 0; at < bytes.size(); at += Faults.SplitBytes) {
        Pending.emplace(dueMs, bytes.mid(at, Faults.SplitBytes));
        dueMs += Faults.SplitGapMs;
    }
}

QByteArray SimStreamPeer::TakeDue(int64_t nowMs)
{
    // CAN replies (channel 2) come out of the CAN peer when due; so do CAN reports.
    if (Card) {
        for (const CanMessage& m : Can.TakeDue(nowMs, Reports == ReportPath::Can))
            SendCan(nowMs, m);
    }
    if (!Card || Reports == ReportPath::Rs485) {
        for (int16_t pos : Node.Tick(nowMs))
            SendNodeFrame(nowMs, Node.Rs485Report(pos));
    }
    QByteArray out;
    auto end = Pending.upper_bound(nowMs);
    for (auto it = Pending.begin(); it != end; ++it)
        out += it->second;
    Pending.erase(Pending.begin(), end);
    std::erase_if(OnLine, [nowMs](const auto& frame) { return frame.second <= nowMs; });
    return out;
}

int64_t SimStreamPeer::NextDueMs() const
{
    int64_t next = Pending.empty() ? -1 : Pending.begin()->first;
    auto consider = [&next](int64_t t) {
        if (t >= 0 && (next < 0 || t < next))
            next = t;
    };
    if (Card)
        consider(Can.NextDueMs(Reports == ReportPath::Can));
    // When silent, Send drops the reports, so waking up for them would achieve nothing.
    if ((!Card || Reports == ReportPath::Rs485) && !Faults.Silent)
        consider(Node.NextReportMs());
    return next;
}

void SimStreamPeer::ClearOutput()
{
    Pending.clear();
    OnLine.clear();
    Can.Clear();
}

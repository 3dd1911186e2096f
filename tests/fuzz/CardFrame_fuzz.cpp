// Card reassembler: noise, then one valid card frame (any last byte), then noise, fed in
// pieces. Its payload must come out on its channel unless a frame the card could send starts in
// the noise in front and overlaps it, and nothing may read or write out of bounds (headers the
// card never sends in the noise included).
#include "link/Vpcomm.h"
#include "link/NodeFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr uint8_t Channels[] = {0, 2, 3};

// The assembler's own rule for a whole frame, written out independently: a channel and a
// length the card uses and a matching checksum; the last byte is not examined.
bool WholeCardFrameAt(const std::vector<uint8_t>& s, size_t p)
{
    if (s.size() - p < 6 || s[p] != 0xFE || s[p + 1] != 0xAC)
        return false;
    if (s[p + 2] != 0 && s[p + 2] != 2 && s[p + 2] != 3)
        return false;
    const size_t len = s[p + 3];
    if (len < 3 || len > 40 || s.size() - p < len + 6)
        return false;
    return uint8_t(FrameChecksum(s.data() + p + 4, int(len))) == s[p + 4 + len];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int piece = 1 + data[0] % 64;
    const uint8_t channel = Channels[data[1] % 3];
    // The end byte is 0A unless the input asks otherwise (bit 7 of its second byte).
    const uint8_t end = data[1] & 0x80 ? data[0] : 0x0A;
    // The lengths the card sends; other headers may still come as noise.
    const int len = 3 + data[2] % (CardFrameMaxPayload - 2);
    if (size < size_t(4 + len))
        return 0;
    const uint8_t* payload = data + 4;
    const uint8_t* noise = payload + len;
    const size_t noiseLen = size - 4 - len;
    const size_t before = noiseLen ? data[3] % (noiseLen + 1) : 0;

    // Built by hand, since the card's own wrapper refuses payloads under 3 bytes.
    std::vector<uint8_t> frame = {0xFE, 0xAC, channel, uint8_t(len)};
    frame.insert(frame.end(), payload, payload + len);
    frame.push_back(uint8_t(FrameChecksum(payload, len)));
    frame.push_back(end);

    std::vector<uint8_t> stream(noise, noise + before);
    stream.insert(stream.end(), frame.begin(), frame.end());
    stream.insert(stream.end(), noise + before, noise + noiseLen);

    // A frame that starts in front and overlaps, or a whole frame inside this one while it is
    // still incomplete, wins: no reassembler can tell them apart.
    bool overlapped = false;
    for (size_t p = before >= 63 ? before - 63 : 0; p < before; ++p)
        overlapped = overlapped || (WholeCardFrameAt(stream, p) && p + 6 + stream[p + 3] > before);
    for (size_t p = before + 1; p < before + frame.size(); ++p)
        overlapped = overlapped || WholeCardFrameAt(stream, p);

    CardFrameAssembler card;
    bool found = false;
    uint8_t out[CardFrameMaxPayload + 24];
    auto takeAll = [&] {
        while (card.HasFrame(channel)) {
            const int n = card.Take(channel, out, int(sizeof out));
            found = found || (n == len && std::memcmp(out, payload, size_t(len)) == 0);
        }
    };
    for (size_t at = 0; at < stream.size(); at += piece) {
        const int n = std::min<int>(piece, int(stream.size() - at));
        card.Feed(stream.data() + at, n);
        takeAll();
    }
    if (!found && !overlapped)
        std::abort();
    return 0;
}

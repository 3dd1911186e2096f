// Card reassembler: noise, then one valid card frame, then noise, fed in pieces. Its payload
// must come out on its channel unless a frame that starts in the noise in front overlaps it,
// and nothing may read or write out of bounds (an empty frame in the noise included).
#include "link/Vpcomm.h"
#include "link/NodeFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// The assembler's own rule for a whole frame, written out independently.
bool WholeCardFrameAt(const std::vector<uint8_t>& s, size_t p)
{
    if (s.size() - p < 6 || s[p] != 0xFE || s[p + 1] != 0xAC)
        return false;
    const size_t len = s[p + 3];
    if (len + 6 > 64 || s.size() - p < len + 6)
        return false;
    return uint8_t(FrameChecksum(s.data() + p + 4, int(len))) == s[p + 4 + len]
           && s[p + 5 + len] == 0x0A;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int piece = 1 + data[0] % 64;
    const uint8_t channel = data[1] % 4;
    // The lengths the card sends; an empty frame may still come as noise.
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
    frame.push_back(0x0A);

    std::vector<uint8_t> stream(noise, noise + before);
    stream.insert(stream.end(), frame.begin(), frame.end());
    stream.insert(stream.end(), noise + before, noise + noiseLen);

    // A frame that starts in front and overlaps, or a whole frame of 3 or more payload bytes
    // inside this one while it is still incomplete, wins: no reassembler can tell them apart.
    bool overlapped = false;
    for (size_t p = before >= 63 ? before - 63 : 0; p < before; ++p)
        overlapped = overlapped || (WholeCardFrameAt(stream, p) && p + 6 + stream[p + 3] > before);
    for (size_t p = before + 1; p < before + frame.size(); ++p)
        overlapped = overlapped || (WholeCardFrameAt(stream, p) && stream[p + 3] >= 3);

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

// Node frame extraction: noise, then one valid frame, then noise, fed in pieces. The frame
// must come out unless a frame that starts in the noise in front overlaps it, and nothing
// may read or write out of bounds.
#include "link/NodeFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const int piece = 1 + data[0] % 20;
    const size_t split = data[1] % (size - 7);
    uint8_t frame[NodeFrameSize];
    BuildNodeFrame(data[2], data + 3, frame);
    const uint8_t* noise = data + 8;
    const size_t noiseLen = size - 8;
    const size_t before = std::min<size_t>(split, noiseLen);

    std::vector<uint8_t> stream(noise, noise + before);
    stream.insert(stream.end(), frame, frame + NodeFrameSize);
    stream.insert(stream.end(), noise + before, noise + noiseLen);

    bool overlapped = false;
    for (size_t p = before >= NodeFrameSize ? before - NodeFrameSize + 1 : 0; p < before; ++p)
        overlapped = overlapped || IsWholeNodeFrame(stream.data() + p);

    NodeRxBuffer rx;
    bool found = false;
    size_t at = 0;
    while (at < stream.size()) {
        const int n = std::min({piece, rx.FreeCount(), int(stream.size() - at)});
        if (n <= 0)
            std::abort(); // the buffer must always make room
        std::memcpy(rx.FreeSpace(), stream.data() + at, n);
        rx.Added(n);
        at += n;
        uint8_t out[NodeFrameSize];
        while (rx.Extract(out)) {
            if (!IsWholeNodeFrame(out))
                std::abort();
            found = found || std::memcmp(out, frame, NodeFrameSize) == 0;
        }
    }
    if (!found && !overlapped)
        std::abort();
    return 0;
}

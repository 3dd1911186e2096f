/*
 * Checks the framing of data exchanged with the card: FE AC, a channel byte, a length byte, the
 * payload, the low byte of the payload's sum and an end byte, sent as 0A. Literal frames pin this
 * layout, and the decoding tests then build most of their input with Wrap. UnwrapCardFrame is
 * given one complete buffer, while CardFrameAssembler has to find frames in a stream cut at any
 * point. Reassemble feeds and drains the assembler for the stream tests; the channel and
 * arrival-time tests drive it directly.
 */
#include "link/Vpcomm.h"
#include "link/NodeFrame.h"
#include "tests/support/FrameBytes.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <vector>

namespace {
// The payload is the channel being set up, a zero byte and the rate in four bytes, low byte first.
// The frame itself travels on CardChannelConfig, whichever channel it configures.
QByteArray Config(uint8_t channel, int32_t baud)
{
    uint8_t cmd[6];
    BuildCardConfig(channel, baud, cmd);
    return Wrap(CardChannelConfig, QByteArray(reinterpret_cast<const char*>(cmd), 6));
}
} // namespace

TEST(Vpcomm, ByteExactExamples)
{
    // 250000 is 0x0003D090, hence 90 D0 03 00; 02 + 90 + D0 + 03 = 0x165 leaves 65 as checksum.
    EXPECT_EQ(Config(CardChannelCan, 250000), Bytes("FE AC 00 06 02 00 90 D0 03 00 65 0A"));
    EXPECT_EQ(Config(CardChannelRs485, 115200), Bytes("FE AC 00 06 03 00 00 C2 01 00 C6 0A"));
    uint8_t can[12];
    const uint8_t data[] = {0xAA, 0xBB};
    // The identifier 0x605 becomes 05 06 00 00 ahead of the two data bytes, so n is 6 and so is
    // the frame's length byte.
    const int n = PackCardCanFrame(false, 0x605, data, 2, can);
    EXPECT_EQ(Wrap(CardChannelCan, QByteArray(reinterpret_cast<const char*>(can), n)),
              Bytes("FE AC 02 06 05 06 00 00 AA BB 70 0A"));
}

TEST(Vpcomm, WrapAcceptsPayloadsOfThreeToForty)
{
    const QByteArray ten = Bytes("01 02 03 04 05 06 07 08 09 0A");
    EXPECT_EQ(Wrap(3, ten), Bytes("FE AC 03 0A") + ten + Bytes("37 0A"));
    // A refused payload gives an empty array, not a shortened frame; 2 and 41 lie just outside the
    // limits.
    for (int len : {2, 41, 0})
        EXPECT_TRUE(Wrap(3, QByteArray(len, 1)).isEmpty()) << len;
    for (int len : {3, 40})
        EXPECT_EQ(Wrap(3, QByteArray(len, 1)).size(), len + 6) << len;
}

TEST(Vpcomm, PackSetsExtendedBitAndMasksIdentifier)
{
    uint8_t out[12];
    // Bit 31 marks an extended identifier: 0x1FFFFFFF with it set is 0x9FFFFFFF, stored low byte
    // first. With length 0 a null data pointer is allowed.
    ASSERT_EQ(PackCardCanFrame(true, 0x1FFFFFFF, nullptr, 0, out), 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), 4), Bytes("FF FF FF 9F"));
    // Only the low 29 bits are kept, so stray high bits cannot turn a standard frame into an
    // extended one.
    PackCardCanFrame(false, 0xFFFFFFFF, nullptr, 0, out);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), 4), Bytes("FF FF FF 1F"));
}

TEST(Vpcomm, UnwrapChecksOneWholeFrame)
{
    const QByteArray payload = Bytes("01 02 03 04 05 06 07 08 09 0A");
    const QByteArray good = Wrap(3, payload);
    QByteArray noEnd = good;
    // The payload fills indexes 4 to 13, which puts the checksum at 14 and the end byte at 15.
    noEnd[15] = 0x55;
    QByteArray badSum = good;
    badSum[14] = static_cast<char>(badSum[14] + 1);
    QByteArray badStart = good;
    badStart[0] = 0x00;
    QByteArray badMarker = good;
    badMarker[1] = static_cast<char>(0xCA);
    struct Case {
        const char* name;
        QByteArray in;
        int channel;
        int result;
    };
    // The buffer must hold exactly length + 6 bytes, here 16, so even a second valid frame behind
    // the first makes the result -1.
    const Case cases[] = {
        {"valid", good, 3, 10},
        {"last byte not 0A still accepted", noEnd, 3, 10},
        {"other channel", Wrap(2, payload), 3, -1},
        {"18 bytes, length says 10", good + Bytes("00 00"), 3, -1},
        {"valid frame plus a stray byte", good + Bytes("0A"), 3, -1},
        {"two frames at once", good + good, 3, -1},
        {"wrong checksum", badSum, 3, -1},
        {"wrong start", badStart, 3, -1},
        {"wrong marker", badMarker, 3, -1},
        {"too short", Bytes("FE AC 03 00 00"), 3, -1},
    };
    for (const Case& c : cases) {
        uint8_t out[64] = {};
        EXPECT_EQ(UnwrapCardFrame(c.channel, U8(c.in), static_cast<int>(c.in.size()), 64, out),
                  c.result)
            << c.name;
    }
    // A buffer smaller than the payload is no error: the first 8 of 12 bytes are copied and 8 is
    // returned.
    uint8_t out[8];
    const QByteArray twelve = Wrap(2, Bytes("01 02 03 04 05 06 07 08 09 0A 0B 0C"));
    ASSERT_EQ(UnwrapCardFrame(2, U8(twelve), static_cast<int>(twelve.size()), 8, out), 8);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), 8), Bytes("01 02 03 04 05 06 07 08"));
}

namespace {
// Feeds the stream to an assembler in the given chunk sizes and takes every channel-3 frame.
std::vector<QByteArray> Reassemble(const QByteArray& stream, const std::vector<int>& chunks)
{
    CardFrameAssembler a;
    std::vector<QByteArray> got;
    int pos = 0;
    auto drain = [&] {
        uint8_t out[64];
        while (a.HasFrame(3)) {
            const int n = a.Take(3, out, 64);
            got.emplace_back(reinterpret_cast<const char*>(out), n);
        }
    };
    for (int c : chunks) {
        a.Feed(U8(stream) + pos, c);
        pos += c;
        drain();
    }
    // Whatever the chunks left over goes in last, so an empty list means a single read and size -
    // 1 ones mean byte by byte.
    a.Feed(U8(stream) + pos, static_cast<int>(stream.size()) - pos);
    drain();
    return got;
}
} // namespace

TEST(Vpcomm, AssemblerDeliversEveryFrameWhateverTheReadBoundaries)
{
    const QByteArray p1 = Bytes("FE CA 01 41 00 00 00 00 0C 0A");
    const QByteArray p2 = Bytes("01 02 03 04 05 06");
    // A search that restarted inside an accepted payload would trip over these bytes.
    const QByteArray p3 = Bytes("FE AC FE AC 03"); // payload that looks like a header
    const std::vector<QByteArray> want{p1, p2, p3};
    // Garbage between frames: a lone FE, a false header with a bad checksum, plain noise.
    const QByteArray stream = Wrap(3, p1) + Bytes("FE 11") + Wrap(3, p2)
                              + Bytes("FE AC 03 03 01 02 03 00 0A 55") + Wrap(3, p3);
    EXPECT_EQ(Reassemble(stream, {}), want) << "all in one read";
    for (int split = 1; split < stream.size(); ++split)
        EXPECT_EQ(Reassemble(stream, {split}), want) << "split at " << split;
    std::vector<int> single(stream.size() - 1, 1);
    EXPECT_EQ(Reassemble(stream, single), want) << "byte by byte";
}

TEST(Vpcomm, AssemblerTakeDropsFramesOfOtherChannelsInFront)
{
    CardFrameAssembler a;
    const QByteArray stream = Wrap(2, Bytes("01 02 03 04")) + Wrap(3, Bytes("05 06 07"))
                              + Wrap(2, Bytes("08 09 0A 0B"));
    a.Feed(U8(stream), static_cast<int>(stream.size()));
    uint8_t out[16];
    ASSERT_EQ(a.Take(3, out, 16), 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), 3), Bytes("05 06 07"));
    EXPECT_TRUE(a.HasFrame(2));
    // Looking for channel 3 again discards the remaining channel 2 frame although nothing is
    // found, so the order of Take calls decides which frames survive.
    EXPECT_EQ(a.Take(3, out, 16), -1);
    EXPECT_FALSE(a.HasFrame(2));
    a.Feed(U8(stream), 7); // half a frame, then a purge
    a.Clear();
    // The first frame is 4 + 6 = 10 bytes long, so feeding resumes exactly at the channel 3 frame.
    a.Feed(U8(stream) + 10, static_cast<int>(stream.size()) - 10);
    EXPECT_EQ(a.Take(3, out, 16), 3);
}

TEST(Vpcomm, AssemblerAcceptsAFrameWhateverItsLastByte)
{
    const QByteArray p1 = Bytes("01 02 03 04 05 06 07 08 09 0A");
    const QByteArray p2 = Bytes("0B 0C 0D");
    QByteArray noEnd = Wrap(3, p1);
    // The 55 must still be consumed as part of its frame, and the frame behind it must be found.
    noEnd[noEnd.size() - 1] = 0x55;
    const QByteArray stream = noEnd + Wrap(3, p2);
    const std::vector<QByteArray> want{p1, p2};
    EXPECT_EQ(Reassemble(stream, {}), want) << "all in one read";
    std::vector<int> single(stream.size() - 1, 1);
    EXPECT_EQ(Reassemble(stream, single), want) << "byte by byte";
}

namespace {
// A header in noise in front of a valid frame, with the bytes after it chosen so that the
// frame it names is complete, its checksum fits and it ends in 0A: it would swallow the valid
// frame if it were taken.
QByteArray FalseHeaderBefore(uint8_t channel, uint8_t len, const QByteArray& valid)
{
    QByteArray s = Bytes("FE AC");
    s.append(char(channel));
    s.append(char(len));
    // The end byte is FE here, not 0A, which suffices because the assembler accepts any last byte.
    if (len < 3) {
        // Zeros for the payload and checksum; the last byte is the valid frame's start.
        s.append(QByteArray(len + 1, '\0'));
        return s + valid;
    }
    s += valid;
    // Needs len to be at least the valid frame's 16 bytes, or the checksum would land beyond the
    // place the header gives it. Length 16 needs no filler, length 20 takes four bytes of 11.
    while (s.size() < 4 + len)
        s.append(char(0x11));
    s.append(char(FrameChecksum(U8(s) + 4, len)));
    s.append(char(0x0A));
    return s + Bytes("55 55");
}
} // namespace

TEST(Vpcomm, AssemblerIgnoresHeadersTheCardNeverSends)
{
    const QByteArray payload = Bytes("FE CA 01 40 7D 00 00 00 88 0A");
    const QByteArray valid = Wrap(3, payload);
    struct Case {
        const char* name;
        uint8_t channel;
        uint8_t len;
    };
    // Each row breaks one rule: a channel other than 0, 2 or 3 with an allowed length, or a length
    // outside 3 to 40 on one of those channels.
    const Case cases[] = {
        {"channel 1", 1, 16},         {"channel 7", 7, 16},     {"channel 0xFF", 0xFF, 20},
        {"length 41", 3, 41},         {"length 58", 2, 58},     {"length 0", 3, 0},
        {"length 2", 0, 2},
    };
    for (const Case& c : cases) {
        const QByteArray stream = FalseHeaderBefore(c.channel, c.len, valid);
        const std::vector<QByteArray> want{payload};
        EXPECT_EQ(Reassemble(stream, {}), want) << c.name << ", all in one read";
        std::vector<int> single(stream.size() - 1, 1);
        EXPECT_EQ(Reassemble(stream, single), want) << c.name << ", byte by byte";
    }
}

TEST(Vpcomm, AssemblerGivesEachFrameTheArrivalOfItsLastByte)
{
    using namespace std::chrono;
    const ArrivalTime t0 = steady_clock::now();
    const QByteArray a = Wrap(3, Bytes("01 02 03"));
    const QByteArray b = Wrap(2, Bytes("04 05 06 07"));
    const QByteArray stream = a + b;
    CardFrameAssembler card;
    // a arrives in two pieces, b's first half with a's end, its rest later.
    card.Feed(U8(stream), 5, t0);
    // a is 9 bytes and b is 10, so this read carries a's last 4 bytes and only b's header: a gets
    // 7 ms, while b waits for its last 6 bytes at 50 ms.
    card.Feed(U8(stream) + 5, int(a.size()) - 5 + 4, t0 + milliseconds(7));
    card.Feed(U8(stream) + a.size() + 4, int(b.size()) - 4, t0 + milliseconds(50));
    uint8_t out[8];
    ArrivalTime at{};
    ASSERT_EQ(card.Take(3, out, 8, &at), 3);
    EXPECT_EQ(at, t0 + milliseconds(7));
    ASSERT_EQ(card.Take(2, out, 8, &at), 4);
    EXPECT_EQ(at, t0 + milliseconds(50));
}

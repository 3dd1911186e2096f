#include "link/NodeFrame.h"
#include "tests/support/FrameBytes.h"

#include <QByteArray>
#include <gtest/gtest.h>

TEST(NodeFrame, BuildsFrameWithLowByteChecksumOverBytesOneToSeven)
{
    EXPECT_EQ(Frame(0x01, "10 00 00 00 00"), Bytes("FE CA 01 10 00 00 00 00 DB 0A"));
    // CA + 6 x FF = 0x6C4: only the low byte is kept, and FE is not summed.
    EXPECT_EQ(Frame(0xFF, "FF FF FF FF FF"), Bytes("FE CA FF FF FF FF FF FF C4 0A"));
}

TEST(NodeFrame, CheckNodeReplyNeedsMarkerReplyBitAndChecksum)
{
    struct Case {
        const char* name;
        QByteArray frame;
        bool ok;
    };
    QByteArray badSum = Frame(1, "5A 01 02 03 04");
    badSum[8] = static_cast<char>(badSum[8] + 1);
    QByteArray noMarker = Frame(1, "5A 01 02 03 04");
    noMarker[1] = static_cast<char>(0xCB);
    const Case cases[] = {
        {"valid reply", Frame(1, "5A 01 02 03 04"), true},
        {"position report", Frame(7, "40 10 00 00 00"), true},
        {"wrong checksum", badSum, false},
        {"0xCA missing", noMarker, false},
        {"bit 0x40 clear", Frame(1, "1A 00 00 00 00"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNodeReply(U8(c.frame)), c.ok) << c.name;
}

TEST(NodeFrame, HexPairsStopAtFirstPairThatIsNotHex)
{
    struct Case {
        const char* text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"0901zz0000", Bytes("09 01")},
        {"aBcDeF", Bytes("AB CD EF")},
        {"123", Bytes("12")}, // a lone digit is not a pair
        {"", {}},
        {"0102030405060708", Bytes("01 02 03 04 05")}, // at most max bytes
        {"0g11", {}},
    };
    for (const Case& c : cases) {
        uint8_t out[5] = {};
        const int n = HexPairsToBytes(c.text, static_cast<int>(strlen(c.text)), out, 5);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), n), c.bytes) << c.text;
    }
}

TEST(NodeFrame, ExtractSkipsStrayBytesAndKeepsTheRest)
{
    NodeRxBuffer buf;
    // Stray bytes, a span FE..(no 0A at the tenth byte), then a frame, then half of the next.
    const QByteArray stream = Bytes("11 22 FE 33") + Frame(3, "41 00 00 00 00") + Bytes("FE CA 04");
    memcpy(buf.FreeSpace(), stream.constData(), stream.size());
    buf.Added(static_cast<int>(stream.size()));

    uint8_t out[NodeFrameSize];
    ASSERT_TRUE(buf.Extract(out));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), NodeFrameSize), Frame(3, "41 00 00 00 00"));
    EXPECT_EQ(buf.Size(), 3); // the beginning of the next frame waits for its tail
    EXPECT_FALSE(buf.Extract(out));
    EXPECT_EQ(buf.Size(), 3);
}

TEST(NodeFrame, ExtractWithoutFrameKeepsOnlyWhatMayStillBeAFrame)
{
    NodeRxBuffer buf;
    const QByteArray noise = Bytes("FE 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E FE CA");
    memcpy(buf.FreeSpace(), noise.constData(), noise.size());
    buf.Added(static_cast<int>(noise.size()));
    uint8_t out[NodeFrameSize];
    EXPECT_FALSE(buf.Extract(out));
    ASSERT_EQ(buf.Size(), 2);
    EXPECT_EQ(buf.Dropped(), 15u);
    // The kept tail can still complete a frame.
    const QByteArray tail = Bytes("01 41 00 00 00 00 0C 0A");
    memcpy(buf.FreeSpace(), tail.constData(), tail.size());
    buf.Added(static_cast<int>(tail.size()));
    ASSERT_TRUE(buf.Extract(out));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), NodeFrameSize), Frame(1, "41 00 00 00 00"));
}

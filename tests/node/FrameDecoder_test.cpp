// What the live trace says a frame is: each frame of a session on both links, its kind, the
// request a reply answers, and the text, from the node's catalogue.
#include "link/NodeFrame.h"
#include "node/FrameDecoder.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Kind = FrameDecoder::Kind;

struct Step {
    const char* Name;
    bool Sent;
    bool HasId;
    uint32_t Id; // RS485: the node address
    std::vector<uint8_t> Bytes; // RS485: d0..d4, framed here; CAN: the data
    Kind Of;
    int64_t Answers; // the step number of the request a reply answers; 0: none
    const char* Text;
};

std::vector<uint8_t> Framed(uint8_t node, const std::vector<uint8_t>& d)
{
    uint8_t frame[NodeFrameSize];
    BuildNodeFrame(node, d.data(), frame);
    return {frame, frame + NodeFrameSize};
}

// Numbered from 1, as the record numbers its rows.
const std::vector<Step> Session = {
    // RS485
    {"read position", true, false, 0x25, {0x19, 0, 0, 0, 0}, Kind::Request, 0, "读 ReadPos"},
    {"a report between", false, false, 0x25, {0x40, 0x18, 0xFC, 0, 0}, Kind::Report, 0, "上报 位置 -100.0 %"},
    {"its reply", false, false, 0x25, {0x59, 0x7D, 0x00, 0, 0}, Kind::Reply, 1, "ReadPos = 12.5 %（应答 #1）"},
    {"write interval", true, false, 0x25, {0x07, 50, 0, 0, 0}, Kind::Request, 0, "写 上报间隔 = 50 ms"},
    {"another node's answer", false, false, 0x26, {0x47, 50, 0, 0, 0}, Kind::Reply, 0,
     "写 上报间隔 的应答：50 ms（无对应请求）"},
    {"the node's answer", false, false, 0x25, {0x47, 50, 0, 0, 0}, Kind::Reply, 4, "写 上报间隔 的应答：50 ms（应答 #4）"},
    {"set-point", true, false, 0x25, {0x09, 0x7D, 0x00, 0, 0}, Kind::Request, 0, "设定 PWM 12.5 %"},
    {"measure", true, false, 0x25, {0x15, 0, 0, 0, 0}, Kind::Request, 0, "读 ReadMeasu"},
    {"measured", false, false, 0x25, {0x55, 0xF5, 0x00, 0x1F, 0}, Kind::Reply, 8, "ReadMeasu = 2.45 A, 31 °C（应答 #8）"},
    {"start reports", true, false, 0x25, {0x01, 0, 0, 0, 0}, Kind::Request, 0, "启动上报"},
    // CAN
    {"read version", true, true, 0x625, {0x40, 0x0B, 0x10, 0x00, 0, 0, 0, 0}, Kind::Request, 0, "读 ReadSVer"},
    {"a CAN report", false, true, 0x1A5, {0xE8, 0x03, 0x00, 0x00}, Kind::Report, 0, "上报 位置 100.0 %"},
    {"version", false, true, 0x5A5, {0x43, 0x0B, 0x10, 0x00, 'V', '2', '.', '1'}, Kind::Reply, 11,
     "ReadSVer = V2.1（应答 #11）"},
    {"write interval on CAN", true, true, 0x625, {0x2B, 0x00, 0x22, 0x00, 0x2C, 0x01, 0, 0}, Kind::Request, 0,
     "写 上报间隔 = 300 ms"},
    {"taken", false, true, 0x5A5, {0x60, 0x00, 0x22, 0x00, 0, 0, 0, 0}, Kind::Reply, 14, "上报间隔 写入已接受（应答 #14）"},
    {"read an object the node lacks", true, true, 0x625, {0x40, 0x34, 0x12, 0x00, 0, 0, 0, 0}, Kind::Request, 0,
     "读 0x1234.0"},
    {"refused", false, true, 0x5A5, {0x80, 0x34, 0x12, 0x00, 0x00, 0x00, 0x02, 0x06}, Kind::Reply, 16,
     "0x1234.0：节点拒绝：0x06020000 对象不存在（应答 #16）"},
    {"a late second answer", false, true, 0x5A5, {0x60, 0x00, 0x22, 0x00, 0, 0, 0, 0}, Kind::Reply, 0,
     "上报间隔 写入已接受（无对应请求）"},
    {"stop reports on CAN", true, true, 0x25, {0x02, 0x00}, Kind::Request, 0, "停止上报"},
    {"a frame of some other device", false, true, 0x123, {0x01}, Kind::Reply, 0, "未知帧（无对应请求）"},
};

TEST(FrameDecoder, ASessionOnBothLinksIsDecodedAndMatched)
{
    QLocale::setDefault(QLocale::c());
    FrameDecoder decoder;
    int64_t number = 0;
    for (const Step& s : Session) {
        SCOPED_TRACE(s.Name);
        ++number;
        const std::vector<uint8_t> bytes = s.HasId ? s.Bytes : Framed(uint8_t(s.Id), s.Bytes);
        const FrameDecoder::Frame f{s.Sent, s.HasId, int32_t(s.Id), false, bytes.data(), int(bytes.size())};
        const FrameDecoder::Meaning m = decoder.Take(number, f);
        EXPECT_EQ(m.Of, s.Of);
        EXPECT_EQ(m.Request, s.Answers);
        EXPECT_EQ(FrameDecoder::Text(f, m).toStdString(), std::string(s.Text));
    }
}

// An extended identifier carries the priority above the function code; a broken RS485 frame
// is said to be none.
TEST(FrameDecoder, PriorityBitsAndBrokenFrames)
{
    FrameDecoder decoder;
    const uint8_t read[8] = {0x40, 0x0B, 0x10, 0x00, 0, 0, 0, 0};
    const uint8_t reply[8] = {0x43, 0x0B, 0x10, 0x00, 'V', '2', '.', '1'};
    EXPECT_EQ(decoder.Take(1, {true, true, 0x07000625, true, read, 8}).Of, Kind::Request);
    const FrameDecoder::Frame answer{false, true, 0x070005A5, true, reply, 8};
    const FrameDecoder::Meaning m = decoder.Take(2, answer);
    EXPECT_EQ(m.Request, 1);
    EXPECT_EQ(FrameDecoder::Text(answer, m), QStringLiteral("ReadSVer = V2.1（应答 #1）"));

    std::vector<uint8_t> bad = Framed(0x25, {0x19, 0, 0, 0, 0});
    bad[8] ^= 1; // checksum
    const FrameDecoder::Frame broken{false, false, 0x25, false, bad.data(), int(bad.size())};
    EXPECT_EQ(FrameDecoder::Text(broken, decoder.Take(3, broken)), QStringLiteral("不是节点帧（无对应请求）"));
}

} // namespace

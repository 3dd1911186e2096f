// The status texts of refusals and of failures the link explains.
#include "node/NodeMessages.h"

#include "node/NodeCatalogue.h"

#include <gtest/gtest.h>

// The expected texts are UTF-8 literals, hence fromUtf8; reading them as Latin-1 would garble the
// Chinese. The code is streamed in hex so that a failure can be matched to its row.
TEST(NodeMessages, RefusalsNameTheAbortCodeAndItsMeaning)
{
    const struct {
        uint32_t Code;
        const char* Text;
    } cases[] = {
        {0x06020000, "节点拒绝：0x06020000 对象不存在"},
        {0x06010002, "节点拒绝：0x06010002 对象只读"},
        {0x06090030, "节点拒绝：0x06090030 数值超出范围"},
        {0x08000020, "节点拒绝：0x08000020 无法存储"},
        {0x05040001, "节点拒绝：0x05040001 命令无效"},
        {0x06090011, "节点拒绝：0x06090011 子索引不存在"},
        // Codes without a meaning of their own: all eight digits, and a plain word.
        {0x12345678, "节点拒绝：0x12345678 未知的中止代码"},
        {0x00000001, "节点拒绝：0x00000001 未知的中止代码"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NodeMessages::RefusalText(c.Code), QString::fromUtf8(c.Text)) << std::hex << c.Code;
}

// The full-width colon belongs to the reason: with an empty reason the status comes back
// unchanged, with no colon left hanging.
TEST(NodeMessages, AReasonFollowsTheStatusOnlyWhenThereIsOne)
{
    EXPECT_EQ(NodeMessages::WithReason(QStringLiteral("命令发送失败"), {}), QStringLiteral("命令发送失败"));
    EXPECT_EQ(NodeMessages::WithReason(QStringLiteral("命令发送失败"), QStringLiteral("CAN device can0 is not open")),
              QStringLiteral("命令发送失败：CAN device can0 is not open"));
}

// Value is the 16-bit word as sent, so range ends must be read as signed tenths: uint16_t(-205)
// shows as "-20.5 %". The -5 case has a whole part of zero and must still keep its minus sign.
// Bit-rate code 4 names a different rate on each link, and code 14, past the CAN list, shows as
// the bare number.
TEST(NodeMessages, WrittenValuesAreShownInTheRowsUnits)
{
    const struct {
        int Tag;
        uint16_t Value;
        bool IsCan;
        const char* Text;
    } cases[] = {
        {WriteRangeH, 200, false, "20 %"},
        {WriteRangeH, 1000, true, "100 %"},
        {WriteRangeL, uint16_t(-205), false, "-20.5 %"},
        {WriteRangeL, uint16_t(-5), false, "-0.5 %"},
        {WriteInterv, 300, true, "300 ms"},
        {WriteNode, 0x1A, false, "1A"},
        {WriteBaud, 4, false, "115.2k"},
        {WriteBaud, 4, true, "250k"},
        {WriteBaud, 14, true, "代码 14"},
        {3, 0xBEEF, false, "0xBEEF"}, // a row without a known meaning
    };
    for (const auto& c : cases)
        EXPECT_EQ(NodeMessages::WrittenValue(c.Tag, c.Value, c.IsCan, QLocale::c()),
                  QString::fromUtf8(c.Text))
            << c.Text;
}

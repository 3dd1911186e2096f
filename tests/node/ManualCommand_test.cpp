/*
 * Checks how typed text becomes a ManualCommand, and how the priority field is read, using the
 * static functions of TNodeOps, so nothing is sent. The second argument of ParseManual picks the
 * RS485 rules (false) or the CAN rules (true). Data that is not hex only cuts the bytes short,
 * whereas a bad raw identifier throws ConvertError.
 */
#include "node/TNodeOps.h"
#include "settings/Convert.h"

#include <gtest/gtest.h>

namespace {

// Takes just the Len bytes in use, so a comparison checks the length too.
std::vector<int> DataOf(const ManualCommand& m)
{
    return std::vector<int>(m.Data, m.Data + m.Len);
}

// The text is trimmed, then cut or filled with zeros on the right to ten characters, and converted
// pair by pair up to the first pair that is not hex. "12 34" splits into "12", " 3" and so on,
// which leaves one byte.
TEST(ManualCommand, Rs485TextBecomesTenCharacters)
{
    const struct {
        const char* Typed;
        const char* Text;
        std::vector<int> Bytes;
    } cases[] = {
        {"10", "1000000000", {0x10, 0, 0, 0, 0}},
        {"1", "1000000000", {0x10, 0, 0, 0, 0}}, // the digit is the high half
        {"ABCDEF0123456789", "ABCDEF0123", {0xAB, 0xCD, 0xEF, 0x01, 0x23}},
        {"", "0000000000", {0, 0, 0, 0, 0}},
        {" \t1A\r ", "1A00000000", {0x1A, 0, 0, 0, 0}},
        // Inner spaces count as characters and end the conversion at their pair.
        {"12 34", "12 3400000", {0x12}},
        {"zz", "zz00000000", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        const ManualCommand m = TNodeOps::ParseManual(c.Typed, false);
        EXPECT_EQ(m.Kind, ManualCommand::Rs485);
        EXPECT_EQ(m.Text, c.Text);
        EXPECT_EQ(DataOf(m), c.Bytes);
    }
}

// A space makes the command raw, with the hex identifier before it; otherwise the text is data for
// the node, eight bytes at most. CAN data is not padded, and an odd last digit is dropped: "123"
// gives 0x12 alone. The identifier's width is not checked here, so FFFFFFFF passes.
TEST(ManualCommand, CanNodeAndRawForms)
{
    const struct {
        const char* Typed;
        ManualCommand::Form Kind;
        uint32_t Id;
        std::vector<int> Bytes;
    } cases[] = {
        {"4000100100000000", ManualCommand::CanNode, 0, {0x40, 0, 0x10, 0x01, 0, 0, 0, 0}},
        {"123", ManualCommand::CanNode, 0, {0x12}},
        {"", ManualCommand::CanNode, 0, {}},
        {"400010010000000099", ManualCommand::CanNode, 0, {0x40, 0, 0x10, 0x01, 0, 0, 0, 0}},
        {"601 40001001", ManualCommand::CanRaw, 0x601, {0x40, 0, 0x10, 0x01}},
        {"18FF1234 0102", ManualCommand::CanRaw, 0x18FF1234, {0x01, 0x02}},
        {"FFFFFFFF 01", ManualCommand::CanRaw, 0xFFFFFFFF, {0x01}},
        // The data text starts with the second space: no data bytes.
        {"601  40", ManualCommand::CanRaw, 0x601, {}},
        {"601 ", ManualCommand::CanRaw, 0x601, {}},
        {"601 4G22", ManualCommand::CanRaw, 0x601, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        const ManualCommand m = TNodeOps::ParseManual(c.Typed, true);
        EXPECT_EQ(m.Kind, c.Kind);
        EXPECT_EQ(m.Id, c.Id);
        EXPECT_EQ(DataOf(m), c.Bytes);
    }
}

// CAN text is not trimmed at the front: a leading space leaves the identifier empty, hence the
// bare '$'. 1FFFFFFFF needs 33 bits.
TEST(ManualCommand, BadRawIdentifierNamesTheDollarText)
{
    const struct {
        const char* Typed;
        const char* Message;
    } cases[] = {
        {" 601 40", "'$' is not a valid integer value"},
        {"XYZ 00", "'$XYZ' is not a valid integer value"},
        {"1FFFFFFFF 00", "'$1FFFFFFFF' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            TNodeOps::ParseManual(c.Typed, true);
            ADD_FAILURE() << "no error for " << c.Typed;
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

// Text that is no hex number gives 0 instead of an error, and of "123" the last two digits count.
TEST(ManualCommand, Priority)
{
    const struct {
        const char* Text;
        int Priority;
    } cases[] = {{"1F", 0x1F}, {"123", 0x23}, {"", 0}, {"XY", 0}, {"08", 8}, {"00", 0}, {"-1", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TNodeOps::GetPriority(c.Text), c.Priority) << c.Text;
}

} // namespace

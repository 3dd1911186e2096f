// The link's colour from the frames as they come, on a clock the test drives.
#include "app/LinkHealth.h"
#include "node/NodeCatalogue.h"

#include <gtest/gtest.h>
#include <array>
#include <functional>

namespace {
using namespace std::chrono_literals;
using State = LinkHealth::State;

// Every time in these tests is an offset from this default-constructed point, so no result depends
// on the machine's clock.
const LinkHealth::Time T0{};

// Each row replays Steps on its own LinkHealth and then asks for the colour at Now. std::function
// lets lambdas of different types share one array.
struct Case {
    const char* Name;
    std::function<void(LinkHealth&)> Steps;
    LinkHealth::Time Now;
    State Expected;
};

TEST(LinkHealth, ColourFollowsWhatTheNodeAnswers)
{
    // The 2 s limit is inclusive and runs from the ask, not from the last frame heard: asked at T0
    // + 1 s, the link is still Hearing at T0 + 3 s and Silent 1 ms later. With no ask open and no
    // reports due, silence does not count, so an answered link is still Hearing after an hour.
    const Case cases[] = {
        {"never opened", [](LinkHealth&) {}, T0, State::Lost},
        {"did not open", [](LinkHealth& h) { h.Opened(false); }, T0 + 1s, State::Lost},
        {"open, nothing heard yet", [](LinkHealth& h) { h.Opened(true); }, T0 + 1s, State::Silent},
        {"answered", [](LinkHealth& h) { h.Opened(true); h.Asked(T0); h.Heard(T0 + 5ms); }, T0 + 1h, State::Hearing},
        {"asked 2 s ago, no answer yet",
         [](LinkHealth& h) { h.Opened(true); h.Heard(T0); h.Asked(T0 + 1s); }, T0 + 3s, State::Hearing},
        {"asked more than 2 s ago, no answer",
         [](LinkHealth& h) { h.Opened(true); h.Heard(T0); h.Asked(T0 + 1s); }, T0 + 3s + 1ms, State::Silent},
        {"the first unanswered ask counts",
         [](LinkHealth& h) { h.Opened(true); h.Heard(T0); h.Asked(T0); h.Asked(T0 + 2s); }, T0 + 2s + 1ms,
         State::Silent},
        {"reports coming", [](LinkHealth& h) { h.Opened(true); h.Reporting(true, T0); h.Heard(T0 + 1900ms); },
         T0 + 3s, State::Hearing},
        {"reports stopped coming", [](LinkHealth& h) { h.Opened(true); h.Reporting(true, T0); h.Heard(T0 + 100ms); },
         T0 + 2101ms, State::Silent},
        {"reports switched off", [](LinkHealth& h) {
             // Switching reports off ends the wait for them. Otherwise a minute of quiet would
             // turn the link Silent, as in the row above.
             h.Opened(true); h.Reporting(true, T0); h.Heard(T0 + 100ms); h.Reporting(false, T0 + 200ms);
         }, T0 + 1min, State::Hearing},
        {"lost", [](LinkHealth& h) { h.Opened(true); h.Heard(T0); h.Lost(); }, T0 + 1s, State::Lost},
        {"back, node not heard", [](LinkHealth& h) { h.Opened(true); h.Heard(T0); h.Lost(); h.Opened(true); },
         T0 + 1s, State::Silent},
        {"back, node heard", [](LinkHealth& h) {
             // Opening again is not enough to be Hearing: the frame heard before the loss no
             // longer counts, so it takes one after the reopening.
             h.Opened(true); h.Heard(T0); h.Lost(); h.Opened(true); h.Heard(T0 + 2s);
         }, T0 + 3s, State::Hearing},
        {"line held by a scan", [](LinkHealth& h) { h.Opened(true); h.Heard(T0); h.Held(); }, T0 + 1s, State::Silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LinkHealth h;
        c.Steps(h);
        EXPECT_EQ(h.At(c.Now), c.Expected);
    }
}

TEST(LinkHealth, AgeIsSinceTheNodesLastFrameOnAnyLink)
{
    LinkHealth h;
    // Before any frame the age is empty rather than zero, so "never heard" cannot pass for "heard
    // just now".
    EXPECT_FALSE(h.Age(T0).has_value());
    h.Opened(true);
    h.Heard(T0 + 1s);
    EXPECT_EQ(h.Age(T0 + 3500ms), 2500ms);
    h.Lost();
    h.Opened(true);
    // The stamp of the last frame survives the loss and the reopening: 4 s - 1 s = 3000 ms.
    // HeardSinceOpened starts over, so the two can disagree.
    EXPECT_EQ(h.Age(T0 + 4s), 3000ms);
    EXPECT_FALSE(h.HeardSinceOpened());
    EXPECT_EQ(h.Age(T0), 0ms); // a frame stamped after the moment asked never shows a negative age
}

TEST(LinkHealth, WhichFramesAskAndWhichAreTheNodes)
{
    const uint8_t node = 0x25;
    // Byte 2 carries the node address and byte 3 the command. The lines below swap byte 3 alone.
    std::array<uint8_t, 10> serial{0xFE, 0xCA, node, 0x1A, 0, 0, 0, 0, 0, 0x0A};
    EXPECT_TRUE(LinkHealth::ExpectsAnswer(false, node, 10, serial.data(), node));
    serial[3] = NodeCatalogue::StopRptCommand()[0]; // the node answers the stop with nothing
    EXPECT_FALSE(LinkHealth::ExpectsAnswer(false, node, 10, serial.data(), node));
    serial[3] = NodeCatalogue::StartRptCommand()[0]; // answered by the reports
    EXPECT_TRUE(LinkHealth::ExpectsAnswer(false, node, 10, serial.data(), node));

    const std::array<uint8_t, 8> request{0x40, 0x0B, 0x10, 0, 0, 0, 0, 0};
    EXPECT_TRUE(LinkHealth::ExpectsAnswer(true, 0x600 + node, 8, request.data(), node));
    // High bits set in the identifier must not hide the request: its low part is still 0x600 +
    // 0x25 = 0x625.
    EXPECT_TRUE(LinkHealth::ExpectsAnswer(true, 0x1F000000 | (0x600 + node), 8, request.data(), node));
    EXPECT_FALSE(LinkHealth::ExpectsAnswer(true, 0x600 + node + 1, 8, request.data(), node));
    const auto start = NodeCatalogue::StartRptCanData();
    const auto stop = NodeCatalogue::StopRptCanData();
    // Start and stop go out under the bare node number as identifier with two data bytes, so here
    // the data decides whether an answer is due.
    EXPECT_TRUE(LinkHealth::ExpectsAnswer(true, node, 2, start.data(), node));
    EXPECT_FALSE(LinkHealth::ExpectsAnswer(true, node, 2, stop.data(), node));

    EXPECT_TRUE(LinkHealth::FromNode(false, node, node));
    EXPECT_FALSE(LinkHealth::FromNode(false, 0x26, node));
    EXPECT_TRUE(LinkHealth::FromNode(true, 0x580 + node, node));
    EXPECT_TRUE(LinkHealth::FromNode(true, 0x180 + node, node));
    // 0x581 is 0x580 + 1, a frame of node 1. Node 0x25 sends under 0x5A5.
    EXPECT_FALSE(LinkHealth::FromNode(true, 0x581, node));
}
} // namespace

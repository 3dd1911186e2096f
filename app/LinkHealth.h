#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

// Whether the link in force hears its node, for the status bar's colour: lost (the link is
// down or did not open), silent (open, but the node has not answered what was asked of it for
// more than SilentAfter, its reports stopped coming, or nothing came from it since the link
// opened), or hearing. Fed with the frames as they come; asked with the time of asking, so a
// test drives its own clock.
class LinkHealth {
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;
    static constexpr std::chrono::milliseconds SilentAfter{2000};

    enum class State { Lost, Silent, Hearing };

    // The link opened (or came back): nothing heard from the node on it yet. ok false: it did
    // not open.
    void Opened(bool ok);
    // The link was lost, or something else holds its line (held: said as silent, not lost).
    void Lost();
    void Held();
    // A frame to the node that asks for an answer (a request, the start of the reports).
    void Asked(Time at);
    // A frame from the node.
    void Heard(Time at);
    // The node is meant to be reporting from at on (or no longer).
    void Reporting(bool on, Time at);

    State At(Time now) const;
    // Since the last frame from the node, on any link; nullopt before the first.
    std::optional<std::chrono::milliseconds> Age(Time now) const;
    std::optional<Time> LastHeard() const { return Last; }
    // Something came from the node since the link opened.
    bool HeardSinceOpened() const { return HeardOnLink; }

    // For the window's frames: whether a sent frame expects an answer from node (RS485: every
    // command but the stop of the reports; CAN: a request to 0x600 + node, or the start of the
    // reports), and whether a received one is the node's.
    static bool ExpectsAnswer(bool hasId, int32_t id, int len, const uint8_t* data, uint8_t node);
    static bool FromNode(bool hasId, int32_t id, uint8_t node);

private:
    bool Open = false;
    bool HeldByOther = false;
    bool HeardOnLink = false;
    std::optional<Time> Last;        // the last frame from the node
    std::optional<Time> Unanswered;  // the first ask since the last frame from the node
    std::optional<Time> ReportsFrom; // reports are meant to come since then
};

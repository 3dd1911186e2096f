#include "app/LinkHealth.h"

#include "node/NodeCatalogue.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int SerialFrameLen = 10;
constexpr int SerialCodeByte = 3;
constexpr int32_t CanRequestBase = 0x600;
constexpr int32_t CanIdMask = 0x7FF; // the priority of an extended identifier sits above
constexpr int32_t CanNodeMask = 0x7F;
}

void LinkHealth::Opened(bool ok)
{
    Open = ok;
    HeldByOther = false;
    HeardOnLink = false;
    Unanswered.reset();
}

void LinkHealth::Lost()
{
    Open = false;
    HeldByOther = false;
    HeardOnLink = false;
    Unanswered.reset();
}

void LinkHealth::Held()
{
    HeldByOther = true;
}

void LinkHealth::Asked(Time at)
{
    if (!Unanswered)
        Unanswered = at;
}

void LinkHealth::Heard(Time at)
{
    Last = at;
    HeardOnLink = true;
    Unanswered.reset();
}

void LinkHealth::Reporting(bool on, Time at)
{
    if (!on)
        ReportsFrom.reset();
    else if (!ReportsFrom)
        ReportsFrom = at;
}

LinkHealth::State LinkHealth::At(Time now) const
{
    if (!Open)
        return State::Lost;
    if (HeldByOther || !HeardOnLink)
        return State::Silent;
    if (Unanswered && now - *Unanswered > SilentAfter)
        return State::Silent;
    if (ReportsFrom && now - std::max(*ReportsFrom, *Last) > SilentAfter)
        return State::Silent;
    return State::Hearing;
}

std::optional<std::chrono::milliseconds> LinkHealth::Age(Time now) const
{
    if (!Last)
        return std::nullopt;
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(now - *Last));
}

bool LinkHealth::ExpectsAnswer(bool hasId, int32_t id, int len, const uint8_t* data, uint8_t node)
{
    if (!data)
        return false;
    if (!hasId)
        return len == SerialFrameLen && data[SerialCodeByte] != NodeCatalogue::StopRptCommand()[0];
    if ((id & CanIdMask) == CanRequestBase + node)
        return true;
    const auto start = NodeCatalogue::StartRptCanData();
    return (id & CanIdMask) == node && len == int(start.size()) && std::memcmp(data, start.data(), start.size()) == 0;
}

bool LinkHealth::FromNode(bool hasId, int32_t id, uint8_t node)
{
    return hasId ? (id & CanNodeMask) == node : id == node;
}

#pragma once
// The four links a node test runs on: RS485 and CAN, each direct and through the adapter card.
#include <ostream>
#include <string>

struct LinkKind {
    const char* Name;
    bool IsCan;
    bool IsCard;
};

inline void PrintTo(const LinkKind& k, std::ostream* os)
{
    *os << k.Name;
}

inline constexpr LinkKind AllLinkKinds[] = {
    {"Rs485", false, false},
    {"Rs485Card", false, true},
    {"CanCard", true, true},
    {"Can", true, false},
};

// Test names from the link: "Links/ParamTest.Case/Rs485".
template <class Info>
std::string LinkKindName(const Info& info)
{
    return info.param.Name;
}

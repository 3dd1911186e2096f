#include "link/TSelectedRoute.h"

#include "settings/CommSettings.h"

TSelectedRoute::TSelectedRoute(const CommSettings& settings, TSerialMod& serial, TCanLink& can)
    : Settings(settings), Serial(serial, can), Can(can), CardCan(serial, can)
{
}

NodeRoute& TSelectedRoute::Current()
{
    if (!Settings.IsCAN)
        return Serial;
    return Settings.IsCard ? static_cast<NodeRoute&>(CardCan) : Can;
}

bool TSelectedRoute::ThroughCard() const
{
    return Settings.IsCard;
}

const NodeRoute& TSelectedRoute::Current() const
{
    return const_cast<TSelectedRoute*>(this)->Current();
}

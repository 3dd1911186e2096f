#include "link/TCardCanRoute.h"

#include "link/TCanLink.h"
#include "link/TSerialMod.h"

TCardCanRoute::TCardCanRoute(TSerialMod& serial, TCanLink& can)
    : TCanRoute(can), Serial(serial), Line(serial, can)
{
}

bool TCardCanRoute::ReportQueued()
{
    // Reports an exchange set aside wait in the CAN link itself.
    return Can.HeldReports() > 0 || Serial.InputQueued(CardChannelCan);
}

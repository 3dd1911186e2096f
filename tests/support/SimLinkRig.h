#pragma once
#include "link/TCanLink.h"
#include "link/TSerialMod.h"
#include "settings/CommSettings.h"
#include "sim/SimNode.h"

#include <QString>
#include <memory>

// The real link classes with the in-process simulated node behind the port or the device.
class SimLinkRig {
public:
    SimLinkRig(bool isCan, bool isCard, uint8_t node);
    ~SimLinkRig();
    // Opens the link the settings select; the status text when it did not open, else empty.
    QString Open();

    CommSettings S;
    std::shared_ptr<SimNode> Node;
    std::unique_ptr<TSerialMod> Serial;
    std::unique_ptr<TCanLink> Can;
};

#pragma once
#include "link/TCanLink.h"
#include "link/TClock.h"
#include "link/TSerialMod.h"
#include "node/TNodeOps.h"
#include "node/TNodeSession.h"
#include "settings/CommSettings.h"
#include "sim/SimNode.h"

#include <QString>
#include <memory>

// The real link classes with the in-process simulated node behind the port or the device.
class SimLinkRig {
public:
    // clock: what the simulated node goes by (a test's driven clock, or the steady one).
    SimLinkRig(bool isCan, bool isCard, uint8_t node, TClock& clock = TClock::Steady());
    ~SimLinkRig();
    // Opens the link the settings select; the status text when it did not open, else empty.
    QString Open();
    // A node session on the same simulated node, with S as it stands at the first call and
    // opened: the link in force of a window.
    TNodeSession& Session();

    TClock& Clock;
    CommSettings S;
    std::shared_ptr<SimNode> Node;
    std::unique_ptr<TSerialMod> Serial;
    std::unique_ptr<TCanLink> Can;
    // The node operations over Serial and Can, with the C locale's texts.
    std::unique_ptr<TNodeOps> Ops;

private:
    std::unique_ptr<TNodeSession> OwnSession;
};

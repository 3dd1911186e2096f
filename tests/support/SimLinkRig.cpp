#include "tests/support/SimLinkRig.h"

#include "link/TLinkOpener.h"
#include "sim/SimBytePort.h"
#include "sim/SimCanDevice.h"

SimLinkRig::SimLinkRig(bool isCan, bool isCard, uint8_t node, TClock& clock) : Clock(clock)
{
    S.IsCAN = isCan;
    S.IsCard = isCard;
    S.PortNo = 1;
    S.PortName = QStringLiteral("sim");
    S.SerialBaud = 115200;
    S.CANBaud = 250000;
    S.NodeAddr = node;
    Node = std::make_shared<SimNode>();
    Node->SetNode(node);
    Serial = std::make_unique<TSerialMod>(S);
    Serial->SetPortFactory([this] { return std::make_unique<SimBytePort>(Node, S.IsCard, SimFaults{}, Clock); });
    Can = std::make_unique<TCanLink>(S, *Serial);
    Can->SetDeviceFactory(
        [this](const CommSettings&) { return std::make_unique<SimCanDevice>(Node, SimFaults{}, QStringLiteral("sim"), Clock); });
    Ops = std::make_unique<TNodeOps>(S, *Serial, *Can, QLocale::c());
}

TNodeSession& SimLinkRig::Session()
{
    if (!OwnSession) {
        OwnSession = std::make_unique<TNodeSession>(S);
        OwnSession->UseSimulatedNode(Node);
        OwnSession->Open(false);
    }
    return *OwnSession;
}

SimLinkRig::~SimLinkRig()
{
    OwnSession.reset();
    Ops.reset();
    Can->CloseCanDevice(); // the receive thread stops before the device goes
}

QString SimLinkRig::Open()
{
    const TLinkOpener::Result r = TLinkOpener(S, *Serial, *Can).OpenLink(false);
    return r.Ok ? QString() : (r.State.isEmpty() ? QStringLiteral("not open") : r.State);
}

#pragma once
#include "link/TLinkOpener.h"

#include <QObject>
#include <QString>
#include <memory>

class ExchangeSink;
class SimNode;
class TCanLink;
class TLinkReconnector;
class TNodeOps;
class TReportWatch;
class TSerialMod;
struct CommSettings;

// One node behind the link the settings select, for every front end: the serial and CAN
// links, the opener and the reconnection, the node operations over them and the watch of
// the node's reports, built and torn down in the one order that is safe. A simulated node
// can stand behind both links in place of hardware.
class TNodeSession : public QObject {
    Q_OBJECT
public:
    // The settings are read at every exchange; they must outlive the session.
    explicit TNodeSession(CommSettings& settings, QObject* parent = nullptr);
    ~TNodeSession() override;

    CommSettings& Settings() const { return S; }
    TSerialMod& Serial() const { return *SerialLink; }
    TCanLink& Can() const { return *CanLink; }
    TNodeOps& Ops() const { return *NodeOps; }
    TReportWatch& Reports() const { return *Watch; }

    // Where both links report every frame; nullptr for nowhere.
    void SetExchangeSink(ExchangeSink* sink);

    // From now on the simulated node answers on both links, at whatever port or device the
    // settings name.
    void UseSimulatedNode(std::shared_ptr<SimNode> node);
    // The simulated node, or nullptr on hardware.
    SimNode* Simulated() const { return Sim.get(); }
    // Puts the simulated node at the settings' address and bit rate, behind a port that
    // speaks the framing they choose (with or without the adapter card).
    void PlaceSimulatedNode();

    // Opens the link the settings select (afterDialog: see TLinkOpener::OpenLink) and
    // watches it from then on; while the link is down this is a retry.
    TLinkOpener::Result Open(bool afterDialog);
    // Whether a lost link is opened again once a second (the default) or only reported.
    void SetRetrying(bool on);

    // True from a loss until the link is open again.
    bool IsDown() const;
    QString DownReason() const;
    // True once the port or device of the open link failed, until it is open again.
    bool LinkLost() const;
    // Why it was lost, as the port or device said.
    QString LostReason() const;

signals:
    // The open link failed; reports pause until it is back.
    void Lost(const QString& link, const QString& reason);
    // The link is open again; reports that were on are asked for after this.
    void Reconnected(const QString& link);
    // The port or device said it failed (also on the way to a loss, and during retries).
    void LinkError(const QString& reason);
    // The port or device of the open link failed.
    void PortLost(const QString& reason);

private:
    void UseSimulatedPort();

    CommSettings& S;
    std::shared_ptr<SimNode> Sim;
    std::unique_ptr<TSerialMod> SerialLink;
    std::unique_ptr<TCanLink> CanLink;
    std::unique_ptr<TNodeOps> NodeOps;
    std::unique_ptr<TLinkOpener> Opener;
    std::unique_ptr<TLinkReconnector> Reconnector;
    std::unique_ptr<TReportWatch> Watch;
};

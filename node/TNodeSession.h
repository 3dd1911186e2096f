#pragma once
#include "link/TLinkOpener.h"
#include "settings/CommSettings.h"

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

// One node behind the link in force, for every front end: the serial and CAN links, the
// opener and the reconnection, the one node-operations object over them and the watch of
// the node's reports, built and torn down in the one order that is safe. The link carries a
// copy of the settings of its own: nothing the owner or a dialog changes afterwards reaches
// it until the owner opens it with others. A simulated node can stand behind both links in
// place of hardware.
class TNodeSession : public QObject {
    Q_OBJECT
public:
    explicit TNodeSession(const CommSettings& settings, QObject* parent = nullptr);
    ~TNodeSession() override;

    // The settings the link in force was opened from (its own copy).
    const CommSettings& Settings() const { return InForce; }
    // The settings the next Open uses, copied; a link open with other settings closes first.
    void UseSettings(const CommSettings& settings);
    TSerialMod& Serial() const { return *SerialLink; }
    TCanLink& Can() const { return *CanLink; }
    TNodeOps& Ops() const { return *NodeOps; }
    TReportWatch& Reports() const { return *Watch; }

    // Where both links report every frame; nullptr for nowhere.
    void SetExchangeSink(ExchangeSink* sink);
    // Another session on the same hardware (a scan's own link): the simulated node, when
    // there is one, answers it too, and its frames go where this session's go.
    void Equip(TNodeSession& other) const;
    // The port or device the settings in force use (a serial path, or a CAN device); two
    // sessions with the same line cannot both use it at once.
    QString Line() const;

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

    // Something else uses the line for a while (a scan of the same port, a restore): until
    // Release, the reports pause and IsHeld tells what runs on the link (a cycle) to wait.
    // closeLink: the port or device is given up meanwhile, and opened again by Release.
    void Hold(const QString& by, bool closeLink);
    void Release();
    bool IsHeld() const { return !HeldBy.isEmpty(); }
    // Who holds the line, for the status bar; empty when nobody does.
    const QString& Holder() const { return HeldBy; }

signals:
    // The open link failed; reports pause until it is back.
    void Lost(const QString& link, const QString& reason);
    // The link is open again; reports that were on are asked for after this.
    void Reconnected(const QString& link);
    // The port or device said it failed (also on the way to a loss, and during retries).
    void LinkError(const QString& reason);
    // The port or device of the open link failed.
    void PortLost(const QString& reason);
    // Something else holds the line (see Hold); what runs on the link waits.
    void LineHeld(const QString& by);
    // The line is the link's again (reopened when it was given up: link names it, empty
    // when it did not open and the loss follows).
    void LineReleased(const QString& link);

private:
    void UseSimulatedPort();

    CommSettings InForce;
    std::shared_ptr<SimNode> Sim;
    ExchangeSink* Sink = nullptr;
    bool Opened = false; // the owner asked for the link at least once
    QString HeldBy;
    bool HeldClosed = false;
    std::unique_ptr<TSerialMod> SerialLink;
    std::unique_ptr<TCanLink> CanLink;
    std::unique_ptr<TNodeOps> NodeOps;
    std::unique_ptr<TLinkOpener> Opener;
    std::unique_ptr<TLinkReconnector> Reconnector;
    std::unique_ptr<TReportWatch> Watch;
};

#include "cli/CliSession.h"

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliLanguage.h"
#include "cli/ExchangePrinter.h"
#include "link/LogFileSink.h"
#include "link/TCanLink.h"
#include "link/TLinkOpener.h"
#include "link/TLinkReconnector.h"
#include "link/TSerialMod.h"
#include "node/TNodeOps.h"
#include "settings/BaudTables.h"
#include "sim/SimBytePort.h"
#include "sim/SimCanDevice.h"
#include "sim/SimNode.h"

#include <QFileInfo>

CliSession::CliSession(CliContext& context, const CliCommand& command)
    : C(context), Command(command)
{
    CommSettings& s = C.Settings;
    Printer = std::make_unique<ExchangePrinter>(C.Options.Verbose > 0 ? &C.Err : nullptr);
    Serial = std::make_unique<TSerialMod>(s);
    Can = std::make_unique<TCanLink>(s, *Serial);
    if (C.Options.Simulate) {
        Node = std::make_shared<SimNode>();
        if (s.NodeAddr >= 1 && s.NodeAddr <= 0x7F)
            Node->SetNode(s.NodeAddr);
        // The link still checks the rates; nothing chose a node: ask the node where it is.
        s.FillForSimulation(Node->Node());
        Serial->SetPortFactory(
            [this] { return std::make_unique<SimBytePort>(Node, C.Settings.IsCard); },
            QStringLiteral("simulated"));
        Can->SetDeviceFactory(
            [this](const CommSettings&) { return std::make_unique<SimCanDevice>(Node); });
    }
    auto lost = [this](const QString&) {
        if (LostHandler)
            LostHandler();
    };
    QObject::connect(Serial.get(), &TSerialMod::LinkLost, Serial.get(), lost);
    QObject::connect(Can.get(), &TCanLink::LinkLost, Can.get(), lost);
    ExchangeSink* sink = Printer.get();
    if (!C.Options.LogFile.isEmpty()) {
        StartLog();
        sink = Log.get();
    }
    Serial->SetExchangeSink(sink);
    Can->SetExchangeSink(sink);
    NodeOps = std::make_unique<TNodeOps>(s, *Serial, *Can);
    Opener = std::make_unique<TLinkOpener>(s, *Serial, *Can);
    Reconnector = std::make_unique<TLinkReconnector>(*Opener, *Serial, *Can);
    Reconnector->SetRetrying(false);
}

CliSession::~CliSession()
{
    Reconnector.reset();
    Opener.reset();
    NodeOps.reset();
    Can->CloseCanDevice(); // stops the receive thread before the device goes
    Can.reset();
    Serial.reset();
    if (Log && Log->SkippedFrames() > 0)
        Warn(CliLanguage::tr("%1 RS485 frames not written to the CAN log %2 (use .csv)")
                 .arg(Log->SkippedFrames())
                 .arg(Log->FileName()));
}

void CliSession::StartLog()
{
    Log = std::make_unique<LogFileSink>(Printer.get());
    Log->SetFailureHandler([this](const QString& reason) { Warn(reason); });
    QString error;
    if (!Log->Open(C.Options.LogFile, &error))
        Warn(error);
}

void CliSession::Warn(const QString& what)
{
    C.Err << "veldrin-cli: " << CliLanguage::tr("log: %1").arg(what) << "\n";
    C.Err.flush();
}

bool CliSession::Open()
{
    const TLinkOpener::Result r = Reconnector->Reopen(false);
    State = r.State;
    if (!r.Ok) {
        Fail(r.State);
        // Without the file every link setting is zero, which reads like a broken port.
        const CommSettings& s = C.Settings;
        const bool serialUnset = (!s.IsCAN || s.IsCard)
                                 && (BaudToIndex(s.SerialBaud) < 0 || (s.PortName.isEmpty() && s.PortNo == 0));
        const bool canUnset = s.IsCAN && BaudToIndex(s.CANBaud) < 0;
        if ((serialUnset || canUnset) && !QFileInfo::exists(s.IniFileName)) {
            C.Err << "veldrin-cli: "
                  << CliLanguage::tr("no settings file %1: give the link with --rs485 or --can, "
                                     "--port, --baud or --can-baud")
                         .arg(s.IniFileName)
                  << "\n";
            C.Err.flush();
        }
    }
    return r.Ok;
}

int CliSession::Run(CliContext& c, const CliCommand& command, int argCount,
                    const std::function<int(CliSession&)>& body)
{
    if (c.Args().size() > argCount)
        return command.UsageError(c, CliLanguage::tr("unexpected argument '%1'").arg(c.Args()[argCount]));
    if (c.Args().size() < argCount)
        return command.UsageError(c, CliLanguage::tr("missing argument"));
    CliSession session(c, command);
    if (!session.Open())
        return CliContext::Failed;
    return body(session);
}

uint8_t CliSession::Priority() const
{
    return C.Options.Priority;
}

NodeTarget CliSession::Target() const
{
    return {C.Settings.NodeAddr, Priority()};
}

bool CliSession::LinkLost() const
{
    return Serial->IsLost() || Can->IsLost() || Reconnector->IsDown();
}

void CliSession::KeepReconnecting(std::function<void()> back)
{
    Reconnector->SetRetrying(true);
    auto say = [this](const QString& text) {
        C.Err << "veldrin-cli: " << Command.Name() << ": " << text << "\n";
        C.Err.flush();
    };
    QObject::connect(Reconnector.get(), &TLinkReconnector::Lost, Reconnector.get(),
                     [say](const QString& link, const QString& reason) {
                         say(CliLanguage::tr("link lost: %1: %2; reconnecting every second")
                                 .arg(link, reason));
                     });
    QObject::connect(Reconnector.get(), &TLinkReconnector::Reconnected, Reconnector.get(),
                     [this, say, back = std::move(back)](const QString& link) {
                         State = link;
                         say(CliLanguage::tr("reconnected: %1").arg(link));
                         if (back)
                             back();
                     });
}

int CliSession::Fail(const QString& why)
{
    QString text = why;
    if (text.isEmpty() && LinkLost())
        text = CliLanguage::tr("link lost: %1")
                   .arg(Serial->IsLost()  ? Serial->LostReason()
                        : Can->IsLost()   ? Can->LostReason()
                                          : Reconnector->Reason());
    C.Err << "veldrin-cli: " << Command.Name() << ": " << text << "\n";
    C.Err.flush();
    return CliContext::Failed;
}

int CliSession::Fail(const NodeOutcome& outcome)
{
    return Fail(LinkLost() ? QString() : outcome.Text());
}

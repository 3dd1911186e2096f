#include "cli/CliSession.h"

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliLanguage.h"
#include "cli/ExchangePrinter.h"
#include "link/LogFileSink.h"
#include "link/TCanLink.h"
#include "link/TLinkOpener.h"
#include "link/TSerialMod.h"
#include "node/TNodeOps.h"
#include "settings/BaudTables.h"
#include "sim/SimBytePort.h"
#include "sim/SimCanDevice.h"
#include "sim/SimNode.h"

CliSession::CliSession(CliContext& context, const CliCommand& command)
    : C(context), Command(command)
{
    CommSettings& s = C.Settings;
    Printer = std::make_unique<ExchangePrinter>(C.Options.Verbose > 0 ? &C.Err : nullptr);
    Serial = std::make_unique<TSerialMod>(s);
    Can = std::make_unique<TCanLink>(s, *Serial);
    if (C.Options.Simulate) {
        // The simulated node needs no port or bus of its own, but the link still checks the
        // rates, so a file without them gets the usual ones.
        if (s.PortName.isEmpty())
            s.PortName = QStringLiteral("simulated");
        if (BaudToIndex(s.SerialBaud) < 0)
            s.SerialBaud = 115200;
        if (BaudToIndex(s.CANBaud) < 0)
            s.CANBaud = 250000;
        Node = std::make_shared<SimNode>();
        if (s.NodeAddr >= 1 && s.NodeAddr <= 0x7F)
            Node->SetNode(s.NodeAddr);
        Serial->SetPortFactory([this] {
            return std::make_unique<SimBytePort>(Node, C.Settings.IsCard);
        });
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
}

CliSession::~CliSession()
{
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
    TLinkOpener opener(C.Settings, *Serial, *Can);
    const TLinkOpener::Result r = opener.OpenLink(false);
    State = r.State;
    if (!r.Ok)
        Fail(r.State);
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

bool CliSession::LinkLost() const
{
    return Serial->IsLost() || Can->IsLost();
}

int CliSession::Fail(const QString& why)
{
    QString text = why;
    if (text.isEmpty() && LinkLost())
        text = CliLanguage::tr("link lost: %1")
                   .arg(Serial->IsLost() ? Serial->LostReason() : Can->LostReason());
    if (text.isEmpty())
        text = NodeOps->LastStatusText();
    C.Err << "veldrin-cli: " << Command.Name() << ": " << text << "\n";
    C.Err.flush();
    return CliContext::Failed;
}

// The "send" command: a manual command in hex, parsed as the main window parses it on the
// active link; prints the response line.
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliSession.h"
#include "cli/ExchangePrinter.h"
#include "node/TNodeOps.h"
#include "settings/Convert.h"

namespace {

int RunSend(CliContext& c);
const CliCommand sendCommand(QStringLiteral("send"), QStringLiteral("send TEXT"),
                             QStringLiteral("manual command: RS485 d0..d4, CAN DATA or \"ID DATA\""),
                             RunSend);

int RunSend(CliContext& c)
{
    if (c.Args().isEmpty())
        return sendCommand.UsageError(c, QStringLiteral("a command text expected (\"\" for none)"));
    // Words given separately stand for one text with single spaces, so "601 40001001" may be
    // typed with or without quotes.
    const QString text = c.Args().join(u' ');
    try {
        TNodeOps::ParseManual(text, c.Settings.IsCAN); // bad input before the link opens
    } catch (const ConvertError& e) {
        return sendCommand.UsageError(c, e.Message());
    }
    return CliSession::Run(c, sendCommand, int(c.Args().size()), [&](CliSession& session) {
        if (!session.Ops().SendManualCommand(text, session.Priority()))
            return session.Fail();
        if (!session.Ops().ReadManualReply()) {
            // A refusal is still the node's answer: show it, then say what it means.
            if (session.Ops().LastStatus() == NodeStatus::Refused)
                c.Out << session.Exchanges().ResponseLine() << "\n";
            return session.Fail();
        }
        c.Out << session.Exchanges().ResponseLine() << "\n";
        return CliContext::Done;
    });
}

} // namespace

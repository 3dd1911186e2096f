// The "zero" command: the node's zero calibration; prints the new zero point.
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "node/TNodeOps.h"

namespace {

int RunZero(CliContext& c);
const CliCommand zeroCommand(QStringLiteral("zero"), QStringLiteral("zero"),
                             QT_TRANSLATE_NOOP("CliLanguage", "zero calibration, prints the new zero point"), RunZero, CliCommand::Output::Formatted);

int RunZero(CliContext& c)
{
    return CliSession::Run(c, zeroCommand, 0, [&](CliSession& session) {
        const NodeResult<QString> zero = session.Ops().CalibrateZero(session.Target());
        if (!zero.Value)
            return session.Fail(zero);
        CliOutput(c.Options.Format, c.Out).Record(*zero.Value, {{QStringLiteral("zero"), *zero.Value, true}});
        return CliContext::Done;
    });
}

} // namespace

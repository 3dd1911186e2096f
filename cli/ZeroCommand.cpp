// The "zero" command: the node's zero calibration; prints the new zero point.
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliSession.h"
#include "node/TNodeOps.h"

namespace {

int RunZero(CliContext& c);
const CliCommand zeroCommand(QStringLiteral("zero"), QStringLiteral("zero"),
                             QT_TRANSLATE_NOOP("CliLanguage", "zero calibration, prints the new zero point"), RunZero);

int RunZero(CliContext& c)
{
    return CliSession::Run(c, zeroCommand, 0, [&](CliSession& session) {
        const std::optional<QString> zero = session.Ops().CalibrateZero(session.Priority());
        if (!zero)
            return session.Fail();
        c.Out << *zero << "\n";
        return CliContext::Done;
    });
}

} // namespace

// The "save" command: the node stores its configuration.
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliSession.h"
#include "node/TNodeOps.h"

namespace {

int RunSave(CliContext& c);
const CliCommand saveCommand(QStringLiteral("save"), QStringLiteral("save"),
                             QT_TRANSLATE_NOOP("CliLanguage", "make the node store its configuration"), RunSave);

int RunSave(CliContext& c)
{
    return CliSession::Run(c, saveCommand, 0, [](CliSession& session) {
        // Success prints nothing here; the exit status alone tells it. A failed outcome goes
        // through session.Fail, whose return value becomes the status, as it does in the other
        // commands.
        const NodeOutcome saved = session.Ops().SaveConfig(session.Target());
        return saved.Ok() ? CliContext::Done : session.Fail(saved);
    });
}

} // namespace

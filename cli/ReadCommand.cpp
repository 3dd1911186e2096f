// The "read" command: one parameter of the node, printed as the main window shows it.
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliLanguage.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "node/NodeCatalogue.h"
#include "node/TNodeOps.h"

namespace {

int RunRead(CliContext& c);
const CliCommand readCommand(
    QStringLiteral("read"), QStringLiteral("read PARAM"),
    QT_TRANSLATE_NOOP("CliLanguage", "read %1"),
    [] { return NodeCatalogue::CliNames(false).join(u' '); }, RunRead, CliCommand::Output::Formatted);

int RunRead(CliContext& c)
{
    if (c.Args().size() != 1)
        return readCommand.UsageError(c, CliLanguage::tr("one parameter expected"));
    const ParamDef* param = NodeCatalogue::ByCliName(c.Args().first());
    if (!param || param->ReadTag < 0)
        return readCommand.UsageError(c, CliLanguage::tr("unknown parameter '%1'").arg(c.Args().first()));

    return CliSession::Run(c, readCommand, 1, [&](CliSession& session) {
        const NodeResult<ParamReading> read = session.Ops().ReadParam(param->ReadTag, session.Target());
        const std::optional<ParamReading>& r = read.Value;
        if (!r)
            return session.Fail(read);
        if (param->Decoder == ParamDecoder::BaudIndex && r->Index < 0)
            // The list selects nothing then; say why instead of printing a blank.
            return session.Fail(CliLanguage::tr("bit-rate code outside the list of the active link"));
        // A node address is shown in hex; as a number it is the address itself.
        const QString number = param->Decoder == ParamDecoder::NodeHex ? QString::number(r->Raw[0]) : QString();
        CliOutput(c.Options.Format, c.Out)
            .Value(QLatin1String(param->CliName), r->Text, r->Text2,
                   QByteArray(reinterpret_cast<const char*>(r->Raw.data()), qsizetype(r->Raw.size())),
                   number);
        return CliContext::Done;
    });
}

} // namespace

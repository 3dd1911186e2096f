// The "read" command: one parameter of the node, printed as the main window shows it.
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliLanguage.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "node/TNodeOps.h"

namespace {

int RunRead(CliContext& c);
const CliCommand readCommand(
    QStringLiteral("read"), QStringLiteral("read PARAM"),
    QT_TRANSLATE_NOOP("CliLanguage", "read baud node interval pos measure version rangel rangeh zero"), RunRead);

struct Param {
    const char* Name;
    int Tag;
};
constexpr Param Params[] = {
    {"baud", ReadBaud},      {"node", ReadNode},        {"interval", ReadInterv},
    {"pos", ReadPos},        {"measure", ReadMeasu},    {"version", ReadSVer},
    {"rangel", ReadRangeL},  {"rangeh", ReadRangeH},    {"zero", ReadZero},
};

int RunRead(CliContext& c)
{
    if (c.Args().size() != 1)
        return readCommand.UsageError(c, CliLanguage::tr("one parameter expected"));
    const Param* param = nullptr;
    for (const Param& p : Params)
        if (c.Args().first().compare(QLatin1String(p.Name), Qt::CaseInsensitive) == 0)
            param = &p;
    if (!param)
        return readCommand.UsageError(c, CliLanguage::tr("unknown parameter '%1'").arg(c.Args().first()));

    return CliSession::Run(c, readCommand, 1, [&](CliSession& session) {
        const std::optional<ParamReading> r = session.Ops().ReadParam(param->Tag, session.Priority());
        if (!r)
            return session.Fail();
        if (param->Tag == ReadBaud && r->Index < 0)
            // The list selects nothing then; say why instead of printing a blank.
            return session.Fail(CliLanguage::tr("bit-rate code outside the list of the active link"));
        CliOutput(c.Options.Format, c.Out)
            .Value(QLatin1String(param->Name), r->Text, param->Tag == ReadMeasu ? r->Text2 : QString(),
                   QByteArray(reinterpret_cast<const char*>(r->Raw.data()), qsizetype(r->Raw.size())));
        return CliContext::Done;
    });
}

} // namespace

// The "write" command: one parameter, with the value typed as the main window's control
// takes it.
#include "cli/CliCommand.h"
#include "cli/CliLanguage.h"
#include "cli/CliContext.h"
#include "cli/CliSession.h"
#include "node/TNodeOps.h"
#include "node/TParamTable.h"
#include "node/ValueFormat.h"
#include "settings/BaudTables.h"
#include "settings/Convert.h"

#include <QRegularExpression>

namespace {

int RunWrite(CliContext& c);
const CliCommand writeCommand(QStringLiteral("write"), QStringLiteral("write PARAM VALUE [--force]"),
                              QT_TRANSLATE_NOOP("CliLanguage", "write baud node interval rangel rangeh"), RunWrite);

// The tag and value to send, or a message for bad input.
struct Request {
    int Tag = -1;
    int32_t Value = 0;
    QString Error;
};

bool Matches(const QString& text, const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// A list item text ("115.2k") or its index in the active link's list, as BaudSel offers them.
Request BaudRequest(const QString& text, bool isCan)
{
    const QStringList items = isCan ? CanBaudItems() : SerialBaudItems();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return {WriteBaud, int32_t(i), {}};
    if (Matches(text, QStringLiteral("[0-9]{1,2}")) && text.toInt() < items.size())
        return {WriteBaud, text.toInt(), {}};
    return {-1, 0, CliLanguage::tr("bad bit rate '%1' (one of %2, or its index 0..%3)")
                       .arg(text, items.join(u' ')).arg(items.size() - 1)};
}

// A whole percent within the range up-down's limits, sent in tenths.
Request RangeRequest(int tag, const QString& text, int min, int max)
{
    const std::optional<int32_t> v = Matches(text, QStringLiteral("[-+]?[0-9]{1,4}"))
                                         ? ParseInt(text)
                                         : std::nullopt;
    if (!v || *v < min || *v > max)
        return {-1, 0, CliLanguage::tr("bad range end '%1' (whole percent %2..%3)").arg(text).arg(min).arg(max)};
    return {tag, *v * 10, {}};
}

// force: an RS485 node address outside 01..7F is sent (the window asks first).
Request MakeRequest(const QString& param, const QString& text, bool isCan, bool force)
{
    // Rows whose write carries a value; how the value is typed goes by the row.
    const ParamDef* def = NodeCatalogue::ByCliName(param);
    switch (def && def->WriteBits > 0 ? def->WriteTag : -1) {
    case WriteBaud:
        return BaudRequest(text, isCan);
    case WriteNode: {
        // The node box takes at most three hex digits.
        if (text.size() > 3)
            return {-1, 0, CliLanguage::tr("bad node number '%1' (at most 3 hex digits)").arg(text)};
        // The window's rule: what does not fit 8 bits, or is no CAN node, is not sent.
        const WriteCheck check = TParamTable::CheckWrite(
            *TParamTable::FindWrite(WriteNode), TNodeOps::NodeValueFromText(text), isCan);
        if (check.Result == WriteCheck::Refused)
            return {-1, 0, check.Text};
        if (check.Result == WriteCheck::Ask && !force)
            return {-1, 0, CliLanguage::tr("node number %1 is outside 01..7F: a scan will not find "
                                           "the node and CAN cannot reach it; add --force to send it")
                               .arg(ValueFormat::Hex2(check.Value))};
        return {WriteNode, int32_t(check.Value), {}};
    }
    case WriteInterv: {
        if (!Matches(text, QStringLiteral("[0-9]*")))
            return {-1, 0, CliLanguage::tr("bad interval '%1' (decimal digits)").arg(text)};
        const int32_t v = TNodeOps::IntervalValueFromText(text);
        // The node takes one byte: refuse what would arrive cut to its low 8 bits.
        if (v > 255)
            return {-1, 0, CliLanguage::tr("interval %1 too large (0..255 ms)").arg(v)};
        return {WriteInterv, v, {}};
    }
    case WriteRangeL:
        return RangeRequest(WriteRangeL, text, -100, 0);
    case WriteRangeH:
        return RangeRequest(WriteRangeH, text, 0, 100);
    default:
        return {-1, 0, CliLanguage::tr("unknown parameter '%1'").arg(param)};
    }
}

int RunWrite(CliContext& c)
{
    QStringList args = c.Args();
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() != 2)
        return writeCommand.UsageError(c, CliLanguage::tr("a parameter and a value expected"));
    Request req;
    try {
        req = MakeRequest(args[0], args[1].trimmed(), c.Settings.IsCAN, force);
    } catch (const ConvertError& e) {
        req.Error = e.Message();
    }
    if (req.Tag < 0)
        return writeCommand.UsageError(c, req.Error);

    return CliSession::Run(c, writeCommand, int(c.Args().size()), [&](CliSession& session) {
        TNodeOps& ops = session.Ops();
        const NodeOutcome written = ops.WriteParam(req.Tag, req.Value, session.Target());
        if (written.Ok())
            return CliContext::Done;
        // Sent, and nothing says it failed: said, but not an error.
        if (written.Status == NodeStatus::NotConfirmed) {
            c.Err << "veldrin-cli: " << writeCommand.Name() << ": " << written.Text() << "\n";
            return CliContext::Done;
        }
        return session.Fail(written);
    });
}

} // namespace

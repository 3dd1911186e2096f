#include "node/TParamAccess.h"

#include "node/NodeMessages.h"
#include "node/TNodeOps.h"
#include "node/TReadAllRun.h"
#include "settings/CommSettings.h"

TParamAccess::TParamAccess(const CommSettings& settings, TNodeOps& ops, const QLocale& locale)
    : Settings(settings), Ops(ops), Locale(locale)
{
}

RowResult TParamAccess::Finish(const ParamRow& row, const std::optional<ParamValue>& reply)
{
    RowResult r;
    r.Row = &row;
    // A CAN abort, or an RS485 write answered with the value still in force.
    if (Ops.LastReplyRefused() || Ops.LastStatus() == NodeStatus::WriteRefused) {
        r.Refused = true;
        r.AbortCode = Ops.LastAbortCode().value_or(0);
        r.Why = Ops.LastStatusText();
        return r;
    }
    if (!reply) {
        r.Unconfirmed = Ops.LastStatus() == NodeStatus::NotConfirmed;
        r.Why = Ops.LastStatusText();
        return r;
    }
    r.Ok = true;
    r.Value = *reply;
    return r;
}

RowResult TParamAccess::ReadRow(const ParamRow& row, uint8_t priority)
{
    if (!row.Readable()) {
        RowResult r;
        r.Row = &row;
        r.Why = tr("只写参数，不能读取");
        return r;
    }
    return Finish(row, Ops.ReadRow(row.ReadTag, priority));
}

std::vector<RowResult> TParamAccess::ReadAll(uint8_t priority, const Progress& progress,
                                             const std::function<void(const RowResult&)>& each)
{
    TReadAllRun run(*this, Ops, priority);
    // May stop before the first row, too.
    if (progress && !progress(0, run.Total()))
        return {};
    size_t told = 0;
    run.RunToEnd([&](int done, int total) {
        for (; each && told < run.Results().size(); ++told)
            each(run.Results()[told]);
        return !progress || progress(done, total);
    });
    return run.Results();
}

RowResult TParamAccess::WriteRow(const ParamRow& row, uint16_t value, uint8_t priority)
{
    if (!row.Writable()) {
        RowResult r;
        r.Row = &row;
        r.Why = tr("只读参数，不能写入");
        return r;
    }
    value = WriteValueOf(row, TParamTable::ValueOf(value));
    return Finish(row, Ops.WriteRow(row.WriteTag, value, priority));
}

uint16_t TParamAccess::WriteValueOf(const ParamRow& row, const ParamValue& v) const
{
    return TParamTable::WriteValueOf(row, v, Settings.IsCAN);
}

bool TParamAccess::SameValue(const ParamRow& row, const ParamValue& wanted,
                             const ParamValue& found) const
{
    if (!row.Writable())
        return wanted == found;
    return WriteValueOf(row, wanted) == WriteValueOf(row, found);
}

QString TParamAccess::Decode(const ParamRow& row, const ParamValue& v) const
{
    return TParamTable::Decode(row, v, Settings.IsCAN, Locale);
}

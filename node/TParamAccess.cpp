#include "node/TParamAccess.h"

#include "node/NodeCatalogue.h"
#include "node/NodeMessages.h"
#include "node/TNodeOps.h"
#include "node/TReadAllRun.h"
#include "settings/CommSettings.h"

namespace {
// The bits of a row's four value bytes that a write on the link does not carry.
uint32_t BeyondWrite(const ParamRow& row, bool isCan)
{
    return ~uint32_t(NodeCatalogue::ValueMask(row.WriteTag, isCan));
}
} // namespace

TParamAccess::TParamAccess(const CommSettings& settings, TNodeOps& ops, const QLocale& locale)
    : Settings(settings), Ops(ops), Locale(locale)
{
}

RowResult TParamAccess::Finish(const ParamRow& row, const NodeResult<ParamValue>& reply)
{
    RowResult r;
    r.Row = &row;
    r.LinkFailure = Ops.LinkFailure(reply);
    // A CAN abort, or an RS485 write answered with the value still in force.
    if (reply.Aborted() || reply.Status == NodeStatus::WriteRefused
        || reply.Status == NodeStatus::AddressInUse) {
        r.Refused = true;
        r.AbortCode = reply.AbortCode.value_or(0);
        r.Why = reply.Text();
        return r;
    }
    if (!reply.Value) {
        r.Unconfirmed = reply.Status == NodeStatus::NotConfirmed;
        r.Why = reply.Text();
        return r;
    }
    r.Ok = true;
    r.Value = *reply.Value;
    return r;
}

RowResult TParamAccess::ReadRow(const ParamRow& row, NodeTarget to)
{
    if (!row.Readable()) {
        RowResult r;
        r.Row = &row;
        r.Why = tr("只写参数，不能读取");
        return r;
    }
    return Finish(row, Ops.ReadRow(row.ReadTag, to));
}

std::vector<RowResult> TParamAccess::ReadAll(NodeTarget to, const Progress& progress,
                                             const std::function<void(const RowResult&)>& each)
{
    TReadAllRun run(*this, Ops, to);
    // May stop before the first row, too.
    if (progress && !progress(0, run.Total()))
        return {};
    // Counts the rows already handed to each. The callback catches up before it asks progress, so
    // a row that was read is still reported when progress then cancels.
    size_t told = 0;
    run.RunToEnd([&](int done, int total) {
        for (; each && told < run.Results().size(); ++told)
            each(run.Results()[told]);
        return !progress || progress(done, total);
    });
    return run.Results();
}

RowResult TParamAccess::WriteRow(const ParamRow& row, uint16_t value, NodeTarget to)
{
    if (!row.Writable()) {
        RowResult r;
        r.Row = &row;
        r.Why = tr("只读参数，不能写入");
        return r;
    }
    value = WriteValueOf(row, TParamTable::ValueOf(value));
    return Finish(row, Ops.WriteRow(row.WriteTag, value, to));
}

uint16_t TParamAccess::WriteValueOf(const ParamRow& row, const ParamValue& v) const
{
    return TParamTable::WriteValueOf(row, v, Ops.OnCan());
}

bool TParamAccess::WriteHolds(const ParamRow& row, const ParamValue& v) const
{
    return !row.Writable() || (TParamTable::Le32(v) & BeyondWrite(row, Ops.OnCan())) == 0;
}

bool TParamAccess::SameValue(const ParamRow& row, const ParamValue& wanted,
                             const ParamValue& found) const
{
    if (!row.Writable())
        return wanted == found;
    if (WriteValueOf(row, wanted) != WriteValueOf(row, found))
        return false;
    // The rest of a reply is no part of the row, unless the value wanted has bits there: a
    // node must then hold them too, which a write on this link could not have given it.
    const uint32_t beyond = BeyondWrite(row, Ops.OnCan());
    const uint32_t wantedBeyond = TParamTable::Le32(wanted) & beyond;
    return wantedBeyond == 0 || wantedBeyond == (TParamTable::Le32(found) & beyond);
}

QString TParamAccess::Decode(const ParamRow& row, const ParamValue& v) const
{
    return TParamTable::Decode(row, v, Ops.OnCan(), Locale);
}

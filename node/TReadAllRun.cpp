#include "node/TReadAllRun.h"

#include "node/TNodeOps.h"

TReadAllRun::TReadAllRun(TParamAccess& access, const TNodeOps& ops, NodeTarget to)
    : Access(access), Ops(ops), To(to)
{
    for (const ParamRow& row : TParamTable::Rows()) {
        if (row.Readable())
            Rows.push_back(&row);
    }
}

bool TReadAllRun::Step()
{
    if (Over || Read.size() == Rows.size())
        return false;
    Read.push_back(Access.ReadRow(*Rows[Read.size()], To));
    // Nothing more is sent once the link failed.
    Failure = Read.back().LinkFailure;
    Over = !Failure.isEmpty();
    return !Over && Read.size() < Rows.size();
}

QString TReadAllRun::LinkFailure() const
{
    return Failure.isEmpty() ? Ops.LinkLostText() : Failure;
}

#include "node/TReadAllRun.h"

#include "node/TNodeOps.h"

TReadAllRun::TReadAllRun(TParamAccess& access, const TNodeOps& ops, uint8_t priority)
    : Access(access), Ops(ops), Priority(priority)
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
    Read.push_back(Access.ReadRow(*Rows[Read.size()], Priority));
    // Nothing more is sent once the link failed.
    Over = !Ops.LinkFailureText().isEmpty();
    return !Over && Read.size() < Rows.size();
}

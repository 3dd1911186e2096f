#pragma once
#include "node/TParamAccess.h"
#include "node/TRowRun.h"

#include <vector>

// Every readable row in table order, one row a step; over once the link failed, the rows not
// reached left out.
class TReadAllRun : public TRowRun {
public:
    // access and ops must outlive the run.
    TReadAllRun(TParamAccess& access, const TNodeOps& ops, NodeTarget to);

    bool Step() override;
    int Done() const override { return int(Read.size()); }
    int Total() const override { return int(Rows.size()); }

    // The rows read so far, in the order read.
    const std::vector<RowResult>& Results() const { return Read; }
    // Empty while the link works; once it failed (which ends the run), why.
    QString LinkFailure() const;

private:
    TParamAccess& Access;
    const TNodeOps& Ops;
    NodeTarget To;
    QString Failure;
    std::vector<const ParamRow*> Rows;
    std::vector<RowResult> Read;
    bool Over = false;
};

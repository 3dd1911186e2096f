#pragma once
#include "node/NodeOutcome.h"
#include "node/TParamTable.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct CommSettings;
class TNodeOps;

// What one row's exchange came to.
struct RowResult {
    const ParamRow* Row = nullptr;
    bool Ok = false;
    ParamValue Value{};  // the value bytes as received (valid when Ok)
    bool Refused = false; // the node said no: a CAN abort, an RS485 write not taken
    bool Unconfirmed = false; // a write went out, but whether the node took it cannot be told
    uint32_t AbortCode = 0;
    QString Why;          // empty when Ok
    // Empty while the link works; once its port or device failed, or the request could not
    // be sent, why. Work over many rows stops there.
    QString LinkFailure;
};

// Reads and writes the rows of the parameter table over the node operations. Runs on the
// thread of the links; each call blocks for its exchanges.
class TParamAccess {
    Q_DECLARE_TR_FUNCTIONS(TParamAccess)
public:
    // done rows of total; return false to stop before the next row.
    using Progress = std::function<bool(int done, int total)>;

    TParamAccess(const CommSettings& settings, TNodeOps& ops, const QLocale& locale = QLocale());

    RowResult ReadRow(const ParamRow& row, NodeTarget to);
    // Every readable row in table order; the rows not reached when cancelled or when the link
    // failed are left out. each, when given, has every row as soon as it is read.
    std::vector<RowResult> ReadAll(NodeTarget to, const Progress& progress = {},
                                   const std::function<void(const RowResult&)>& each = {});
    // Writes value with the row's whole width on the active link (WriteValueOf) and checks
    // that the node took it (TNodeOps::WriteRow).
    RowResult WriteRow(const ParamRow& row, uint16_t value, NodeTarget to);
    // The value a write of the row carries on the active link for these value bytes: one
    // byte for the bit rate and node address, the interval's 16 bits on CAN and 8 on RS485,
    // nothing for the zero calibration, 16 bits otherwise.
    uint16_t WriteValueOf(const ParamRow& row, const ParamValue& v) const;
    // True when a write on the active link carries the whole value: no bit of it lies beyond
    // what WriteValueOf keeps (a backup's interval of 400 from CAN does not fit RS485's byte).
    bool WriteHolds(const ParamRow& row, const ParamValue& v) const;
    // True when found holds wanted in the bits the row carries on the active link (all four
    // bytes for a row that cannot be written), and in any bits wanted has beyond them.
    bool SameValue(const ParamRow& row, const ParamValue& wanted, const ParamValue& found) const;

    QString Decode(const ParamRow& row, const ParamValue& v) const;

private:
    RowResult Finish(const ParamRow& row, const NodeResult<ParamValue>& reply);

    const CommSettings& Settings;
    TNodeOps& Ops;
    QLocale Locale;
};

#pragma once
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
    uint32_t AbortCode = 0;
    QString Why;          // empty when Ok
};

// Reads and writes the rows of the parameter table over the node operations. Runs on the
// thread of the links; each call blocks for its exchanges.
class TParamAccess {
    Q_DECLARE_TR_FUNCTIONS(TParamAccess)
public:
    // done rows of total; return false to stop before the next row.
    using Progress = std::function<bool(int done, int total)>;

    TParamAccess(const CommSettings& settings, TNodeOps& ops, const QLocale& locale = QLocale());

    RowResult ReadRow(const ParamRow& row, uint8_t priority);
    // Every readable row in table order; the rows not reached when cancelled or when the link
    // failed are left out. each, when given, has every row as soon as it is read.
    std::vector<RowResult> ReadAll(uint8_t priority, const Progress& progress = {},
                                   const std::function<void(const RowResult&)>& each = {});
    // Writes value (the catalogue's 16-bit rule: one byte for the bit rate, node address and
    // interval, nothing for the zero calibration) and checks that the node took it.
    RowResult WriteRow(const ParamRow& row, uint16_t value, uint8_t priority);

    QString Decode(const ParamRow& row, const ParamValue& v) const;

private:
    RowResult Finish(const ParamRow& row, const std::optional<ParamValue>& reply);

    const CommSettings& Settings;
    TNodeOps& Ops;
    QLocale Locale;
};

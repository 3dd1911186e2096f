/*
 * Serves a fixed parameter table to Qt views, pairing each table row with the last outcome stored
 * for it. States runs parallel to TParamTable::Rows() and is sized once, in the constructor, so a
 * row number indexes both. SetResult files an outcome under its row and signals the change; data()
 * then builds texts and colours from it on request, with Access decoding good values. Access is
 * held by reference and has to outlive the model.
 */
#include "app/TParamModel.h"

#include "node/ValueFormat.h"

#include <QBrush>
#include <QColor>

TParamModel::TParamModel(const TParamAccess& access, QObject* parent)
    : QAbstractTableModel(parent), Access(access), States(TParamTable::Rows().size())
{
}

int TParamModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(States.size());
}

int TParamModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const ParamRow& TParamModel::RowAt(int row) const
{
    return TParamTable::Rows().at(size_t(row));
}

int TParamModel::RowOf(const ParamRow* row) const
{
    const auto& rows = TParamTable::Rows();
    // A null row matches no element, so it ends in -1, which SetResult ignores.
    for (size_t i = 0; i < rows.size(); ++i)
        if (&rows[i] == row || (row && rows[i].Object == row->Object))
            return int(i);
    return -1;
}

QString TParamModel::FailureText(const RowResult& r)
{
    // A refusal with a code shows the code and leaves Why out; 0x6020000 is padded to 06020000.
    if (r.Refused && r.AbortCode)
        return tr("拒绝：中止码 %1")
            .arg(QString::number(r.AbortCode, 16).toUpper().rightJustified(8, u'0'));
    if (r.Refused)
        return tr("拒绝：%1").arg(r.Why);
    return r.Why.isEmpty() ? tr("无应答") : r.Why;
}

QVariant TParamModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(States.size()))
        return {};
    const ParamRow& row = RowAt(index.row());
    const State& st = States[size_t(index.row())];
    // Rows without an outcome yet are not failures: they keep the default colour and blank value
    // cells.
    const bool failed = st.Known && !st.Result.Ok;
    if (role == Qt::ForegroundRole && failed
        && (index.column() == RawCol || index.column() == ValueCol))
        return QBrush(QColor(0xB0, 0x20, 0x20));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case ObjectCol:
        return QStringLiteral("%1.%2").arg(row.ObjectText(), ValueFormat::Hex2(row.SubIndex));
    case CodeCol: {
        QStringList codes;
        if (row.Readable())
            codes << tr("读 %1").arg(ValueFormat::Hex2(uint32_t(row.ReadCode())));
        if (row.Writable())
            codes << tr("写 %1").arg(ValueFormat::Hex2(uint32_t(row.WriteCode())));
        return codes.join(QStringLiteral(", "));
    }
    case NameCol:
        return row.NameText();
    case RawCol:
        if (!st.Known)
            return {};
        return st.Result.Ok ? TParamTable::RawText(st.Result.Value) : QStringLiteral("--------");
    case ValueCol:
        if (!st.Known)
            return {};
        return st.Result.Ok ? Access.Decode(row, st.Result.Value) : FailureText(st.Result);
    case AccessCol:
        return row.AccessText();
    default:
        return {};
    }
}

QVariant TParamModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers fall to the base class, which numbers rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ObjectCol: return tr("对象.子索引");
    case CodeCol: return tr("串口码");
    case NameCol: return tr("名称");
    case RawCol: return tr("原始值");
    case ValueCol: return tr("数值");
    case AccessCol: return tr("访问");
    default: return {};
    }
}

void TParamModel::SetResult(const RowResult& result)
{
    const int at = RowOf(result.Row);
    if (at < 0)
        return;
    States[size_t(at)] = {true, result};
    // The whole row is signalled, columns 0 to 5, since ColumnCount is 6.
    emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
}

void TParamModel::ClearResults()
{
    beginResetModel();
    // Entries are blanked in place; removing them would break the match with the table's rows.
    for (State& s : States)
        s = {};
    endResetModel();
}

QString TParamModel::HeldText(int row) const
{
    if (row < 0 || row >= int(States.size()))
        return {};
    const State& st = States[size_t(row)];
    // A failed row gives an empty string here, whereas ValueCol shows its failure text.
    return st.Known && st.Result.Ok ? Access.Decode(RowAt(row), st.Result.Value) : QString();
}

#include "node/TParamTable.h"

#include "settings/BaudTables.h"

namespace {

// Entry names the catalogue gives, by tag; the other rows have none.
QString ReadEntry(int tag)
{
    switch (tag) {
    case ReadBaud: return QStringLiteral("ReadBaud");
    case ReadNode: return QStringLiteral("ReadNode");
    case ReadInterv: return QStringLiteral("ReadInterv");
    case ReadPos: return QStringLiteral("ReadPos");
    case ReadMeasu: return QStringLiteral("ReadMeasu");
    case ReadSVer: return QStringLiteral("ReadSVer");
    case ReadRangeL: return QStringLiteral("ReadRangeL");
    case ReadRangeH: return QStringLiteral("ReadRangeH");
    case ReadZero: return QStringLiteral("ReadZero");
    default: return {};
    }
}

QString WriteEntry(int tag)
{
    switch (tag) {
    case WriteBaud: return QStringLiteral("WriteBaud");
    case WriteNode: return QStringLiteral("WriteNode");
    case WriteInterv: return QStringLiteral("WriteInterv");
    case WriteRangeL: return QStringLiteral("WriteRangeL");
    case WriteRangeH: return QStringLiteral("WriteRangeH");
    case CZero: return QStringLiteral("CZero");
    default: return {};
    }
}

std::vector<ParamRow> BuildRows()
{
    std::vector<ParamRow> rows;
    std::vector<bool> paired(NodeCatalogue::WriteTagCount, false);
    for (int r = 0; r < NodeCatalogue::ReadTagCount; ++r) {
        ParamRow row;
        row.Object = NodeCatalogue::ReadObjects[r];
        row.ReadTag = r;
        for (int w = 0; w < NodeCatalogue::WriteTagCount; ++w) {
            if (NodeCatalogue::WriteObjects[w] == row.Object) {
                row.WriteTag = w;
                paired[w] = true;
            }
        }
        rows.push_back(row);
    }
    for (int w = 0; w < NodeCatalogue::WriteTagCount; ++w) {
        if (!paired[w]) {
            ParamRow row;
            row.Object = NodeCatalogue::WriteObjects[w];
            row.WriteTag = w;
            rows.push_back(row);
        }
    }
    for (ParamRow& row : rows) {
        QStringList names;
        if (row.Readable() && !ReadEntry(row.ReadTag).isEmpty())
            names << ReadEntry(row.ReadTag);
        if (row.Writable() && !WriteEntry(row.WriteTag).isEmpty())
            names << WriteEntry(row.WriteTag);
        row.Name = names.join(u'/');
    }
    return rows;
}

} // namespace

QString ParamRow::NameText() const
{
    return Name.isEmpty() ? QStringLiteral("0x") + ObjectText() : Name;
}

QString ParamRow::ObjectText() const
{
    return QStringLiteral("%1").arg(Object, 4, 16, QChar(u'0')).toUpper();
}

QString ParamRow::AccessText() const
{
    if (Readable() && Writable())
        return TParamTable::tr("读写");
    return Readable() ? TParamTable::tr("只读")
                      : TParamTable::tr("只写");
}

const std::vector<ParamRow>& TParamTable::Rows()
{
    static const std::vector<ParamRow> rows = BuildRows();
    return rows;
}

const ParamRow* TParamTable::FindObject(uint16_t object)
{
    for (const ParamRow& row : Rows())
        if (row.Object == object)
            return &row;
    return nullptr;
}

const ParamRow* TParamTable::FindName(const QString& name)
{
    for (const ParamRow& row : Rows()) {
        if (name.compare(row.ObjectText(), Qt::CaseInsensitive) == 0
            || name.compare(row.NameText(), Qt::CaseInsensitive) == 0
            || row.Name.split(u'/').contains(name, Qt::CaseInsensitive))
            return &row;
    }
    return nullptr;
}

QString TParamTable::Decode(const ParamRow& row, const ParamValue& v, bool isCan,
                            const QLocale& locale)
{
    if (!row.Readable())
        return {};
    const ParamReading r = NodeCatalogue::DecodeRead(row.ReadTag, v, isCan, locale);
    if (!r.Shown)
        return {};
    if (row.ReadTag == ReadBaud && r.Index < 0)
        return tr("代码 %1 不在波特率列表中").arg(v[0]);
    if (row.ReadTag == ReadMeasu)
        return QStringLiteral("%1 / %2").arg(r.Text, r.Text2);
    return r.Text;
}

uint16_t TParamTable::WriteValueOf(const ParamRow& row, const ParamValue& v)
{
    const uint16_t v16 = uint16_t(v[0] | v[1] << 8);
    if (!row.Writable())
        return 0;
    switch (row.WriteTag) {
    case WriteBaud:
    case WriteNode:
    case WriteInterv:
        return v[0];
    case CZero:
        return 0;
    default:
        return v16;
    }
}

bool TParamTable::LinkRow(const ParamRow& row)
{
    return row.WriteTag == WriteBaud || row.WriteTag == WriteNode;
}

bool TParamTable::Restorable(const ParamRow& row)
{
    return row.Readable() && row.Writable() && !LinkRow(row) && row.WriteTag != CZero;
}

QString TParamTable::RawText(const ParamValue& v)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(v.data()), 4).toHex())
        .toUpper();
}

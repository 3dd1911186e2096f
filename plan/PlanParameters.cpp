#include "plan/PlanParameters.h"

#include "node/TParamTable.h"

#include <array>
#include <vector>

namespace {

// A name of the plans: a reading of a row of the parameter table. Readings that come from the
// same row are told apart by which text of the decoded reading they take.
struct Entry {
    const ParamDef* Def = nullptr;
    bool Second = false; // the reading's second text (the temperature beside the current)

    QString Name() const { return QString::fromUtf8(Second ? Def->PlanName2 : Def->PlanName); }
    QString Unit() const { return QString::fromUtf8(Second ? Def->PlanUnit2 : Def->PlanUnit); }
};

std::vector<Entry> BuildEntries()
{
    std::vector<Entry> entries;
    for (const ParamDef& d : ParamDefs) {
        if (*d.PlanName)
            entries.push_back({&d, false});
        if (*d.PlanName2)
            entries.push_back({&d, true});
    }
    return entries;
}

const std::vector<Entry>& Entries()
{
    static const std::vector<Entry> entries = BuildEntries();
    return entries;
}

constexpr std::array<PlanUnit, 7> Units{{
    {"%", "%", 1},
    {"A", "A", 1},
    {"mA", "A", 0.001},
    {"°C", "°C", 1},
    {"degC", "°C", 1},
    {"ms", "ms", 1},
    {"s", "ms", 1000},
}};

const Entry* EntryOf(const PlanParameter& p)
{
    for (const Entry& e : Entries())
        if (p.Name == e.Name())
            return &e;
    return nullptr;
}

const ParamRow* RowOfTag(int readTag)
{
    for (const ParamRow& r : TParamTable::Rows())
        if (r.ReadTag == readTag)
            return &r;
    return nullptr;
}

} // namespace

std::optional<PlanParameter> PlanParameters::Find(const QString& name)
{
    for (const Entry& e : Entries()) {
        if (name != e.Name())
            continue;
        PlanParameter p;
        p.Name = name;
        p.ReadTag = e.Def->ReadTag;
        p.Row = RowOfTag(e.Def->ReadTag);
        // The bit rate and the node address change the link under the run and are left to
        // the settings; the zero calibration writes no value.
        p.WriteTag = !e.Second && p.Row && TParamTable::Restorable(*p.Row) ? e.Def->WriteTag : -1;
        p.Unit = e.Unit();
        p.Text = e.Def->PlanText;
        return p;
    }
    // Rows without a known meaning, by object: raw 16-bit values as a write carries them.
    if (!name.startsWith(QLatin1String("0x")))
        return std::nullopt;
    const ParamRow* row = TParamTable::FindName(name.mid(2).toUpper());
    if (!row || !row->Name.isEmpty())
        return std::nullopt;
    PlanParameter p;
    p.Name = name;
    p.Row = row;
    p.ReadTag = row->ReadTag;
    p.WriteTag = TParamTable::Restorable(*row) ? row->WriteTag : -1;
    return p;
}

QStringList PlanParameters::Names()
{
    QStringList names;
    for (const Entry& e : Entries())
        names << e.Name();
    names << QStringLiteral("0xOBJECT");
    return names;
}

std::optional<PlanUnit> PlanParameters::Unit(const QString& name)
{
    for (const PlanUnit& u : Units)
        if (name == QString::fromUtf8(u.Name))
            return u;
    return std::nullopt;
}

QStringList PlanParameters::UnitsOf(const QString& base)
{
    QStringList names;
    for (const PlanUnit& u : Units)
        if (base == QString::fromUtf8(u.Base))
            names << QString::fromUtf8(u.Name);
    return names;
}

std::optional<double> PlanParameters::Number(const PlanParameter& p, const ParamValue& v, bool isCan)
{
    if (p.Text)
        return std::nullopt;
    const Entry* e = EntryOf(p);
    if (!e) // a raw row: the 16 bits a write carries
        return double(TParamTable::WriteValueOf(*p.Row, v));
    // The window's own decoding, read back in the C locale, so a plan checks what is shown.
    const ParamReading r = NodeCatalogue::DecodeRead(p.ReadTag, v, isCan, QLocale::c());
    bool ok = false;
    const double d = (e->Second ? r.Text2 : r.Text).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

QString PlanParameters::Text(const PlanParameter& p, const ParamValue& v, bool isCan)
{
    const Entry* e = EntryOf(p);
    if (!e)
        return QString::number(TParamTable::WriteValueOf(*p.Row, v));
    const ParamReading r = NodeCatalogue::DecodeRead(p.ReadTag, v, isCan, QLocale::c());
    return e->Second ? r.Text2 : r.Text;
}

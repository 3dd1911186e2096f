/*
 * Builds one row per entry of ParamDefs, once, and answers lookups by object, name or write tag
 * from that list. Raw values from a node go through Decode to the text shown. Text from a user
 * goes the other way: CheckTyped or CheckEntered turns it into a number in the unit the row shows,
 * and CheckWrite holds that against the row's range and scales it into the 16 bits a write
 * carries. The ranges come from RangeOf, which depends on the link, so the same row can take
 * different values on CAN and on serial. A refusal comes back as a WriteCheck with its text, not
 * as an exception.
 */
#include "node/TParamTable.h"

#include "node/TNodeOps.h"
#include "node/ValueFormat.h"
#include "settings/BaudTables.h"
#include "settings/Convert.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// How the row shows its value, which says how a value for it is typed and checked.
ParamDecoder FormOf(const ParamRow& row)
{
    return row.Def ? row.Def->Decoder : ParamDecoder::None;
}

std::vector<ParamRow> BuildRows()
{
    std::vector<ParamRow> rows;
    for (const ParamDef& d : ParamDefs) {
        ParamRow row;
        row.Object = d.Object;
        row.SubIndex = d.SubIndex;
        row.ReadTag = d.ReadTag;
        row.WriteTag = d.WriteTag;
        row.Def = &d;
        QStringList names;
        // An unused name is an empty string, not null, since its first character is read here.
        // With both names present the row is called "read/write", which FindName splits again.
        if (*d.ReadName)
            names << QLatin1String(d.ReadName);
        if (*d.WriteName)
            names << QLatin1String(d.WriteName);
        row.Name = names.join(u'/');
        rows.push_back(row);
    }
    return rows;
}

} // namespace

QString ParamRow::NameText() const
{
    // The prefix is added after ObjectText has upper-cased the digits, so object 0x2a shows as
    // "0x002A" with a small x.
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
    // Built on the first call and never changed after, so the row pointers the Find functions hand
    // out stay valid until the program ends.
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
        // Case is ignored, and either half of a joined name will do. For a named row the object
        // number matches only as its four digits without "0x". The first matching row in table
        // order wins.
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
    // The code is not one of the listed rates, so the raw byte is shown for the user to identify
    // it.
    if (FormOf(row) == ParamDecoder::BaudIndex && r.Index < 0)
        return tr("代码 %1 不在波特率列表中").arg(v[0]);
    if (!r.Text2.isEmpty()) // the current and the temperature
        return QStringLiteral("%1 / %2").arg(r.Text, r.Text2);
    return r.Text;
}

uint16_t TParamTable::WriteValueOf(const ParamRow& row, const ParamValue& v, bool isCan)
{
    if (!row.Writable())
        return 0;
    // Low byte first: 34 12 gives 0x1234, and a mask of 0xFF would leave 0x34. The 0 returned for
    // a row that cannot be written looks like a real zero, so callers test Writable themselves.
    return uint16_t(v[0] | v[1] << 8) & NodeCatalogue::ValueMask(row.WriteTag, isCan);
}

bool TParamTable::LinkRow(const ParamRow& row)
{
    return row.Def && row.Def->ChangesLink;
}

bool TParamTable::Restorable(const ParamRow& row)
{
    // A row with WriteBits 0 takes no value: writing it zeroes at the present position, so it must
    // not be replayed from stored values. Link rows are left out because writing one changes the
    // link in use.
    return row.Readable() && row.Writable() && !LinkRow(row) && row.Def && row.Def->WriteBits > 0;
}

QString TParamTable::RawText(const ParamValue& v)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(v.data()), 4).toHex())
        .toUpper();
}

const ParamRow* TParamTable::FindWrite(int writeTag)
{
    for (const ParamRow& row : Rows())
        if (row.WriteTag == writeTag)
            return &row;
    return nullptr;
}

QString TParamTable::FieldName(const ParamRow& row)
{
    const ParamDef* d = NodeCatalogue::ByWriteTag(row.WriteTag);
    return d && *d->FieldName ? tr(d->FieldName) : row.NameText();
}

namespace {

// The range of a row's value in the unit it shows; the scale turns it into what a write
// carries.
struct ShownRange {
    // Used when a row has no definition. It spans signed and unsigned 16-bit numbers, so -1 and
    // 65535 both pass and both go out as 0xFFFF.
    int32_t Min = -32768;
    int32_t Max = 65535;
    int32_t Scale = 1;
};

ShownRange RangeOf(const ParamDef& d, bool isCan)
{
    // The value shown is a position in the link's own list, so the last valid one is the list size
    // less one.
    if (d.Decoder == ParamDecoder::BaudIndex)
        return {0, int32_t((isCan ? CanBaudItems() : SerialBaudItems()).size()) - 1, 1};
    ShownRange r{d.Min, d.Max, d.Scale};
    // No wider than the link holds it.
    if (d.WriteBits > 0)
        r.Max = std::min(r.Max, int32_t(ParamHeldMask(d, isCan)));
    return r;
}

ShownRange RangeOf(const ParamRow& row, bool isCan)
{
    return row.Def ? RangeOf(*row.Def, isCan) : ShownRange{};
}

QString NodeText(int32_t v)
{
    // A negative number stays decimal, as the cast to unsigned would show it as a huge hex value.
    return v < 0 ? QString::number(v) : ValueFormat::Hex2(uint32_t(v));
}

} // namespace

QString TParamTable::WriteUnitText(const ParamRow& row, bool isCan)
{
    const ShownRange r = RangeOf(row, isCan);
    if (row.Def && row.Def->WriteBits == 0)
        return tr("不取数值：以当前位置调零");
    switch (FormOf(row)) {
    case ParamDecoder::BaudIndex: return tr("波特率列表项或其序号 0..%1").arg(r.Max);
    case ParamDecoder::NodeHex: return isCan ? tr("十六进制 01..7F") : tr("十六进制 01..7F（00、80..FF 先确认）");
    case ParamDecoder::Interval: return tr("ms，%1..%2").arg(r.Min).arg(r.Max);
    case ParamDecoder::RangePercent: return tr("整数百分比 %1..%2").arg(r.Min).arg(r.Max);
    default: return tr("十进制 -32768..65535 或 0x 十六进制");
    }
}

// Takes the value in the unit the row shows, not the one sent. widest can only lower the row's
// upper limit, never raise it.
WriteCheck TParamTable::CheckWrite(const ParamRow& row, int32_t shown, bool isCan,
                                   int32_t widest)
{
    ShownRange r = RangeOf(row, isCan);
    r.Max = std::min(r.Max, widest);
    WriteCheck c;
    const QString name = FieldName(row);
    if (FormOf(row) == ParamDecoder::NodeHex) {
        const QString node = NodeText(shown);
        if (shown < r.Min || shown > r.Max)
            return {WriteCheck::Refused, 0, tr("节点号 %1 超出 8 位（节点号为 01..7F），未写入").arg(node)};
        // Set before the checks below so that an Ask result already carries the value to write
        // once the user agrees.
        c.Value = uint16_t(shown);
        if (shown >= 1 && shown <= 0x7F)
            return c;
        if (isCan)
            return {WriteCheck::Refused, 0, tr("CAN 节点号只能是 01..7F，%1 未写入").arg(node)};
        c.Result = WriteCheck::Ask;
        c.Text = tr("节点号 %1 不在 01..7F 内：写入后扫描找不到该节点，CAN 也不能访问它。确实要写入吗？")
                     .arg(node);
        return c;
    }
    if (shown < r.Min || shown > r.Max) {
        QString range = QStringLiteral("%1..%2").arg(r.Min).arg(r.Max);
        if (row.Def && *row.Def->PlanUnit)
            range += u' ' + QString::fromUtf8(row.Def->PlanUnit);
        return {WriteCheck::Refused, 0, tr("%1 %2 超出范围 %3").arg(name).arg(shown).arg(range)};
    }
    // The cast keeps the low 16 bits, which makes negatives two's complement: with a scale of 100,
    // -5 becomes -500 and is sent as 0xFE0C.
    c.Value = uint16_t(shown * r.Scale);
    return c;
}

WriteCheck TParamTable::CheckTyped(const ParamRow& row, const QString& typed, bool isCan)
{
    const QString text = typed.trimmed();
    std::optional<int32_t> shown;
    switch (FormOf(row)) {
    case ParamDecoder::BaudIndex: {
        const QStringList items = isCan ? CanBaudItems() : SerialBaudItems();
        // List entries are tried before positions, so text that is both counts as the entry.
        for (qsizetype i = 0; i < items.size() && !shown; ++i)
            if (items[i].compare(text, Qt::CaseInsensitive) == 0)
                shown = int32_t(i);
        // Demanding a leading digit keeps "-1" and "$3" from being read as positions. A position
        // past the end is left for CheckWrite to refuse.
        if (!shown && !text.isEmpty() && text.front().isDigit())
            shown = ParseInt(text);
        break;
    }
    // "10" is parsed as "$10" and so means node 16, not 10.
    case ParamDecoder::NodeHex:
        // Hex as the node field takes it; a leading "0x" or "$" is taken too.
        shown = ParseInt(text.startsWith(u'$') || text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                             ? text
                             : QStringLiteral("$") + text);
        break;
    case ParamDecoder::Interval:
    case ParamDecoder::RangePercent:
        // Decimal only: "0x32" percent is no unit a row shows.
        if (!text.contains(u'$') && !text.contains(u'x', Qt::CaseInsensitive))
            shown = ParseInt(text);
        break;
    default:
        shown = ParseInt(text);
        break;
    }
    if (!shown)
        return {WriteCheck::Refused, 0,
                tr("“%1”不是 %2 的值（%3）").arg(typed, FieldName(row), WriteUnitText(row, isCan))};
    return CheckWrite(row, *shown, isCan);
}

namespace {

bool Matches(const QString& text, const QString& pattern)
{
    // The pattern must cover the whole text: "12a" does not match [0-9]{1,2}.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

WriteCheck Refusal(const QString& why)
{
    return {WriteCheck::Refused, 0, why};
}

} // namespace

// Stricter than CheckTyped in the forms it handles itself, with refusals worded for each; other
// forms are passed on to it. A ConvertError thrown on the way becomes a refusal, so callers need
// not catch it.
WriteCheck TParamTable::CheckEntered(const ParamRow& row, const QString& typed, bool isCan)
{
    const QString text = typed.trimmed();
    try {
        switch (FormOf(row)) {
        case ParamDecoder::BaudIndex: {
            const QStringList items = isCan ? CanBaudItems() : SerialBaudItems();
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i].compare(text, Qt::CaseInsensitive) == 0)
                    return CheckWrite(row, int32_t(i), isCan);
            // Two digits at most, so toInt cannot overflow; "0x3", which CheckTyped would parse,
            // is refused here.
            if (Matches(text, QStringLiteral("[0-9]{1,2}")) && text.toInt() < items.size())
                return CheckWrite(row, text.toInt(), isCan);
            return Refusal(tr("无效的波特率“%1”（可选：%2，或其序号 0..%3）")
                               .arg(text, items.join(u' ')).arg(items.size() - 1));
        }
        case ParamDecoder::NodeHex:
            if (text.size() > 3)
                return Refusal(tr("无效的节点号“%1”（最多 3 位十六进制数）").arg(text));
            return CheckWrite(row, TNodeOps::NodeValueFromText(text), isCan);
        case ParamDecoder::Interval: {
            // Empty text passes this pattern, and IntervalValueFromText decides what it means.
            if (!Matches(text, QStringLiteral("[0-9]*")))
                return Refusal(tr("无效的上报间隔“%1”（应为十进制数字）").arg(text));
            const int32_t v = TNodeOps::IntervalValueFromText(text);
            // Sent as one byte: what would arrive cut to its low 8 bits is refused.
            if (v > ReportIntervalMax)
                return Refusal(tr("上报间隔 %1 过大（0..%2 ms）").arg(v).arg(ReportIntervalMax));
            return CheckWrite(row, v, isCan, ReportIntervalMax);
        }
        case ParamDecoder::RangePercent: {
            const ShownRange r = RangeOf(row, isCan);
            // The pattern is tested first so that ParseInt sees only signed decimals of up to four
            // digits; "$32" never reaches it.
            const std::optional<int32_t> v = Matches(text, QStringLiteral("[-+]?[0-9]{1,4}"))
                                                 ? ParseInt(text)
                                                 : std::nullopt;
            if (!v || *v < r.Min || *v > r.Max)
                return Refusal(tr("无效的工作范围“%1”（整数百分比 %2..%3）").arg(text).arg(r.Min).arg(r.Max));
            return CheckWrite(row, *v, isCan);
        }
        default:
            // Passes the untrimmed text, so that a refusal quotes the entry as it was typed.
            return CheckTyped(row, typed, isCan);
        }
    } catch (const ConvertError& e) {
        return Refusal(e.Message());
    }
}

QString TParamTable::HelpText(const ParamDef& d)
{
    const QString help = *d.Help ? tr(d.Help) : QString();
    // Help without a placeholder is returned as it is, since QString::arg warns when it finds
    // nothing to replace.
    if (!help.contains(QLatin1String("%1")))
        return help;
    // The range a field of the main window sends: as many bits as the write carries.
    const ShownRange r = RangeOf(d, false);
    // With 8 write bits this is 255, so a row whose Max is 1000 would show 255 as its upper end.
    // With no write bits, or 16 and more, the row's own Max stands.
    const int32_t carried = d.WriteBits > 0 && d.WriteBits < 16 ? (1 << d.WriteBits) - 1 : r.Max;
    return help.arg(r.Min).arg(std::min(r.Max, carried));
}

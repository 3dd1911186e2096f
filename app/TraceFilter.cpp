#include "app/TraceFilter.h"

#include "settings/IniFile.h"

#include <QRegularExpression>

namespace {

const QString Section = QStringLiteral("Trace");

std::optional<uint32_t> Hex(const QString& text)
{
    bool ok = false;
    const uint32_t v = text.toUInt(&ok, 16);
    return ok && !text.isEmpty() && text.size() <= 8 ? std::optional<uint32_t>(v) : std::nullopt;
}

QStringList Words(const QString& ids)
{
    static const QRegularExpression apart(QStringLiteral("[,;\\s]+"));
    return ids.split(apart, Qt::SkipEmptyParts);
}

} // namespace

bool TraceFilter::IdsValid(QString* bad) const
{
    for (const QString& word : Words(Ids)) {
        QString w = word.startsWith(u'~') ? word.mid(1) : word;
        const QStringList parts = w.split(u':');
        bool ok = parts.size() <= 2;
        for (const QString& p : parts)
            ok = ok && Hex(p).has_value();
        if (!ok) {
            if (bad)
                *bad = word;
            return false;
        }
    }
    return true;
}

void TraceFilter::Prepare()
{
    Terms.clear();
    HasPlain = false;
    for (const QString& word : Words(Ids)) {
        const bool inverse = word.startsWith(u'~');
        const QStringList parts = (inverse ? word.mid(1) : word).split(u':');
        const std::optional<uint32_t> id = parts.isEmpty() ? std::nullopt : Hex(parts[0]);
        const std::optional<uint32_t> mask = parts.size() == 2 ? Hex(parts[1]) : std::optional<uint32_t>(0xFFFFFFFFu);
        if (!id || !mask || parts.size() > 2)
            continue; // IdsValid says which
        Terms.push_back({*id & *mask, *mask, inverse});
        HasPlain = HasPlain || !inverse;
    }
}

bool TraceFilter::Passes(FrameDecoder::Kind kind, bool sent, int32_t id) const
{
    switch (kind) {
    case FrameDecoder::Kind::Note: return Notes;
    case FrameDecoder::Kind::Request: if (!Requests) return false; break;
    case FrameDecoder::Kind::Reply: if (!Replies) return false; break;
    case FrameDecoder::Kind::Report: if (!Reports) return false; break;
    }
    if (!(sent ? Sent : Received))
        return false;
    bool plain = !HasPlain;
    for (const Term& t : Terms) {
        const bool hit = (uint32_t(id) & t.Mask) == t.Id;
        if (t.Inverse && hit)
            return false;
        plain = plain || (!t.Inverse && hit);
    }
    return plain;
}

bool TraceFilter::PassesText(const QString& idText, const QString& hex, const QString& decoded) const
{
    const QString wanted = Text.trimmed();
    if (wanted.isEmpty())
        return true;
    if (decoded.contains(wanted, Qt::CaseInsensitive) || idText.contains(wanted, Qt::CaseInsensitive))
        return true;
    // Hex is read in pairs with or without blanks between them.
    QString bare = wanted;
    bare.remove(u' ');
    QString bareHex = hex;
    bareHex.remove(u' ');
    return !bare.isEmpty() && bareHex.contains(bare, Qt::CaseInsensitive);
}

TraceFilter TraceFilter::Load(const QString& iniFileName)
{
    TraceFilter f;
    if (!iniFileName.isEmpty()) {
        const IniFile ini(iniFileName);
        f.Sent = ini.ReadBool(Section, QStringLiteral("Sent"), true);
        f.Received = ini.ReadBool(Section, QStringLiteral("Received"), true);
        f.Requests = ini.ReadBool(Section, QStringLiteral("Requests"), true);
        f.Replies = ini.ReadBool(Section, QStringLiteral("Replies"), true);
        f.Reports = ini.ReadBool(Section, QStringLiteral("Reports"), true);
        f.Notes = ini.ReadBool(Section, QStringLiteral("Notes"), true);
        f.Ids = ini.ReadString(Section, QStringLiteral("Ids"), QString());
        f.Text = ini.ReadString(Section, QStringLiteral("Text"), QString());
    }
    f.Prepare();
    return f;
}

void TraceFilter::Save(const QString& iniFileName) const
{
    if (iniFileName.isEmpty())
        return;
    const TraceFilter held = Load(iniFileName);
    if (held == *this)
        return;
    IniFile ini(iniFileName);
    const auto flag = [&](const char* key, bool now, bool was) {
        if (now != was)
            ini.WriteBool(Section, QLatin1String(key), now);
    };
    flag("Sent", Sent, held.Sent);
    flag("Received", Received, held.Received);
    flag("Requests", Requests, held.Requests);
    flag("Replies", Replies, held.Replies);
    flag("Reports", Reports, held.Reports);
    flag("Notes", Notes, held.Notes);
    if (Ids != held.Ids)
        ini.WriteString(Section, QStringLiteral("Ids"), Ids);
    if (Text != held.Text)
        ini.WriteString(Section, QStringLiteral("Text"), Text);
    ini.Save(); // a settings file that cannot be written costs only the filter
}

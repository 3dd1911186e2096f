#include "settings/IniFile.h"

#include "settings/Convert.h"
#include "settings/PlainFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The section name of a header line "[name]", or nullopt for any other line.
std::optional<QString> SectionName(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    qsizetype end = t.indexOf(']');
    if (end < 0)
        end = t.size();
    return QString::fromUtf8(t.mid(1, end - 1).trimmed());
}

bool IsComment(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    return t.startsWith(';') || t.startsWith('#');
}

bool EnclosedInQuotes(const QByteArray& v)
{
    return v.size() >= 2 && v.startsWith('"') && v.endsWith('"');
}

// A value the reader would change (blanks at either end, a pair of quotes it would drop) goes
// out inside quotes, so it reads back as it was written.
QByteArray AsWritten(const QByteArray& v)
{
    if (v.trimmed() != v || EnclosedInQuotes(v))
        return '"' + v + '"';
    return v;
}

} // namespace

IniFile::IniFile(const QString& fileName) : Name(fileName)
{
    if (!QFileInfo::exists(Name)) // a link to nothing yet reads as a missing file
        return;
    const std::optional<QByteArray> data = PlainFile::ReadAll(Name, PlainFile::SmallFileLimit, &ReadWhy);
    ReadOk = data.has_value();
    if (ReadOk)
        Parse(*data);
}

void IniFile::Parse(const QByteArray& data)
{
    qsizetype pos = 0;
    if (data.startsWith(Utf8Bom)) {
        Bom = Utf8Bom;
        pos = Bom.size();
    }
    while (pos < data.size()) {
        qsizetype nl = data.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = data.mid(pos);
            pos = data.size();
        } else {
            qsizetype end = nl;
            if (end > pos && data[end - 1] == '\r')
                --end;
            line.text = data.mid(pos, end - pos);
            line.eol = data.mid(end, nl + 1 - end);
            pos = nl + 1;
        }
        Lines.append(std::move(line));
    }
}

qsizetype IniFile::FindSection(const QString& section) const
{
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const auto name = SectionName(Lines[i].text);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

IniFile::Found IniFile::FindKey(const QString& section, const QString& key) const
{
    bool inSection = false;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QByteArray& text = Lines[i].text;
        if (const auto name = SectionName(text)) {
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || IsComment(text))
            continue;
        const qsizetype eq = text.indexOf('=');
        if (eq < 0)
            continue;
        if (QString::fromUtf8(text.left(eq).trimmed()).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype v = eq + 1;
        while (v < text.size() && IsSpace(text[v]))
            ++v;
        return {i, v};
    }
    return {};
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const
{
    const Found f = FindKey(section, key);
    if (f.line < 0)
        return std::nullopt;
    QByteArray v = Lines[f.line].text.mid(f.valueStart).trimmed();
    // The profile functions drop one pair of enclosing double quotes.
    if (EnclosedInQuotes(v))
        v = v.mid(1, v.size() - 2);
    // A carriage return inside a line is read as the blank a save writes for it, so that what
    // was read is what a save keeps.
    v.replace('\r', ' ');
    return QString::fromUtf8(v);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return Value(section, key).value_or(def);
}

int32_t IniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const
{
    const auto v = Value(section, key);
    if (!v)
        return def;
    return ParseInt(*v).value_or(def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QByteArray IniFile::NewLineEnd() const
{
    for (const Line& l : Lines)
        if (!l.eol.isEmpty())
            return l.eol;
#ifdef Q_OS_WIN
    return "\r\n";
#else
    return "\n";
#endif
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A line break in a value would start a line of its own, another key or section.
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' ');
    const QByteArray v = AsWritten(bytes);
    const Found f = FindKey(section, key);
    if (f.line >= 0) {
        Line& l = Lines[f.line];
        l.text = l.text.left(f.valueStart) + v;
        return;
    }
    const QByteArray eol = NewLineEnd();
    const Line keyLine{key.toUtf8() + '=' + v, eol};
    const qsizetype header = FindSection(section);
    if (header < 0) {
        if (!Lines.isEmpty() && Lines.last().eol.isEmpty())
            Lines.last().eol = eol;
        Lines.append(Line{'[' + section.toUtf8() + ']', eol});
        Lines.append(keyLine);
        return;
    }
    // After the section's last key, so blank lines and comments before the next section stay
    // where they are.
    qsizetype after = header;
    for (qsizetype i = header + 1; i < Lines.size(); ++i) {
        const QByteArray& text = Lines[i].text;
        if (SectionName(text))
            break;
        if (!IsComment(text) && text.contains('='))
            after = i;
    }
    if (Lines[after].eol.isEmpty())
        Lines[after].eol = eol;
    Lines.insert(after + 1, keyLine);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int32_t value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::ToBytes() const
{
    QByteArray out = Bom;
    for (const Line& l : Lines) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

bool IniFile::Save(QString* error) const
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(Name).absoluteFilePath());
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Error writing %1: %2").arg(shown, reason);
        return false;
    };
    if (!ReadOk)
        return fail(QStringLiteral("the existing file cannot be read (%1)").arg(ReadWhy));
    QString why;
    const QString target = PlainFile::SaveTarget(Name, &why);
    if (target.isEmpty())
        return fail(why);
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    const QByteArray bytes = ToBytes();
    if (f.write(bytes) != bytes.size()) {
        const QString reason = f.errorString();
        f.cancelWriting();
        return fail(reason);
    }
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

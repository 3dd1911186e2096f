#include "cli/CliOutput.h"

#include "link/RecordFile.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString Time = QStringLiteral("time");

QString CsvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString JsonString(const QString& text)
{
    // Qt's own escaping: the one string of a compact array, brackets taken off.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

void CliOutput::Value(const QString& param, const QString& text, const QString& text2,
                      const QByteArray& raw)
{
    if (Format == CliOptions::OutputFormat::Text) {
        Out << text << "\n";
        if (!text2.isEmpty())
            Out << text2 << "\n";
        Out.flush();
        return;
    }
    Emit(Kind::Value, {param, text, text2, QString::fromLatin1(raw.toHex().toUpper())});
}

void CliOutput::Report(const QString& position)
{
    if (Format == CliOptions::OutputFormat::Text) {
        Out << position << "\n";
        Out.flush();
        return;
    }
    Emit(Kind::Report, {Now(), position});
}

void CliOutput::Count(const QString& count)
{
    if (Format != CliOptions::OutputFormat::Text)
        return;
    Out << "count " << count << "\n";
    Out.flush();
}

void CliOutput::SetPoint(const QString& pwm, const QString& count, bool countChanged)
{
    if (Format == CliOptions::OutputFormat::Text) {
        Out << "pwm " << pwm << "\n";
        Out.flush();
        if (countChanged)
            Count(count);
        return;
    }
    Emit(Kind::SetPoint, {Now(), pwm, count});
}

const QStringList& CliOutput::Names(Kind kind)
{
    static const QStringList value{QStringLiteral("param"), QStringLiteral("value"),
                                   QStringLiteral("value2"), QStringLiteral("raw")};
    static const QStringList report{Time, QStringLiteral("position")};
    static const QStringList setPoint{Time, QStringLiteral("pwm"), QStringLiteral("count")};
    return kind == Kind::Value ? value : kind == Kind::Report ? report : setPoint;
}

void CliOutput::Begin(Kind kind)
{
    if (Format != CliOptions::OutputFormat::Csv || HeaderDone)
        return;
    Out << Names(kind).join(u',') << "\n";
    Out.flush();
    HeaderDone = true;
}

void CliOutput::Emit(Kind kind, const QStringList& texts)
{
    const QStringList& names = Names(kind);
    QStringList parts;
    if (Format == CliOptions::OutputFormat::Csv) {
        Begin(kind);
        for (const QString& text : texts)
            parts << CsvField(text);
        Out << parts.join(u',') << "\n";
    } else {
        for (qsizetype i = 0; i < names.size(); ++i)
            parts << JsonString(names[i]) + u':'
                         + (names[i] == Time ? texts[i] : JsonString(texts[i]));
        Out << u'{' << parts.join(u',') << "}\n";
    }
    Out.flush();
}

QString CliOutput::Now() const
{
    return QString::fromLatin1(RecordFile::SecondsText(Clock.NowUs()));
}

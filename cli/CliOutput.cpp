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
    Emit({{QStringLiteral("param"), param},
          {QStringLiteral("value"), text},
          {QStringLiteral("value2"), text2},
          {QStringLiteral("raw"), QString::fromLatin1(raw.toHex().toUpper())}});
}

void CliOutput::Report(const QString& position)
{
    if (Format == CliOptions::OutputFormat::Text) {
        Out << position << "\n";
        Out.flush();
        return;
    }
    Emit({{Time, Now()}, {QStringLiteral("position"), position}});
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
    Emit({{Time, Now()}, {QStringLiteral("pwm"), pwm}, {QStringLiteral("count"), count}});
}

void CliOutput::Emit(const std::vector<Field>& fields)
{
    QStringList parts;
    if (Format == CliOptions::OutputFormat::Csv) {
        if (!HeaderDone) {
            for (const Field& f : fields)
                parts << f.first;
            Out << parts.join(u',') << "\n";
            parts.clear();
            HeaderDone = true;
        }
        for (const Field& f : fields)
            parts << CsvField(f.second);
        Out << parts.join(u',') << "\n";
    } else {
        for (const Field& f : fields)
            parts << JsonString(f.first) + u':'
                         + (f.first == Time ? f.second : JsonString(f.second));
        Out << u'{' << parts.join(u',') << "}\n";
    }
    Out.flush();
}

QString CliOutput::Now() const
{
    return QString::fromLatin1(RecordFile::SecondsText(Clock.NowUs()));
}

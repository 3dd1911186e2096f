#pragma once
// An RFC 4180 reader of its own for the tests, to read back what the tool's CSV files hold:
// records end with CRLF or LF, fields are split at commas, a quoted field may hold anything
// with its quotes doubled. nullopt for text that is not CSV by the RFC (a quote inside an
// unquoted field, text after a closing quote, a quote left open).
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

inline std::optional<QList<QStringList>> ReadCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, wasQuoted = false, inRecord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != u'"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else
                quoted = false;
            continue;
        }
        inRecord = true;
        if (c == u',') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\n' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
            if (c == u'\r')
                ++i;
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
            inRecord = false;
        } else if (c == u'"') {
            if (!field.isEmpty() || wasQuoted)
                return std::nullopt;
            quoted = wasQuoted = true;
        } else {
            if (wasQuoted)
                return std::nullopt;
            field += c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inRecord) {
        record << field;
        records << record;
    }
    return records;
}

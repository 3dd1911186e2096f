#include "plan/CsvText.h"

#include <QRegularExpression>

QString CsvText::Neutralised(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    const bool formula = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
                         || first == u'\r';
    if (!formula || number.match(text).hasMatch())
        return text;
    return u'\'' + text;
}

QString CsvText::Field(const QString& text)
{
    QString s = Neutralised(text);
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r'))
        s = u'"' + s.replace(u'"', QLatin1String("\"\"")) + u'"';
    return s;
}

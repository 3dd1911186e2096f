#include "cli/ExchangePrinter.h"

#include <QTime>

void ExchangePrinter::ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                                   const uint8_t* data)
{
    (sent ? Command : Response) = Line(hasId, id, extended, len, data);
    if (!Rows)
        return;
    *Rows << ++Number << '\t' << (sent ? QStringLiteral("发送") : QStringLiteral("接收")) << '\t'
          << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) << '\t'
          << Id(hasId, id, extended) << '\t' << Hex(data, len) << '\n';
    Rows->flush(); // rows interleave with the readouts on a terminal
}

void ExchangePrinter::ClearLines()
{
    Command.clear();
    Response.clear();
}

QString ExchangePrinter::Hex(const uint8_t* data, int len)
{
    if (len <= 0 || !data)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), len).toHex().toUpper());
}

QString ExchangePrinter::Id(bool hasId, int32_t id, bool extended)
{
    const int width = hasId ? (extended ? 8 : 4) : 2;
    // An identifier with the priority in its top bits is negative as int32: show all 32 bits.
    return QStringLiteral("%1").arg(uint32_t(id), width, 16, QLatin1Char('0')).toUpper();
}

QString ExchangePrinter::Line(bool hasId, int32_t id, bool extended, int len, const uint8_t* data)
{
    if (!hasId)
        return Hex(data, len);
    return Id(true, id, extended) + QLatin1Char('-') + Hex(data, len);
}

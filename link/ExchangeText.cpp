#include "link/ExchangeText.h"

namespace {
constexpr char Digits[] = "0123456789ABCDEF";
}

QString ExchangeText::Hex(const uint8_t* data, int len)
{
    if (len <= 0 || !data)
        return {};
    QString text(len * 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < len; ++i) {
        *out++ = QLatin1Char(Digits[data[i] >> 4]);
        *out++ = QLatin1Char(Digits[data[i] & 0x0F]);
    }
    return text;
}

QString ExchangeText::Id(bool hasId, int32_t id, bool extended)
{
    const int width = hasId ? (extended ? 8 : 4) : 2;
    // Identifiers with the priority in the top bits are negative as int32; show the 32 bits.
    return QStringLiteral("%1").arg(static_cast<uint32_t>(id), width, 16, QLatin1Char('0')).toUpper();
}

QString ExchangeText::Line(bool hasId, int32_t id, bool extended, int len, const uint8_t* data)
{
    if (!hasId)
        return Hex(data, len);
    return Id(true, id, extended) + QLatin1Char('-') + Hex(data, len);
}

/*
 * Builds hex text from bytes and identifiers through one digit table. Line joins the results of Id
 * and Hex, and Id formats through PutId in a local buffer. PutId and PutHex write no terminating
 * zero, so callers go by the returned end.
 */
#include "link/ExchangeText.h"

#include <algorithm>

namespace {
constexpr char Digits[] = "0123456789ABCDEF";
constexpr int MaxIdDigits = 8;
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
    char text[MaxIdDigits];
    // Identifiers with the priority in the top bits are negative as int32; show the 32 bits.
    const char* end = PutId(text, static_cast<uint32_t>(id), hasId ? (extended ? 8 : 4) : 2);
    return QString::fromLatin1(text, end - text);
}

QString ExchangeText::Line(bool hasId, int32_t id, bool extended, int len, const uint8_t* data)
{
    if (!hasId)
        return Hex(data, len);
    return Id(true, id, extended) + QLatin1Char('-') + Hex(data, len);
}

char* ExchangeText::PutId(char* out, uint32_t id, int width)
{
    // Counts the digits needed, at least one: 0x123 needs 3, so width 4 gives "0123" and width 2
    // gives "123".
    int digits = 1;
    while (digits < MaxIdDigits && (id >> (4 * digits)) != 0)
        ++digits;
    // Positions past the eighth digit are plain zeros, because shifting a 32-bit value by 32 or
    // more is undefined.
    for (int i = std::max(digits, width) - 1; i >= 0; --i)
        *out++ = i < MaxIdDigits ? Digits[(id >> (4 * i)) & 0xF] : '0';
    return out;
}

char* ExchangeText::PutHex(char* out, const uint8_t* data, qsizetype len)
{
    for (qsizetype i = 0; i < len; ++i) {
        *out++ = Digits[data[i] >> 4];
        *out++ = Digits[data[i] & 0x0F];
    }
    return out;
}

#include "settings/Convert.h"

#include <cmath>
#include <limits>

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView Trimmed(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<int32_t> ParseInt(const QString& text)
{
    QStringView s = Trimmed(text);
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
        negative = s[0] == u'-';
        s = s.mid(1);
    }
    bool hex = false;
    if (s.startsWith(u'$')) {
        hex = true;
        s = s.mid(1);
    } else if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        hex = true;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return std::nullopt;

    // Hex takes up to 32 bits and wraps into the signed range, as the platform's conversion
    // does ("$FFFFFFFF" is -1); decimal must fit a signed 32-bit value.
    uint64_t v = 0;
    for (QChar c : s) {
        const int d = hex ? HexDigit(c) : (c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1);
        if (d < 0)
            return std::nullopt;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (hex) {
        const uint32_t u = uint32_t(v);
        return negative ? int32_t(0u - u) : int32_t(u);
    }
    if (negative) {
        if (v > uint64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
        return int32_t(-int64_t(v));
    }
    if (v > uint64_t(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(v);
}

int32_t StrToInt(const QString& text)
{
    if (auto v = ParseInt(text))
        return *v;
    throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

std::optional<double> ParseFloat(const QString& text, const QLocale& locale)
{
    const QString s = Trimmed(text).toString();
    if (s.isEmpty())
        return std::nullopt;
    // Grouping separators would let "1,5" read as 15 in some locales; refuse them.
    QLocale loc = locale;
    loc.setNumberOptions(loc.numberOptions() | QLocale::RejectGroupSeparator);
    QLocale c = QLocale::c();
    c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = loc.toDouble(s, &ok);
    if (!ok)
        v = c.toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double StrToFloat(const QString& text, const QLocale& locale)
{
    if (auto v = ParseFloat(text, locale))
        return *v;
    throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

#include "node/ValueFormat.h"

#include "settings/Convert.h"

#include <cmath>
#include <limits>

namespace {

// Integer division rounding half away from zero, for non-negative operands.
uint64_t DivRound(uint64_t a, uint64_t b)
{
    return (a + b / 2) / b;
}

uint64_t Pow10(int n)
{
    uint64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

int DigitCount(uint64_t a)
{
    int n = 1;
    while (a >= 10) {
        a /= 10;
        ++n;
    }
    return n;
}

// value / 10 with one decimal when its integer part fits in precision digits after rounding
// to precision significant digits; else the general exponent form, the way the original
// platform's fixed-point formatter falls back.
QString TenthsText(int32_t value, int precision, const QLocale& locale)
{
    const QString sep = locale.decimalPoint();
    const bool negative = value < 0;
    const uint64_t a = negative ? uint64_t(-int64_t(value)) : uint64_t(value);
    const QString sign = negative ? QStringLiteral("-") : QString();

    // Significant digits of a: when they fit in precision, value / 10 is exact.
    const int digits = DigitCount(a);
    if (digits <= precision)
        return sign + QString::number(a / 10) + sep + QString::number(a % 10);

    // Round a to precision significant digits: m has precision digits (or one more on carry).
    const int dropped = digits - precision;
    uint64_t m = DivRound(a, Pow10(dropped));
    int exponent = digits - 2; // decimal exponent of a / 10
    if (m == Pow10(precision)) {
        m /= 10;
        ++exponent;
    }
    if (exponent < precision) {
        // Integer part fits: the rounded value has no fraction left (dropped >= 1).
        const uint64_t whole = m * Pow10(dropped) / 10;
        return sign + QString::number(whole) + sep + QStringLiteral("0");
    }
    QString mant = QString::number(m);
    QString frac = mant.mid(1);
    while (frac.endsWith(u'0'))
        frac.chop(1);
    QString text = sign + mant.left(1);
    if (!frac.isEmpty())
        text += sep + frac;
    return text + QStringLiteral("E") + QString::number(exponent);
}

} // namespace

QString ValueFormat::Tenths3(int32_t value, const QLocale& locale)
{
    return TenthsText(value, 3, locale);
}

QString ValueFormat::Tenths7(int32_t value, const QLocale& locale)
{
    return TenthsText(value, 7, locale);
}

QString ValueFormat::Hundredths(int32_t value, const QLocale& locale)
{
    const bool negative = value < 0;
    const uint64_t a = negative ? uint64_t(-int64_t(value)) : uint64_t(value);
    QString text = (negative ? QStringLiteral("-") : QString()) + QString::number(a / 100);
    const uint64_t frac = a % 100;
    if (frac != 0) {
        text += locale.decimalPoint() + QString::number(frac / 10);
        if (frac % 10 != 0)
            text += QString::number(frac % 10);
    }
    return text;
}

QString ValueFormat::Hex2(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString ValueFormat::Version(const uint8_t bytes[4])
{
    int n = 0;
    while (n < 4 && bytes[n] != 0)
        ++n;
    return QString::fromLocal8Bit(reinterpret_cast<const char*>(bytes), n);
}

namespace {

int32_t PwmFromNumber(double percent)
{
    const double tenths = percent * 10.0;
    // One-decimal input must convert exactly even where the product lands a hair below
    // the integer (binary fractions).
    const double nearest = std::round(tenths);
    const double t = std::fabs(tenths - nearest) < 1e-9 ? nearest : std::trunc(tenths);
    if (t >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

} // namespace

std::optional<int32_t> ValueFormat::PwmFromText(const QString& text, const QLocale& locale)
{
    const std::optional<double> v = ParseFloat(text, locale);
    if (!v || std::isnan(*v))
        return std::nullopt;
    return PwmFromNumber(*v);
}

int32_t ValueFormat::StrToPwm(const QString& text, const QLocale& locale)
{
    const double v = StrToFloat(text, locale);
    if (std::isnan(v))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return PwmFromNumber(v);
}

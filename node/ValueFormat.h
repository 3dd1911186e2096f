#pragma once
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

// Display and typed forms of the node's values. The decimal separator is the locale's; the
// minus sign and the digits stay ASCII.
class ValueFormat {
public:
    // value / 10 with one decimal after rounding to three significant digits (half away from
    // zero): 123 -> "12.3", 1000 -> "100.0", 9994 -> "999.0". A result with four or more
    // integer digits falls back to the general exponent form with at most three significant
    // digits, no trailing zeros and no "+": 9995 -> "1E3", 12345 -> "1.23E3".
    static QString Tenths3(int32_t value, const QLocale& locale = QLocale());
    // value / 10 with one decimal after rounding to seven significant digits (exact for
    // every 16-bit value): 12345 -> "1234.5".
    static QString Tenths7(int32_t value, const QLocale& locale = QLocale());
    // value / 100, shortest form without trailing zeros: 123 -> "1.23", 100 -> "1", 5 -> "0.05".
    static QString Hundredths(int32_t value, const QLocale& locale = QLocale());
    // Upper-case hex, at least two digits: 10 -> "0A".
    static QString Hex2(uint32_t value);
    static QString Decimal(int32_t value) { return QString::number(value); }
    // Four 8-bit characters in the system's 8-bit encoding, ending at the first zero byte.
    static QString Version(const uint8_t bytes[4]);

    // Display form of a PWM value in tenths: 0 -> "0.0", -1000 -> "-100.0", 125 -> "12.5".
    static QString PwmText(int32_t value, const QLocale& locale = QLocale()) { return Tenths3(value, locale); }
    // Typed form: a percentage in the locale ("." is taken too) times ten, the rest dropped
    // toward zero: "12.34" -> 123, "-0.15" -> -1, "0.9" -> 9. Nullopt when not a number;
    // magnitudes beyond 32 bits are clamped (the caller refuses them as out of range).
    static std::optional<int32_t> PwmFromText(const QString& text, const QLocale& locale = QLocale());
    // Like PwmFromText, but throws ConvertError("'%s' is not a valid floating point value").
    static int32_t StrToPwm(const QString& text, const QLocale& locale = QLocale());
};

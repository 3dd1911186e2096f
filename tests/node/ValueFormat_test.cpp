/*
 * Checks how integers in tenths or hundredths, hex numbers and four-byte version texts become
 * strings, and how typed decimals become tenths again. The decimal conversions take the locale as
 * an argument, so dot and comma are both checked on any machine. Bad input shows in PwmFromText's
 * result, while StrToPwm throws.
 */
#include "node/ValueFormat.h"
#include "settings/Convert.h"

#include <gtest/gtest.h>

namespace {

const QLocale C = QLocale::c();
const QLocale German(QLocale::German, QLocale::Germany); // comma separator

TEST(ValueFormat, TenthsThreeDigits)
{
    // Three significant digits, halves rounded away from zero: -1005 is -100.5 and gives -101.0.
    // The decimal stays even when rounding has used it up, so 1234 gives 123.0.
    const struct {
        int32_t Value;
        const char* Text;
    } cases[] = {
        {0, "0.0"},      {123, "12.3"},    {-50, "-5.0"},    {-5, "-0.5"},
        {1000, "100.0"}, {-1000, "-100.0"}, {125, "12.5"},   {1234, "123.0"},
        {1235, "124.0"}, {-1005, "-101.0"}, {9994, "999.0"},
        // Four integer digits after rounding: the general exponent form.
        {9995, "1E3"},   {-9995, "-1E3"},  {12345, "1.23E3"}, {11000, "1.1E3"},
        {32767, "3.28E3"}, {-32768, "-3.28E3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueFormat::Tenths3(c.Value, C), c.Text) << c.Value;
    EXPECT_EQ(ValueFormat::Tenths3(125, German), "12,5");
    EXPECT_EQ(ValueFormat::Tenths3(12345, German), "1,23E3");
}

TEST(ValueFormat, TenthsSevenDigitsAndHundredths)
{
    EXPECT_EQ(ValueFormat::Tenths7(12345, C), "1234.5");
    EXPECT_EQ(ValueFormat::Tenths7(-32768, C), "-3276.8");
    EXPECT_EQ(ValueFormat::Tenths7(0, C), "0.0");
    EXPECT_EQ(ValueFormat::Tenths7(-7, German), "-0,7");

    // Trailing zeros are dropped here, unlike in the tenths forms.
    const struct {
        int32_t Value;
        const char* Text;
    } cases[] = {{123, "1.23"}, {100, "1"}, {5, "0.05"}, {10, "0.1"}, {0, "0"}, {65535, "655.35"}};
    for (const auto& c : cases)
        EXPECT_EQ(ValueFormat::Hundredths(c.Value, C), c.Text) << c.Value;
    EXPECT_EQ(ValueFormat::Hundredths(123, German), "1,23");
}

TEST(ValueFormat, HexAndVersion)
{
    EXPECT_EQ(ValueFormat::Hex2(10), "0A");
    EXPECT_EQ(ValueFormat::Hex2(0xFF), "FF");
    // Two digits are a minimum: a larger number is not cut.
    EXPECT_EQ(ValueFormat::Hex2(0x123), "123");
    // The node's text is in the system's 8-bit encoding (UTF-8 here), not Latin-1.
    const uint8_t local[4] = {'V', 0xC3, 0xA9, '1'};
    EXPECT_EQ(ValueFormat::Version(local), QString::fromUtf8("V\u00e91"));
    // All four bytes can be text, with no terminating zero.
    const uint8_t full[4] = {'V', '2', '.', '1'};
    EXPECT_EQ(ValueFormat::Version(full), "V2.1");
}

TEST(ValueFormat, PwmTypedForm)
{
    // Digits past the tenth are cut toward zero: -0.15 is -1.5 tenths and gives -1. Nothing clamps
    // at 100, so 150 gives 1500.
    const struct {
        const char* Text;
        int32_t Value;
    } cases[] = {
        {"12.34", 123}, {"-0.15", -1}, {"0.9", 9},     {"0.7", 7},      {"-100", -1000},
        {"100.0", 1000}, {"150", 1500}, {"2.3", 23},   {"-99.9", -999}, {" 4.1 ", 41},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueFormat::PwmFromText(c.Text, C), c.Value) << c.Text;
    // One-decimal inputs convert exactly across the whole range.
    for (int v = -1000; v <= 1000; ++v)
        ASSERT_EQ(ValueFormat::PwmFromText(ValueFormat::PwmText(v, C), C), v) << v;

    EXPECT_EQ(ValueFormat::PwmFromText("12,34", German), 123);
    EXPECT_EQ(ValueFormat::PwmFromText("12.5", German), 125); // "." is taken too
    EXPECT_FALSE(ValueFormat::PwmFromText("abc", C));
    EXPECT_FALSE(ValueFormat::PwmFromText("", C));
    // 1e13 tenths do not fit int32_t, so the result stops at its maximum.
    EXPECT_EQ(ValueFormat::PwmFromText("1e12", C), std::numeric_limits<int32_t>::max());
}

TEST(ValueFormat, PwmConversionErrorKeepsTheTypedText)
{
    try {
        ValueFormat::StrToPwm("1x", C);
        // Reached only if nothing was thrown.
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.Message(), "'1x' is not a valid floating point value");
    }
}

} // namespace

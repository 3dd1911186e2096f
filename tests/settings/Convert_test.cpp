#include "settings/BaudTables.h"
#include "settings/Convert.h"

#include <gtest/gtest.h>

TEST(Convert, ParseIntCases)
{
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"  42 ", 42},
        {"-500", -500},
        {"+7", 7},
        {"$1F", 31},
        {"$1ff", 511},
        {"0x7A120", 500000},
        {"0X7a120", 500000},
        {"-$10", -16},
        {"$FFFFFFFF", -1}, // hex wraps into the signed range
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"$XYZ", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"five", std::nullopt},
        {"１２", std::nullopt}, // full-width digits are not digits here
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Convert, ErrorsNameTheOffendingText)
{
    EXPECT_EQ(StrToInt("$1FF"), 511);
    for (const char* text : {"$XYZ", "$", " 1x "}) {
        try {
            StrToInt(text);
            ADD_FAILURE() << text;
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.Message(), QString("'%1' is not a valid integer value").arg(text));
        }
    }
    try {
        StrToFloat("1.2.3", QLocale::c());
        ADD_FAILURE();
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.Message(), QString("'1.2.3' is not a valid floating point value"));
    }
}

TEST(Convert, FloatTakesLocaleSeparatorAndDot)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_DOUBLE_EQ(StrToFloat("-12,5", german), -12.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" 12.5 ", german), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloat("100", QLocale::c()), 100.0);
    // Group separators and non-finite values are no numbers the user meant.
    EXPECT_EQ(ParseFloat("1,000.5", QLocale::c()), std::nullopt);
    EXPECT_EQ(ParseFloat("inf", QLocale::c()), std::nullopt);
    EXPECT_EQ(ParseFloat("nan", QLocale::c()), std::nullopt);
    EXPECT_EQ(ParseFloat("", QLocale::c()), std::nullopt);
}

TEST(BaudTables, MappingsAndOutOfRangeDefaults)
{
    ASSERT_EQ(SerialBaudItems().size(), SerialBaudCount);
    ASSERT_EQ(CanBaudItems().size(), CanBaudCount);
    EXPECT_EQ(CanBaudItems()[13], "666k");
    EXPECT_EQ(SerialBaudItems()[7], "921.6k");
    // Every rate maps to its own position and back.
    for (int i = 0; i < SerialBaudCount; ++i)
        EXPECT_EQ(SerialIndexToBaud(BaudToIndex(SerialBauds[i])), SerialBauds[i]);
    for (int i = 0; i < CanBaudCount; ++i)
        EXPECT_EQ(CanIndexToBaud(BaudToIndex(CanBauds[i])), CanBauds[i]);
    EXPECT_EQ(BaudToIndex(10000), 8);
    EXPECT_EQ(BaudToIndex(666000), 13);
    EXPECT_EQ(BaudToIndex(666666), -1);
    EXPECT_EQ(BaudToIndex(0), -1);
    EXPECT_EQ(CanIndexToBaud(-1), 250000);
    EXPECT_EQ(CanIndexToBaud(14), 250000);
    EXPECT_EQ(SerialIndexToBaud(8), 115200);
    EXPECT_EQ(SerialIndexToBaud(-1), 115200);
}

// The record's time column: local time of day from a cached offset, the same text as asking
// QDateTime for every row, across daylight-saving changes on the hour and off it.
#include "link/LocalTimeText.h"

#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>
#include <time.h>

namespace {

// Runs with the zone set through TZ, as the C library reads it; the zone before comes back.
class InZone : public ::testing::Test {
protected:
    void SetUp() override { Saved = qgetenv("TZ"); HadTz = qEnvironmentVariableIsSet("TZ"); }
    void TearDown() override
    {
        if (HadTz)
            qputenv("TZ", Saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    static void Use(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }
    static QString Expected(const QLocale& locale, const QString& format, int64_t ms)
    {
        return locale.toString(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).time(), format);
    }

private:
    QByteArray Saved;
    bool HadTz = false;
};

int64_t Utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

struct Change {
    const char* Zone;
    const char* At; // the change, UTC
};

// Moments around a change, in order, as a record that runs through it shows them.
std::vector<int64_t> Around(int64_t at)
{
    std::vector<int64_t> out;
    for (int64_t d : {-7200000LL, -3660000LL, -1800000LL, -1000LL, -1LL, 0LL, 1LL, 999LL, 59000LL,
                      1800000LL, 3660000LL, 7200000LL})
        out.push_back(at + d);
    return out;
}

const Change Changes[] = {
    {"Europe/Berlin", "2024-03-31T01:00:00.000Z"},      // 02:00 -> 03:00
    {"Europe/Berlin", "2024-10-27T01:00:00.000Z"},      // 03:00 -> 02:00, an hour twice
    {"America/St_Johns", "2024-03-10T05:30:00.000Z"},   // -03:30 -> -02:30, on the half hour
    {"America/St_Johns", "2024-11-03T04:30:00.000Z"},
    {"Australia/Lord_Howe", "2024-04-06T15:00:00.000Z"}, // +11:00 -> +10:30
    {"Australia/Lord_Howe", "2024-10-05T15:30:00.000Z"}, // half an hour forward, mid-hour UTC
    {"Asia/Kolkata", "2024-06-01T12:00:00.000Z"},        // no change
    {"UTC", "1970-01-01T00:00:00.000Z"},                 // the epoch, and before it
};

const char* const Formats[] = {"HH:mm:ss", "h:mm:ss AP", "HH:mm:ss.zzz", "H'h'mm"};

TEST_F(InZone, TextIsWhatQDateTimeGivesAcrossEveryChange)
{
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::Chinese, QLocale::China)};
    for (const Change& c : Changes) {
        Use(c.Zone);
        const std::vector<int64_t> moments = Around(Utc(c.At));
        for (const QLocale& locale : locales) {
            for (const char* format : Formats) {
                // One text maker for the walk forward and back: its cache stays warm.
                LocalTimeText text(QString::fromLatin1(format), locale);
                for (int pass = 0; pass < 2; ++pass) {
                    for (size_t i = 0; i < moments.size(); ++i) {
                        const int64_t ms = pass == 0 ? moments[i] : moments[moments.size() - 1 - i];
                        EXPECT_EQ(text.Text(ms).toStdString(),
                                  Expected(locale, QString::fromLatin1(format), ms).toStdString())
                            << c.Zone << " " << format << " " << locale.name().toStdString() << " "
                            << QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                                   .toString(Qt::ISODateWithMs)
                                   .toStdString();
                    }
                }
            }
        }
    }
}

TEST_F(InZone, OffsetIsTheZonesOnEitherSideOfAChange)
{
    struct Case {
        const char* Zone;
        const char* At;
        int Before; // seconds east of UTC just before At
        int After;
    };
    const Case cases[] = {
        {"Europe/Berlin", "2024-03-31T01:00:00.000Z", 3600, 7200},
        {"Europe/Berlin", "2024-10-27T01:00:00.000Z", 7200, 3600},
        {"America/St_Johns", "2024-03-10T05:30:00.000Z", -12600, -9000},
        {"Australia/Lord_Howe", "2024-10-05T15:30:00.000Z", 37800, 39600},
    };
    for (const Case& c : cases) {
        Use(c.Zone);
        LocalTimeText text(QStringLiteral("HH:mm:ss"));
        const int64_t at = Utc(c.At);
        EXPECT_EQ(text.OffsetSecs(at - 1), c.Before) << c.Zone << " " << c.At;
        EXPECT_EQ(text.OffsetSecs(at), c.After) << c.Zone << " " << c.At;
        EXPECT_EQ(text.OffsetSecs(at - 1), c.Before) << c.Zone << " " << c.At << ", going back";
    }
}

// Rows a second apart, as the record shows them: each its own second, none a stale text.
TEST_F(InZone, EachSecondGetsItsOwnText)
{
    Use("Europe/Berlin");
    LocalTimeText text(QStringLiteral("HH:mm:ss"), QLocale::c());
    const int64_t start = Utc("2024-03-31T00:59:58.500Z");
    const char* const shown[] = {"01:59:58", "01:59:59", "01:59:59", "03:00:00", "03:00:00",
                                 "03:00:01", "03:00:01"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(text.Text(start + i * 500).toStdString(), shown[i]) << i;
}

} // namespace

#include "link/LocalTimeText.h"

#include <QDateTime>
#include <QTime>

namespace {
constexpr int64_t DayMs = 24 * 3600 * 1000;
constexpr auto RenewAfter = std::chrono::minutes(1);

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int ZoneOffset(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
}

// True when the format shows milliseconds (z outside quotes).
bool ShowsMs(const QString& format)
{
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'z')
            return true;
    }
    return false;
}
}

LocalTimeText::LocalTimeText(const QString& format, const QLocale& locale)
    : Format(format), Locale(locale), TextStep(ShowsMs(format) ? 1 : 1000)
{
}

void LocalTimeText::Learn(int64_t ms)
{
    Offset = ZoneOffset(ms);
    Renew = std::chrono::steady_clock::now() + RenewAfter;
    // Zones change their offset on the hour or, a few, on the half or quarter hour.
    for (const int64_t span : {int64_t(3600 * 1000), int64_t(60 * 1000)}) {
        const int64_t from = FloorDiv(ms, span) * span;
        if (ZoneOffset(from) == Offset && ZoneOffset(from + span - 1) == Offset) {
            From = from;
            Until = from + span;
            return;
        }
    }
    From = ms;
    Until = ms + 1;
}

int LocalTimeText::OffsetSecs(int64_t ms)
{
    if (ms < From || ms >= Until || std::chrono::steady_clock::now() >= Renew)
        Learn(ms);
    return Offset;
}

QString LocalTimeText::Text(int64_t ms)
{
    const int64_t local = ms + int64_t(OffsetSecs(ms)) * 1000;
    const int64_t key = FloorDiv(local, TextStep);
    if (key != TextKey) {
        const int64_t ofDay = local - FloorDiv(local, DayMs) * DayMs;
        Last = Locale.toString(QTime::fromMSecsSinceStartOfDay(int(ofDay)), Format);
        TextKey = key;
    }
    return Last;
}

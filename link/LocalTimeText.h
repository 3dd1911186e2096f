#pragma once
#include <QLocale>
#include <QString>
#include <chrono>
#include <cstdint>

// The local time of day of moments since the epoch, in a QLocale time format, for views that
// show many of them: asking the C library for local time looks at the system's zone file
// every time. The offset from UTC is kept for the hour (or minute) around the last moment
// asked when it holds at both ends of it, so a daylight-saving change is never crossed, and
// it is asked anew after a minute, for a zone the user changed. The text is kept for the
// last second (millisecond, for a format that shows milliseconds) shown.
class LocalTimeText {
public:
    explicit LocalTimeText(const QString& format, const QLocale& locale = QLocale::system());

    QString Text(int64_t msSinceEpoch);
    // Local time minus UTC at that moment, in seconds.
    int OffsetSecs(int64_t msSinceEpoch);

private:
    // The stretch of time around ms the offset holds for, asked of the C library.
    void Learn(int64_t ms);

    QString Format;
    QLocale Locale;
    int64_t TextStep; // ms a text holds for
    int64_t TextKey = INT64_MIN;
    QString Last;

    int Offset = 0;
    int64_t From = 0; // [From, Until): the offset holds
    int64_t Until = 0;
    std::chrono::steady_clock::time_point Renew{};
};

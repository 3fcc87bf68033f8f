#pragma once
// The clock the day/night view reads. The program uses the system's local
// clock and time zone; tests put in their own.
#include <QDateTime>
#include <QTimeZone>
#include <functional>

struct TDayNightClock {
    // The local wall-clock reading; only its date and time of day are used.
    std::function<QDateTime()> LocalNow;
    std::function<QTimeZone()> Zone;
};

// Empty members fall back to the system's clock and time zone.
void SetDayNightClock(TDayNightClock Clock);

// The zone's offset from UTC in seconds at a local wall-clock time. In the hour
// that occurs twice when daylight saving ends, the daylight offset is taken;
// in the hour skipped when it starts, the daylight offset as well.
int LocalUtcOffset(const QTimeZone& Zone, const QDate& Date, const QTime& Time);

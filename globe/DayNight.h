#pragma once
// The time zone the day/night view reads with the shared local clock
// (LocalClock in GlobeOps.h). The program uses the system's; tests put in their own.
#include <QDate>
#include <QTime>
#include <QTimeZone>
#include <functional>

// The local time zone; the system's unless set.
extern std::function<QTimeZone()> LocalZone;

// The zone's offset from UTC in seconds at a local wall-clock time. In the hour
// that occurs twice when daylight saving ends, the daylight offset is taken;
// in the hour skipped when it starts, the daylight offset as well.
int LocalUtcOffset(const QTimeZone& Zone, const QDate& Date, const QTime& Time);

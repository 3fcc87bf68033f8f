#pragma once
// The time zone the day/night view reads with the shared local clock
// (LocalClock in GlobeOps.h). The program uses the system's; tests may put in their own.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <functional>

// The local time zone. Unset, the C library's local time is used, as the status
// line's clock shows it; a zone that is not valid counts as UTC.
extern std::function<QTimeZone()> LocalZone;

// An offset from UTC in seconds in force at an instant.
using TOffsetAt = std::function<int(const QDateTime& At)>;

// The offset from UTC in seconds at a local wall-clock time. In the hour that
// occurs twice when daylight saving ends, the summer offset (the larger) is
// taken; in the hour skipped when it starts, the summer offset as well.
int LocalUtcOffset(const TOffsetAt& OffsetAt, const QDate& Date, const QTime& Time);
int LocalUtcOffset(const QTimeZone& Zone, const QDate& Date, const QTime& Time);

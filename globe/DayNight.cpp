#include "globe/GlobeOps.h"

// Placeholders until the day/night view lands.
QDateTime UtcNow() { return QDateTime::currentDateTimeUtc(); }
float MapRange(float v, float inLow, float inHigh, float outLow, float outHigh) {
    return outLow + (outHigh - outLow) * ((v - inLow) / (inHigh - inLow));
}
void UpdateDayNight() {}

// The day/night view: the night texture with the sunlit band cleared, the
// Earth turned to the sun of this minute and the light tilted by the season.
// Named intermediate results are single precision, as the scene keeps them.
#include "globe/DayNight.h"

#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"

#include <cmath>
#include <set>

std::function<QTimeZone()> LocalZone;

namespace {

// A band of the texture between two columns, over all rows. The edges stay
// unrounded, as the framework's single-precision rectangles hold them.
QRectF Columns(float left, float right, int height) {
    return QRectF(QPointF(left, 0), QPointF(right, height));
}

} // namespace

int LocalUtcOffset(const TOffsetAt& OffsetAt, const QDate& Date, const QTime& Time) {
    // The wall-clock reading taken as if it were UTC; the real instant lies within a day
    // of it, so the offsets in force a day before and a day after are the candidates
    // (with at most one change of offset in between, as in every zone).
    const QDateTime wall(Date, Time, Qt::UTC);
    const std::set<int> offsets{OffsetAt(wall.addSecs(-86400)), OffsetAt(wall),
                                OffsetAt(wall.addSecs(86400))};
    // An offset fits when the instant it gives shows this wall-clock time. Of two fitting
    // ones (the repeated hour) the larger wins, which is summer time's in every zone, also
    // where the zone database calls winter time daylight time; with none (the skipped
    // hour) the larger one as well.
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
        if (OffsetAt(wall.addSecs(-*it)) == *it)
            return *it;
    return *offsets.rbegin();
}

int LocalUtcOffset(const QTimeZone& Zone, const QDate& Date, const QTime& Time) {
    return LocalUtcOffset([&Zone](const QDateTime& at) { return Zone.offsetFromUtc(at); }, Date,
                          Time);
}

QDateTime UtcNow() {
    // The clock and the offsets are read where the status line's clock reads them: the C
    // library's local time, which takes a zone it does not know as UTC. Qt's own zone
    // lookup would give an invalid zone there, and no time at all.
    const QDateTime now = LocalNow();
    QDateTime local;
    TOffsetAt offsetAt;
    if (LocalZone) {
        QTimeZone zone = LocalZone();
        if (!zone.isValid())
            zone = QTimeZone::utc();
        local = now.toTimeZone(zone);
        offsetAt = [zone](const QDateTime& at) { return zone.offsetFromUtc(at); };
    } else {
        local = now.toLocalTime();
        offsetAt = [](const QDateTime& at) { return at.toLocalTime().offsetFromUtc(); };
    }
    // The local date and time, read once, as the zone's wall clock shows it.
    const QDate date = local.date();
    const QTime time = local.time();
    const int offset = LocalUtcOffset(offsetAt, date, time);
    return QDateTime(date, time, Qt::UTC).addMSecs(-qint64(offset) * 1000);
}

float MapRange(float v, float inLow, float inHigh, float outLow, float outHigh) {
    const float d1 = inHigh - inLow;
    const float d2 = v - inLow;
    const float r = d2 / d1;
    const float d3 = outHigh - outLow;
    const float p = d3 * r;
    const float result = outLow + p;
    return result;
}

void UpdateDayNight() {
    const QDateTime utc = UtcNow();
    const QTime clock = utc.time();
    const float hours = float(double(clock.hour()) + double(clock.minute()) / 60.0);
    const float angle = MapRange(hours, 0, 24, 0, 360);

    if (NightBitmap && !NightBitmap->IsEmpty()) {
        const int W = NightBitmap->Width();
        const int H = NightBitmap->Height();
        const float half = float(double(W) / 4.0 + double(W) / -15.0);
        const float x = MapRange(-angle, -360, 0, 0, float(W));
        const float left = x - half;
        const float right = x + half;

        // The band wraps at the seam; as it is narrower than the map, only one
        // side can overflow, and the left one is tested first.
        QRectF band = Columns(left, right, H);
        QRectF second;
        bool wraps = true;
        if (left < 0) {
            band = Columns(0, float(double(x) + double(half)), H);
            second = Columns(float(double(W) - std::fabs(double(left))), float(W), H);
        } else if (right > float(W)) {
            band = Columns(float(double(x) - double(half)), float(W), H);
            second = Columns(0, float(double(right) - double(W)), H);
        } else {
            wraps = false;
        }

        TBitmap& texture = MainForm->NightLightSource.Texture;
        texture.CopyFromBitmap(*NightBitmap, QRect(0, 0, W, H), 0, 0);
        if (wraps)
            texture.ClearRect(second, 0);
        texture.ClearRect(band, 0);
    }

    const float rot = float(-(double(angle) - 90.0));
    MainForm->EarthSphere->RotationAngle.SetY(rot);
    MainForm->NightSphere->RotationAngle.SetY(rot);

    const int day = utc.date().dayOfYear();
    float t;
    if (day <= 171)
        t = MapRange(float(day), 0, 173, 0, 4);
    else
        t = MapRange(float(day), 172, 365, 4, 0);
    const float tilt = MapRange(t, 0, 4, -10, 10);
    MainForm->Light1->RotationAngle.SetX(tilt);
}

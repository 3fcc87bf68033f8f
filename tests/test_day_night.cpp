// The day/night view: the clock in UTC, the sunlit band of the night texture,
// the turn of the globe and the seasonal tilt of the light.
#include "tests/AppFixture.h"

#include "globe/DayNight.h"
#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/SphereMesh.h"

#include <QDir>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Columns = std::vector<std::pair<int, int>>; // inclusive column ranges

// Every pixel is opaque and differs from its neighbours, so a cleared pixel
// and a pixel copied from the wrong place both show.
QImage PatternImage(int w, int h) {
    QImage image(w, h, TBitmap::PixelFormat);
    for (int y = 0; y < h; ++y) {
        quint32* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xFF000000u | quint32(x * 4099 + y * 7919) % 0xFFFFFFu;
    }
    return image;
}

// The fully cleared columns of texture; fails where any other pixel differs
// from the untouched night image.
Columns ClearedColumns(const TBitmap& texture, const TBitmap& night) {
    const QImage& t = texture.Image();
    const QImage& n = night.Image();
    std::vector<bool> cleared(size_t(t.width()), true);
    for (int y = 0; y < t.height(); ++y) {
        const quint32* line = reinterpret_cast<const quint32*>(t.constScanLine(y));
        for (int x = 0; x < t.width(); ++x)
            if (line[x] != 0)
                cleared[size_t(x)] = false;
    }
    int mismatches = 0;
    for (int y = 0; y < t.height(); ++y) {
        const quint32* line = reinterpret_cast<const quint32*>(t.constScanLine(y));
        const quint32* source = reinterpret_cast<const quint32*>(n.constScanLine(y));
        for (int x = 0; x < t.width(); ++x)
            if (!cleared[size_t(x)] && line[x] != source[x])
                ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << "pixels outside the band that differ from the night image";
    Columns runs;
    for (int x = 0; x < t.width(); ++x) {
        if (!cleared[size_t(x)])
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

// A clock that stands at a fixed instant, in a fixed zone.
void SetClock(const QDateTime& now, const QTimeZone& zone = QTimeZone::utc()) {
    LocalClock = [now] { return now; };
    LocalZone = [zone] { return zone; };
}

void ResetClock() {
    LocalClock = nullptr;
    LocalZone = nullptr;
}

// TZ as the C library reads it, for the life of the object; the old value after.
class TScopedTz {
public:
    explicit TScopedTz(const char* zone)
        : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TScopedTz() {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }
    TScopedTz(const TScopedTz&) = delete;
    TScopedTz& operator=(const TScopedTz&) = delete;

private:
    bool FHad;
    QByteArray FOld;
};

QDateTime Utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

class DayNight : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        CreateForms();
    }
    void TearDown() override {
        ResetClock();
        AppFixture::TearDown();
    }
    // The light's X angle as a signed tilt.
    static float Tilt() {
        const float a = MainForm->Light1->RotationAngle.X();
        return a >= 180 ? a - 360 : a;
    }
};

TEST(MapRange, RescalesLinearlyWithoutClamping) {
    struct Row {
        const char* name;
        float v, inLow, inHigh, outLow, outHigh, result;
    };
    const Row rows[] = {
        {"noon is half a turn", 12, 0, 24, 0, 360, 180},
        {"beyond the input range", 30, 0, 24, 0, 360, 450},
        {"below the input range", -6, 0, 24, 0, 360, -90},
        {"falling output", 172, 172, 365, 4, 0, 4},
        {"negative input range", -90, -360, 0, 0, 2048, 1536},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(MapRange(r.v, r.inLow, r.inHigh, r.outLow, r.outHigh), r.result);
    }
}

TEST(UtcNow, AppliesTheZoneOffsetWithDaylightSavingPreferred) {
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    const QTimeZone sydney("Australia/Sydney");
    const QTimeZone dublin("Europe/Dublin");
    ASSERT_TRUE(berlin.isValid() && newYork.isValid() && sydney.isValid() && dublin.isValid())
        << "tzdata missing";
    struct Row {
        const char* name;
        QDateTime now;
        QTimeZone zone;
        QDateTime utc;
    };
    // 02:30 occurs twice in Berlin on the night daylight saving ends.
    const Row rows[] = {
        {"utc zone", Utc(2024, 3, 1, 12, 0, 5, 250), QTimeZone::utc(),
         Utc(2024, 3, 1, 12, 0, 5, 250)},
        {"berlin winter, milliseconds kept",
         QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0, 123), berlin), berlin,
         Utc(2024, 1, 15, 11, 0, 0, 123)},
        {"berlin summer", QDateTime(QDate(2024, 7, 1), QTime(0, 30), berlin), berlin,
         Utc(2024, 6, 30, 22, 30)},
        {"berlin repeated hour, first time", Utc(2024, 10, 27, 0, 30), berlin,
         Utc(2024, 10, 27, 0, 30)},
        {"berlin repeated hour, second time", Utc(2024, 10, 27, 1, 30), berlin,
         Utc(2024, 10, 27, 0, 30)},
        {"berlin after the repeated hour", Utc(2024, 10, 27, 2, 0), berlin,
         Utc(2024, 10, 27, 2, 0)},
        {"new york repeated hour, second time", Utc(2024, 11, 3, 6, 30), newYork,
         Utc(2024, 11, 3, 5, 30)},
        {"sydney repeated hour, second time", Utc(2024, 4, 6, 16, 30), sydney,
         Utc(2024, 4, 6, 15, 30)},
        // The zone database marks Dublin's winter time as daylight time.
        {"dublin repeated hour, second time", Utc(2024, 10, 27, 1, 30), dublin,
         Utc(2024, 10, 27, 0, 30)},
        {"read in the zone, whatever the clock's own", Utc(2024, 7, 1, 12, 0).toTimeZone(newYork),
         berlin, Utc(2024, 7, 1, 12, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetClock(r.now, r.zone);
        const QDateTime utc = UtcNow();
        EXPECT_EQ(utc.timeSpec(), Qt::UTC);
        EXPECT_EQ(utc, r.utc) << utc.toString(Qt::ISODateWithMs).toStdString();
    }
    ResetClock();
}

TEST(UtcNow, OffsetOfAWallClockTime) {
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone dublin("Europe/Dublin");
    ASSERT_TRUE(berlin.isValid() && dublin.isValid()) << "tzdata missing";
    struct Row {
        const char* name;
        const QTimeZone& zone;
        QDate date;
        QTime time;
        int offset;
    };
    const Row rows[] = {
        {"winter", berlin, QDate(2024, 1, 15), QTime(12, 0), 3600},
        {"summer", berlin, QDate(2024, 7, 1), QTime(12, 0), 7200},
        {"last minute before the repeated hour", berlin, QDate(2024, 10, 27), QTime(1, 59), 7200},
        {"repeated hour", berlin, QDate(2024, 10, 27), QTime(2, 30), 7200},
        {"after the repeated hour", berlin, QDate(2024, 10, 27), QTime(3, 0), 3600},
        {"skipped hour", berlin, QDate(2024, 3, 31), QTime(2, 30), 7200},
        {"after the skipped hour", berlin, QDate(2024, 3, 31), QTime(3, 0), 7200},
        {"before the skipped hour", berlin, QDate(2024, 3, 31), QTime(1, 59), 3600},
        // Winter time is the daylight time of Dublin's zone data; summer still wins.
        {"dublin winter", dublin, QDate(2024, 1, 15), QTime(12, 0), 0},
        {"dublin summer", dublin, QDate(2024, 7, 1), QTime(12, 0), 3600},
        {"dublin repeated hour", dublin, QDate(2024, 10, 27), QTime(1, 30), 3600},
        {"dublin skipped hour", dublin, QDate(2024, 3, 31), QTime(1, 30), 3600},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(LocalUtcOffset(r.zone, r.date, r.time), r.offset);
    }
}

// Without a zone set, the zone is the C library's, as the status line's clock reads it.
TEST(UtcNow, FollowsTheZoneOfTheStatusLineClock) {
    struct Row {
        const char* tz;
        QDateTime instant; // where the clock stands
        QDateTime utc;
    };
    const Row rows[] = {
        // Unknown to the zone database: the C library, and the status line, take UTC.
        {"Nowhere/Bogus", Utc(2024, 3, 20, 8, 15), Utc(2024, 3, 20, 8, 15)},
        {"Europe/Berlin", Utc(2024, 7, 1, 12, 0), Utc(2024, 7, 1, 12, 0)},
        // The second 01:30 of the night the clocks go back, read with the summer offset.
        {"Europe/Dublin", Utc(2024, 10, 27, 1, 30), Utc(2024, 10, 27, 0, 30)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tz);
        const TScopedTz tz(r.tz);
        ResetClock();
        const QDateTime local = r.instant.toLocalTime();
        LocalClock = [local] { return local; };
        EXPECT_EQ(UtcNow(), r.utc) << UtcNow().toString(Qt::ISODateWithMs).toStdString();
    }
    ResetClock();
}

TEST(UtcNow, ReadsTheSystemClockAndZone) {
    const TScopedTz berlin("Europe/Berlin");
    ResetClock();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime utc = UtcNow();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Only in the repeated hour does the daylight offset put it an hour early.
    if (!QTimeZone::systemTimeZone().isDaylightTime(before.addSecs(3600))) {
        EXPECT_LE(before, utc);
        EXPECT_LE(utc, after);
    }
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
}

TEST_F(DayNight, ClearsTheSunlitBandAndTurnsTheGlobe) {
    NightBitmap->Assign(PatternImage(2048, 1024));
    struct Row {
        const char* name;
        QTime time;
        Columns cleared;
        float yAngle;
    };
    // In order, so each update also has to wipe out the band of the one before.
    const Row rows[] = {
        {"noon", QTime(12, 0), {{648, 1398}}, 270},
        {"midnight wraps on the right", QTime(0, 0), {{0, 374}, {1672, 2047}}, 90},
        {"22:00 wraps on the left", QTime(22, 0), {{0, 545}, {1843, 2047}}, 120},
        {"19:36 left edge exactly 0", QTime(19, 36), {{0, 749}}, 156},
        {"04:24 right edge exactly 2048", QTime(4, 24), {{1297, 2047}}, 24},
        {"seconds ignored", QTime(12, 0, 59, 999), {{648, 1398}}, 270},
        {"06:00", QTime(6, 0), {{1160, 1910}}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetClock(QDateTime(QDate(2024, 3, 20), r.time, Qt::UTC));
        UpdateDayNight();
        EXPECT_EQ(ClearedColumns(MainForm->NightLightSource.Texture, *NightBitmap), r.cleared);
        EXPECT_FLOAT_EQ(MainForm->EarthSphere->RotationAngle.Y(), r.yAngle);
        EXPECT_FLOAT_EQ(MainForm->NightSphere->RotationAngle.Y(), r.yAngle);
    }
    // The night image itself is never drawn on.
    EXPECT_EQ(NightBitmap->Image(), PatternImage(2048, 1024));
}

// A zone the zone database does not know: the C library, and with it the status line,
// falls back to UTC, and the globe is turned for the same time.
TEST_F(DayNight, UnknownZoneTurnsTheGlobeForTheTimeTheStatusLineShows) {
    const TScopedTz bogus("Nowhere/Bogus");
    ResetClock();
    LocalClock = [] { return QDateTime(QDate(2024, 3, 20), QTime(8, 15), Qt::LocalTime); };
    UpdateDayNight();
    EXPECT_FLOAT_EQ(MainForm->EarthSphere->RotationAngle.Y(), 326.25f);
    EXPECT_FLOAT_EQ(MainForm->NightSphere->RotationAngle.Y(), 326.25f);
    EXPECT_EQ(UtcNow(), LocalNow().toUTC()); // the instant the status line's clock stands at

    // A zone set in its place that is not valid counts as UTC as well.
    LocalZone = [] { return QTimeZone("Nowhere/Bogus"); };
    EXPECT_EQ(UtcNow(), Utc(2024, 3, 20, 8, 15));
}

TEST_F(DayNight, TiltsTheLightByTheDayOfTheYear) {
    struct Row {
        const char* name;
        QDate date;
        float tilt;
    };
    const Row rows[] = {
        {"day 1", QDate(2023, 1, 1), -9.884f},    {"day 171", QDate(2023, 6, 20), 9.769f},
        {"day 172", QDate(2023, 6, 21), 10.0f},   {"day 200", QDate(2023, 7, 19), 7.098f},
        {"day 365", QDate(2023, 12, 31), -10.0f}, {"day 366", QDate(2024, 12, 31), -10.104f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetClock(QDateTime(r.date, QTime(23, 59), Qt::UTC));
        UpdateDayNight();
        EXPECT_NEAR(Tilt(), r.tilt, 0.0005f);
    }
}

// The sun in the scene stands over the point of the map where it really does:
// the longitude of local noon, and the latitude of the tilt, north in the
// northern summer.
TEST_F(DayNight, SunlightFallsOnTheSubsolarPoint) {
    const TSphereMesh mesh = MakeSphereMesh(32, 24);
    // The normal of the mesh vertex at a texture coordinate, turned as the globe is.
    auto normalAt = [&](float u, float v) {
        for (const TSphereVertex& vert : mesh.Vertices)
            if (std::fabs(vert.TexCoord[0] - u) < 1e-6f && std::fabs(vert.TexCoord[1] - v) < 1e-6f)
                return MainForm->EarthSphere->AbsoluteMatrix()
                    .mapVector(QVector3D(vert.Normal[0], vert.Normal[1], vert.Normal[2]))
                    .normalized();
        ADD_FAILURE() << "no vertex at " << u << ", " << v;
        return QVector3D();
    };
    struct Row {
        const char* name;
        QDateTime utc;
        float longitude; // of the sun at that time
        bool northLit;
    };
    const Row rows[] = {
        {"northern summer noon", Utc(2024, 6, 20, 12, 0), 0, true},
        {"turn of the year midnight", Utc(2024, 1, 1, 0, 0), 180, false},
        {"autumn 18:00", Utc(2024, 10, 15, 18, 0), -90, false},
        {"spring 06:00", Utc(2024, 5, 1, 6, 0), 90, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetClock(r.utc);
        UpdateDayNight();
        const QVector3D toSun = -MainForm->Light1->Direction();
        const float tilt = Tilt() * float(M_PI / 180);
        const float u = (r.longitude + 180) / 360;
        EXPECT_NEAR(QVector3D::dotProduct(normalAt(u == 1 ? 0 : u, 0.5f), toSun), std::cos(tilt),
                    1e-4);
        const float north = QVector3D::dotProduct(normalAt(0.5f, 0), toSun);
        EXPECT_NEAR(north, std::sin(tilt), 1e-4);
        EXPECT_EQ(north > 0, r.northLit);
    }
}

// The globe as the start camera sees it, the picture of the viewport alone.
class DayNightScreen : public DayNight {
protected:
    QImage Shot(bool withNight) {
        MainForm->NightSphere->SetVisible(withNight);
        Pump(20);
        return MainForm->Viewport3D1->grabFramebuffer();
    }
    // Pixels within fraction of the globe's radius from its centre whose
    // brightness the night sphere raises by more than a little.
    static int LitByNight(const QImage& with, const QImage& without, double fraction) {
        const double cx = with.width() / 2.0, cy = with.height() / 2.0;
        // Camera 22.5 from a sphere of radius 5, 45 degrees of view vertically.
        const double radius = with.height() / 2.0 * std::tan(std::asin(5 / 22.5)) /
                              std::tan(22.5 * M_PI / 180) * fraction;
        int count = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius &&
                    qGray(with.pixel(x, y)) - qGray(without.pixel(x, y)) > 24)
                    ++count;
        return count;
    }
    static double MeanGray(const QImage& image) {
        double sum = 0;
        const int r = image.height() / 10;
        for (int y = image.height() / 2 - r; y < image.height() / 2 + r; ++y)
            for (int x = image.width() / 2 - r; x < image.width() / 2 + r; ++x)
                sum += qGray(image.pixel(x, y));
        return sum / (4.0 * r * r);
    }
};

TEST_F(DayNightScreen, DaySideFacesTheSunAndNightSideShowsCityLights) {
    SetClock(Utc(2024, 6, 20, 12, 0));
    ShowMainForm(800, 600);
    MainForm->DayNightButtonClick(MainForm->DayNightButton);
    const QImage day = Shot(true);
    day.save(ShotPath(QStringLiteral("orbiview-day-side.png")));
    const QImage dayPlain = Shot(false);

    MainForm->CameraY->RotationAngle.SetY(180);
    const QImage night = Shot(true);
    night.save(ShotPath(QStringLiteral("orbiview-night-side.png")));
    const QImage nightPlain = Shot(false);

    // Europe and Africa in daylight, no city lights anywhere near them.
    EXPECT_EQ(LitByNight(day, dayPlain, 0.8), 0);
    EXPECT_GT(MeanGray(day), 60);
    // The far side in the dark, with the lights of its cities.
    EXPECT_GT(LitByNight(night, nightPlain, 0.95), 200);
    EXPECT_LT(MeanGray(nightPlain), MeanGray(dayPlain) / 2);
}

// The renderer shades as the scene says: in the northern summer the light comes
// from the north. Drawn on a plain grey globe, so only the lighting varies.
TEST_F(DayNightScreen, TheSummerHemisphereIsLitMore) {
    ShowMainForm(640, 480);
    QImage grey(64, 32, TBitmap::PixelFormat);
    grey.fill(QColor(128, 128, 128));
    MainForm->EarthMaterialSource.Texture.Assign(grey);
    struct Row {
        const char* name;
        QDateTime utc;
        int sign; // of north minus south brightness
    };
    const Row rows[] = {{"northern summer", Utc(2024, 6, 20, 12, 0), 1},
                        {"southern summer", Utc(2023, 12, 31, 12, 0), -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetClock(r.utc);
        MainForm->DayNightButtonClick(MainForm->DayNightButton);
        const QImage shot = Shot(false);
        // Points at 85 % of the radius above and below the centre.
        const int cx = shot.width() / 2, cy = shot.height() / 2;
        const int d = int(shot.height() / 2.0 * std::tan(std::asin(5 / 22.5)) /
                          std::tan(22.5 * M_PI / 180) * 0.85);
        const int diff = qGray(shot.pixel(cx, cy - d)) - qGray(shot.pixel(cx, cy + d));
        EXPECT_EQ((diff > 10) - (diff < -10), r.sign) << "north - south = " << diff;
    }
}

} // namespace

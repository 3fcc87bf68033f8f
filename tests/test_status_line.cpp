// The status line: the layer title over the moment of showing, or one short
// failure text in its place.
#include "tests/AppFixture.h"

#include "globe/GlobeOps.h"

#include <QLocale>

namespace {

TEST(StatusStamp, ShortDateThenLongTimeWithoutZone) {
    const QDate day(2024, 3, 5);
    struct Row {
        const char* name;
        const char* locale;
        QTime time;
        QString expected;
    };
    const Row rows[] = {
        {"C", "C", QTime(14, 7, 9), QStringLiteral("5 Mar 2024 14:07:09")},
        {"en_US, zone after AM/PM", "en_US", QTime(14, 7, 9), QStringLiteral("3/5/24 2:07:09 PM")},
        {"de_DE", "de_DE", QTime(14, 7, 9), QStringLiteral("05.03.24 14:07:09")},
        {"zh_CN, zone first", "zh_CN", QTime(14, 7, 9), QStringLiteral("2024/3/5 14:07:09")},
        {"es_ES, zone in brackets", "es_ES", QTime(14, 7, 9), QStringLiteral("5/3/24 14:07:09")},
        {"ja_JP, units between the fields", "ja_JP", QTime(14, 7, 9),
         QStringLiteral("2024/03/05 14\u664207\u520609\u79d2")},
        {"exactly midnight: date alone", "en_US", QTime(0, 0), QStringLiteral("3/5/24")},
        {"one millisecond past midnight", "en_US", QTime(0, 0, 0, 1),
         QStringLiteral("3/5/24 12:00:00 AM")},
        {"one second before midnight", "de_DE", QTime(23, 59, 59),
         QStringLiteral("05.03.24 23:59:59")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const QDateTime& at : {QDateTime(day, r.time), QDateTime(day, r.time, Qt::UTC)})
            EXPECT_EQ(StatusStamp(at, QLocale(QString::fromLatin1(r.locale))), r.expected);
    }
}

class StatusLine : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        CreateForms();
    }
};

TEST_F(StatusLine, TitleOfTheLayerOverTheClockReading) {
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QDateTime midnight(QDate(2024, 3, 6), QTime(0, 0));
    struct Row {
        const char* name;
        int sphere;
        QDateTime now;
        QString title;
    };
    const Row rows[] = {
        {"temperature", 0, afternoon, QStringLiteral("Ventrask")},
        {"rain/snow", 1, afternoon, QStringLiteral("Global Rain/Snow")},
        {"wind", 2, afternoon, QStringLiteral("Global Wind")},
        {"pressure", 3, afternoon, QStringLiteral("Global Pressure")},
        {"anomaly", 4, afternoon, QStringLiteral("Climate Change")},
        {"day/night at midnight", 5, midnight, QStringLiteral("Day / Night")},
        {"out of range above", 7, afternoon, QString()},
        {"out of range below", -1, afternoon, QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LocalClock = [&r] { return r.now; };
        LayerState.FirstActivation(r.sphere);
        EXPECT_EQ(SphereTitle(), r.title);
        ShowStatusNow();
        EXPECT_EQ(MainForm->StatusLabel->text(),
                  r.title + QStringLiteral("\r\n") + StatusStamp(r.now, QLocale::system()));
    }
    // Midnight shows the date alone: nothing after it.
    LocalClock = [&midnight] { return midnight; };
    LayerState.FirstActivation(5);
    ShowStatusNow();
    EXPECT_EQ(MainForm->StatusLabel->text(),
              QStringLiteral("Day / Night\r\n") +
                  QLocale::system().toString(midnight.date(), QLocale::ShortFormat));
}

TEST_F(StatusLine, FailureTextsReplaceTheWholeLine) {
    struct Row {
        const char* name;
        QString msg, shown;
    };
    const QString cannotLoad = QStringLiteral("Cannot Load From Internet");
    const Row rows[] = {
        {"bare 404", QStringLiteral("404"), cannotLoad},
        {"quoted reply", QStringLiteral("HTTP/1.1 404 Not Found"), cannotLoad},
        {"longer number", QStringLiteral("14041"), cannotLoad},
        {"other status", QStringLiteral("503"), QStringLiteral("503")},
        {"image error", QStringLiteral("Image Error"), QStringLiteral("Image Error")},
        {"4 0 4 apart", QStringLiteral("40 4"), QStringLiteral("40 4")},
        {"empty", QString(), QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ShowStatusNow();
        ShowLoadError(r.msg);
        EXPECT_EQ(MainForm->StatusLabel->text(), r.shown);
    }
    ShowStatusNow();
    ClearStatus();
    EXPECT_EQ(MainForm->StatusLabel->text(), QString());
}

// CR LF must read as one line break: the CR draws nothing.
TEST_F(StatusLine, CarriageReturnDrawsNoGlyph) {
    ShowMainForm();
    TLabel* label = MainForm->StatusLabel;
    auto picture = [label](const QString& text) {
        label->setText(text);
        return label->grab().toImage();
    };
    const QImage crlf = picture(QStringLiteral("Ventrask\r\n5 Mar 2024 14:07:09"));
    const QImage lf = picture(QStringLiteral("Ventrask\n5 Mar 2024 14:07:09"));
    const QImage oneLine = picture(QStringLiteral("Ventrask 5 Mar 2024 14:07:09"));
    EXPECT_EQ(crlf, lf);
    EXPECT_NE(crlf, oneLine);
    // Ink in both halves of the label: two lines.
    auto inkRows = [&crlf](int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < crlf.width(); ++x)
                if (qGray(crlf.pixel(x, y)) > 128) {
                    ++rows;
                    break;
                }
        return rows;
    };
    EXPECT_GT(inkRows(0, crlf.height() / 2), 3);
    EXPECT_GT(inkRows(crlf.height() / 2, crlf.height()), 3);
}

} // namespace

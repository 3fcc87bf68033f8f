// The status line: the layer title over the moment of showing, or one short
// failure text in its place.
#include "tests/AppFixture.h"

#include "globe/GlobeOps.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>

namespace {

// How many rows from..to of image hold ink: a pixel lighter than mid grey.
int InkRows(const QImage& image, int from, int to) {
    int rows = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 128) {
                ++rows;
                break;
            }
    return rows;
}

// The first column where shot differs from bare, -1 when none does.
int FirstInkColumn(const QImage& bare, const QImage& shot) {
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (shot.pixel(x, y) != bare.pixel(x, y))
                return x;
    return -1;
}

const QString NoConnection = QStringLiteral(
    "Failed to connect to climatereanalyzer.org port 443 after 0 ms: Couldn't connect to server");
const QString TlsFailure = QStringLiteral(
    "OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to climatereanalyzer.org:443");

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

    // Shows the window at the design size. Neither its activation nor the restore of its
    // first frame may put a title or a download's failure on the line while a test sets
    // its own texts.
    void ShowWithoutActivation() {
        MainForm->OnActivate = nullptr;
        FirstActivate = false;
        ShowMainForm();
    }
    // The status label showing text, as drawn.
    static QImage Picture(const QString& text) {
        MainForm->StatusLabel->setText(text);
        return MainForm->StatusLabel->grab().toImage();
    }
    // The activity indicator switched as downloads switch it.
    static void Turn(bool on) {
        MainForm->AniIndicator1->setEnabled(on);
        MainForm->AniIndicator1->setVisible(on);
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
    const QImage crlf = Picture(QStringLiteral("Ventrask\r\n5 Mar 2024 14:07:09"));
    const QImage lf = Picture(QStringLiteral("Ventrask\n5 Mar 2024 14:07:09"));
    const QImage oneLine = Picture(QStringLiteral("Ventrask 5 Mar 2024 14:07:09"));
    EXPECT_EQ(crlf, lf);
    EXPECT_NE(crlf, oneLine);
    // Ink in both halves of the label: two lines.
    EXPECT_GT(InkRows(crlf, 0, crlf.height() / 2), 3);
    EXPECT_GT(InkRows(crlf, crlf.height() / 2, crlf.height()), 3);
}

// The indicator turns over the label's left end: while it is on, no ink of the text lies
// under it; at rest the label is back in its place.
TEST_F(StatusLine, TextStandsClearOfTheTurningIndicator) {
    ShowWithoutActivation();
    TAniIndicator* indicator = MainForm->AniIndicator1;
    TLabel* label = MainForm->StatusLabel;
    // The toolbar's first column that the text inks. No events run between the two grabs,
    // so the indicator stands still.
    auto firstInk = [label](const QString& text) {
        label->setText(QString());
        const QImage bare = MainForm->ToolBar1->grab().toImage();
        label->setText(text);
        return FirstInkColumn(bare, MainForm->ToolBar1->grab().toImage());
    };
    LocalClock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    ShowStatusNow();
    struct Row {
        const char* name;
        QString text;
    };
    const Row rows[] = {
        {"title and date", label->text()},
        {"refused save", CannotSaveSettingsMessage},
        {"client error", TlsFailure},
    };
    const int indicatorRight = indicator->geometry().right();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Turn(true);
        ASSERT_TRUE(indicator->isVisible());
        EXPECT_GT(firstInk(r.text), indicatorRight);
        EXPECT_EQ(label->x() + label->width(), 627);
        Turn(false);
        EXPECT_EQ(label->geometry(), QRect(100, 2, 527, 39));
        const int off = firstInk(r.text);
        EXPECT_GE(off, 100);
        EXPECT_LE(off, indicatorRight);
    }

    // A text that fits beside a resting indicator wraps while it turns, and stands whole
    // again once it stops.
    const QFontMetricsF fm(label->font(), label);
    const int wide = label->contentsRect().width();
    Turn(true);
    const int narrow = label->contentsRect().width();
    Turn(false);
    QString text = QStringLiteral("Cannot");
    for (int i = 0; i < 200 && fm.horizontalAdvance(text) <= narrow; ++i)
        text += QStringLiteral(" ab");
    ASSERT_LE(fm.horizontalAdvance(text), wide);
    label->setText(text);
    EXPECT_EQ(label->ShownText(), text);
    Turn(true);
    EXPECT_EQ(label->ShownText().split(QLatin1Char('\n')).join(QLatin1Char(' ')), text);
    EXPECT_EQ(label->toolTip(), text);
    Turn(false);
    EXPECT_EQ(label->ShownText(), text);
    EXPECT_EQ(label->toolTip(), QString());
}

// The HTTP client's failure texts are long: what does not fit on one line wraps onto the
// second at a word boundary, what does not fit on two ends in "\u2026", and the tooltip
// then holds the whole text. Texts that fit are drawn as a plain label draws them.
TEST_F(StatusLine, LongTextsWrapOntoTheSecondLine) {
    ShowWithoutActivation();
    TLabel* label = MainForm->StatusLabel;
    enum TDrawn { AsItStands, Wrapped, BrokenInAWord, Elided };
    struct Row {
        const char* name;
        QString text;
        TDrawn drawn;
    };
    const Row rows[] = {
        {"TLS failure", TlsFailure, Wrapped},
        {"no connection", NoConnection, Wrapped},
        {"too slow",
         QStringLiteral("Operation too slow. Less than 147 bytes/sec transferred the last 7 "
                        "seconds"),
         Wrapped},
        {"too long for two lines",
         NoConnection + QLatin1Char(' ') + NoConnection + QLatin1Char(' ') + NoConnection, Elided},
        {"one token longer than a line",
         QStringLiteral("https://climatereanalyzer.org/wx_frames/gfs/ds/"
                        "gfs_world-ced_prcp-tcld-topo_1-day.png?v=0123456789abcdef"),
         BrokenInAWord},
        {"status code", QStringLiteral("503"), AsItStands},
        {"image error", QStringLiteral("Image Error"), AsItStands},
        {"title and stamp", QStringLiteral("Ventrask\r\n5 Mar 2024 14:07:09"), AsItStands},
    };
    const QFontMetricsF fm(label->font(), label);
    const int width = label->contentsRect().width();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QImage shot = Picture(r.text);
        EXPECT_EQ(label->text(), r.text);
        const QString shown = label->ShownText();
        if (r.drawn == AsItStands) {
            EXPECT_EQ(shown, r.text);
            EXPECT_EQ(label->toolTip(), QString());
            label->SetLineLimit(0);
            EXPECT_EQ(label->grab().toImage(), shot);
            label->SetLineLimit(2);
            continue;
        }
        EXPECT_EQ(label->toolTip(), r.text);
        // Drawn as those lines are when they are the text.
        EXPECT_EQ(Picture(shown), shot);
        EXPECT_GT(InkRows(shot, 0, shot.height() / 2), 3);
        EXPECT_GT(InkRows(shot, shot.height() / 2, shot.height()), 3);
        const QStringList lines = shown.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 2) << shown.toStdString();
        if (lines.size() != 2)
            continue;
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
        switch (r.drawn) {
        case Wrapped:
            // Broken at a blank, no earlier than the second line's first word needs.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), r.text);
            EXPECT_GT(fm.horizontalAdvance(lines[0] + QLatin1Char(' ') +
                                           lines[1].section(QLatin1Char(' '), 0, 0)),
                      width);
            break;
        case BrokenInAWord:
            EXPECT_EQ(lines.join(QString()), r.text);
            break;
        case Elided:
            EXPECT_TRUE(r.text.startsWith(lines[0] + QLatin1Char(' '))) << lines[0].toStdString();
            EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
            EXPECT_TRUE(r.text.mid(lines[0].size() + 1).startsWith(lines[1].chopped(1)));
            break;
        case AsItStands:
            break;
        }
    }

    // Wide enough for one line, the text stands as it is, with no tooltip.
    label->setText(NoConnection);
    MainForm->resize(1280, 480);
    Pump(20);
    ASSERT_EQ(label->width(), 1280 - 113);
    EXPECT_EQ(label->ShownText(), NoConnection);
    EXPECT_EQ(label->toolTip(), QString());
    MainForm->resize(640, 480);
    Pump(20);
    ASSERT_EQ(label->width(), 640 - 113);
    EXPECT_EQ(label->toolTip(), NoConnection);
}

// While a refused save stands, a failure keeps the first line to itself, ending in "\u2026"
// where it does not fit, and "Cannot Save Settings" stands whole on the second, however
// narrow the window and whether the indicator turns or not. Without the refusal the same
// failure wraps onto both lines.
TEST_F(StatusLine, ARefusedSaveKeepsALineOfItsOwnUnderALongFailureAtEveryWidth) {
    ShowWithoutActivation();
    TLabel* label = MainForm->StatusLabel;
    const QFontMetricsF fm(label->font(), label);
    const QString failures[] = {
        NoConnection,
        TlsFailure,
        QStringLiteral("Connection reset by peer"),
        QStringLiteral("503"),
    };
    // The lines drawn, checked against a picture of those lines as the text.
    auto drawnLines = [label](const QString& text) {
        const QImage shot = Picture(text);
        const QString shown = label->ShownText();
        EXPECT_EQ(Picture(shown), shot) << "not drawn as " << shown.toStdString();
        label->setText(text);
        const QStringList lines = QString(shown)
                                      .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                      .split(QLatin1Char('\n'));
        if (lines.size() == 2) {
            EXPECT_GT(InkRows(shot, 0, shot.height() / 2), 3);
            EXPECT_GT(InkRows(shot, shot.height() / 2, shot.height()), 3);
        }
        return lines;
    };
    // Whether line is text whole, or its start ending in "\u2026".
    auto wholeOrItsStart = [](const QString& line, const QString& text) {
        return line == text ||
               (line.endsWith(QChar(0x2026)) && text.startsWith(line.chopped(1).trimmed()));
    };
    for (const int windowWidth : {640, 560, 520, 480, 320}) {
        MainForm->resize(windowWidth, 480);
        Pump(20);
        for (const bool turning : {false, true}) {
            Turn(turning);
            const int width = label->contentsRect().width();
            ASSERT_EQ(label->x() + label->width(), windowWidth - 13);
            for (const QString& failure : failures) {
                SCOPED_TRACE(std::to_string(windowWidth) + (turning ? " px, turning: " : " px: ") +
                             failure.toStdString());
                ShowLoadError(failure);
                const QStringList alone = drawnLines(label->text());
                ASSERT_FALSE(alone.isEmpty());
                if (fm.horizontalAdvance(failure) > width) {
                    // Both lines are the failure's, the second going on where the first stops.
                    ASSERT_EQ(alone.size(), 2);
                    EXPECT_TRUE(failure.startsWith(alone[0] + QLatin1Char(' ')) ||
                                failure.startsWith(alone[0]));
                    EXPECT_TRUE(wholeOrItsStart(alone[1], failure.mid(alone[0].size()).trimmed()))
                        << alone[1].toStdString();
                }

                QFile::remove(Home() + QStringLiteral("Orbiview.ini"));
                ASSERT_TRUE(QDir(Home()).mkdir(QStringLiteral("Orbiview.ini")));
                EXPECT_TRUE(
                    MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
                ASSERT_TRUE(LayerState.SaveRefused());
                ShowLoadError(failure);
                const QStringList lines = drawnLines(label->text());
                ASSERT_EQ(lines.size(), 2) << label->ShownText().toStdString();
                EXPECT_EQ(lines[1], CannotSaveSettingsMessage);
                EXPECT_TRUE(wholeOrItsStart(lines[0], failure)) << lines[0].toStdString();
                for (const QString& line : lines)
                    EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
                EXPECT_EQ(label->toolTip(), lines[0] == failure ? QString()
                                                                : failure + QLatin1Char('\n') +
                                                                      CannotSaveSettingsMessage);

                ASSERT_TRUE(QDir(Home()).rmdir(QStringLiteral("Orbiview.ini")));
                EXPECT_TRUE(
                    MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
                ASSERT_FALSE(LayerState.SaveRefused());
                EXPECT_EQ(label->text(), failure);
            }
        }
    }
    Turn(false);
    MainForm->resize(640, 480);
    Pump(20);
    // The title and the time stand as they are under a refusal; more lines than the label
    // has join the last one with single blanks.
    label->setText(QStringLiteral("Ventrask\r\n") + CannotSaveSettingsMessage);
    EXPECT_EQ(label->ShownText(), label->text());
    EXPECT_EQ(label->toolTip(), QString());
    label->setText(QStringLiteral("Ventrask\r\n503\r\n") + CannotSaveSettingsMessage);
    EXPECT_EQ(label->ShownText(), QStringLiteral("Ventrask\n503 ") + CannotSaveSettingsMessage);
}

} // namespace

// A layer button's road through the download and its completion, against a real HTTPS
// server on 127.0.0.1.
#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/HttpClient.h"
#include "platform/Tasks.h"
#include "tests/AppFixture.h"
#include "tests/FilePermissions.h"
#include "tests/HttpsFixture.h"
#include "tests/LayerFiles.h"
#include "windows/HelpUnit.h"
#include "windows/SettingsUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPixmapCache>
#include <QThreadPool>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

const QString SamplePng = QStringLiteral(ORBIVIEW_TEST_FIXTURES "/layer_sample.png");

QImage Rgba(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// What a completion must show and store for a decoded source: the map rectangle, with
// whatever lies outside the source transparent.
QImage ExpectedCut(const QImage& source) {
    return Rgba(source).copy(CropRect);
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Download : public AppFixture {
protected:
    static void SetUpTestSuite() {
        Server = new THttpsFixture;
        if (!Server->Start()) {
            FAIL() << Server->Error().toStdString();
            return;
        }
        const QString dir = Server->Dir() + QLatin1Char('/');
        QFile::copy(SamplePng, dir + "sample.png");
        // Another service image, told apart from the sample by its colours.
        Rgba(QImage(SamplePng)).rgbSwapped().save(dir + "swapped.png");
        QImage small(600, 400, QImage::Format_RGB32);
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                small.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        small.save(dir + "small.png");
        QFile blank(dir + "blank4500.png");
        if (blank.open(QIODevice::WriteOnly))
            blank.write(BlankPng(4500, 4500));
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }

    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Server && Server->Port() > 0);
        Server->ClearRoutes();
        Server->ClearRequests();
        CreateForms();
        ASSERT_TRUE(HttpClient);
        Server->Configure(*HttpClient);
    }
    void TearDown() override {
        StopDownloads();
        AppFixture::TearDown();
    }

    static QString LayerPath(int kind) { return QUrl(SphereUrl(kind)).path(); }
    void Route(int kind, const QString& mode) { Server->SetRoute(LayerPath(kind), mode); }

    void Click(int kind) { MainForm->TempsButtonClick(MainForm->ImageLayerButton(kind)); }
    bool IndicatorOn() const {
        return MainForm->AniIndicator1->isEnabled() && !MainForm->AniIndicator1->isHidden();
    }
    // Until the download's completion has switched the indicator off.
    bool WaitForCompletion(int timeoutMs = 15000) {
        return PumpUntil([this] { return !IndicatorOn(); }, timeoutMs);
    }
    QImage Texture() const { return MainForm->ClimateMaterial.Texture.Image(); }

    // The application events come from the test alone, not from the focus moving between
    // the windows of the tests that share the display.
    static void TakeOverApplicationEvents() {
        if (AppEventService)
            AppEventService->SetApplicationEventHandler(nullptr);
    }
    // Starts the program afresh in the same home folder.
    void NextStart() {
        TearDown();
        FFormsCreated = false;
        SetUp();
        TakeOverApplicationEvents();
    }

    // The window as closing it leaves it, before the fixture's own tear-down.
    void DestroyFormsNow() {
        Application.DestroyForms();
        MainForm = nullptr;
        HelpForm = nullptr;
        SettingsForm = nullptr;
        AppEventService.reset();
        FFormsCreated = false;
    }

    static THttpsFixture* Server;
};

THttpsFixture* Download::Server = nullptr;

TEST_F(Download, ClickStartsTheDownloadAndReturnsAtOnce) {
    Route(0, QStringLiteral("slow:500:sample.png"));
    MainForm->MultiView1->SetMode(TMultiViewMode::Drawer);
    MainForm->MultiView1->ShowMaster();
    Click(0);
    EXPECT_EQ(MainForm->StatusLabel->text(), QString());
    EXPECT_TRUE(IndicatorOn());
    EXPECT_FALSE(MainForm->MultiView1->IsShowed());
    EXPECT_FALSE(QFileInfo::exists(SphereImagePath(0)));
    ASSERT_TRUE(WaitForCompletion());
    EXPECT_TRUE(QFileInfo::exists(SphereImagePath(0)));
}

// Status 200: the cut goes on the climate sphere and into the cache file.
TEST_F(Download, AnsweredImagesAreCutShownAndCached) {
    struct Row {
        const char* name;
        int kind;
        QString mode;
        QImage source; // as decoded
        const char* title;
    };
    const Row rows[] = {
        {"service image", 0, "file:sample.png", QImage(SamplePng), "Ventrask"},
        {"smaller image: only the part inside is copied", 2, "file:small.png",
         QImage(Server->Dir() + "/small.png"), "Global Wind"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.source.isNull());
        MainForm->EarthSphere->SetVisible(true);
        MainForm->ClimateSphere->SetVisible(false);
        Route(row.kind, row.mode);
        Click(row.kind);
        ASSERT_TRUE(WaitForCompletion());

        const QImage expected = ExpectedCut(row.source);
        ASSERT_EQ(expected.size(), QSize(1041, 624));
        const QImage cached(SphereImagePath(row.kind));
        ASSERT_FALSE(cached.isNull());
        EXPECT_EQ(cached.size(), QSize(1041, 624));
        EXPECT_TRUE(Rgba(cached) == expected) << "cache file is not the map rectangle";
        EXPECT_TRUE(Texture() == expected) << "texture is not the map rectangle";
        EXPECT_FALSE(MainForm->EarthSphere->Visible());
        EXPECT_TRUE(MainForm->ClimateSphere->Visible());
        EXPECT_EQ(GetCurrentSphere(), row.kind);
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QString::fromLatin1(row.title) +
                                                             QStringLiteral("\r\n")))
            << MainForm->StatusLabel->text().toStdString();
        EXPECT_FALSE(MainForm->AniIndicator1->isEnabled());
        // Written through a temporary file that is renamed into place: nothing else is left.
        EXPECT_EQ(QDir(AppDataPath)
                      .entryList({QStringLiteral("*.png*")}, QDir::Files | QDir::Hidden)
                      .size(),
                  int(&row - rows) + 1);
    }
}

// A failed download of the layer chosen last puts that layer's cached map, fresh or stale, on
// the globe under the error. Without one, the status line shows the error and all else goes
// on naming the layer whose map is on the globe. No failure writes a cache file.
TEST_F(Download, FailuresShowTheirMessageOverTheLayersCachedMapIfAny) {
    const int closedPort = ClosedLoopbackPort();
    const QString fixtureHost = Server->Host();
    struct Row {
        const char* name;
        QString mode;
        QString host;  // the image host, when not the fixture
        QString error; // the status line, or a part of it (contains)
        bool exact;
    };
    const Row rows[] = {
        {"404", "status:404", "", "Cannot Load From Internet", true},
        {"503", "status:503", "", "503", true},
        {"connection refused", "", QStringLiteral("orbiview.test:%1").arg(closedPort),
         "Couldn't connect", false},
        {"accepted but never answered", "hang", "", "too slow", false},
        {"a byte a second", "drip", "", "too slow", false},
        {"HTML page", "html", "", "Image Error", true},
        {"truncated PNG", "truncated:sample.png", "", "Image Error", true},
        {"PNG header claiming 40000 x 40000", "claim:40000x40000", "", "Image Error", true},
        // About 77 MiB, a whole image: over the program's decode limit, under Qt's own.
        {"PNG of 4500 x 4500", "file:blank4500.png", "", "Image Error", true},
        {"empty body", "empty", "", "Image Error", true},
        {"error inside the task", "", QStringLiteral("bad host"), "Invalid URL", true},
    };
    // The map on the globe before: wind, from its fresh cache file.
    ASSERT_TRUE(WriteLayerPng(SphereImagePath(2), Qt::darkCyan));
    // The chosen layer's stale cache file, when it has one.
    QImage old(1041, 624, QImage::Format_RGBA8888);
    old.fill(qRgba(10, 20, 30, 255));
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-7 * 3600);
    HttpClient->ResponseTimeout = 1000;
    HttpClient->ConnectionTimeout = 1000;

    for (const Row& row : rows) {
        for (const bool cached : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (cached ? ", stale map cached" : ", none cached"));
            QFile::remove(SphereImagePath(1));
            if (cached) {
                ASSERT_TRUE(old.save(SphereImagePath(1)));
                QFile file(SphereImagePath(1));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(stale, QFileDevice::FileModificationTime));
            }
            const QByteArray oldBytes = FileBytes(SphereImagePath(1));
            HttpClient->ImageHost = fixtureHost;
            Click(2);
            ASSERT_EQ(GetCurrentSphere(), 2);
            HttpClient->ImageHost = row.host.isEmpty() ? fixtureHost : row.host;
            Route(1, row.mode);

            Click(1);
            ASSERT_TRUE(WaitForCompletion());
            const QString status = MainForm->StatusLabel->text();
            if (row.exact)
                EXPECT_EQ(status, row.error);
            else
                EXPECT_TRUE(status.contains(row.error)) << status.toStdString();
            EXPECT_FALSE(MainForm->AniIndicator1->isEnabled());
            EXPECT_EQ(FileBytes(SphereImagePath(1)), oldBytes);
            if (cached) {
                EXPECT_EQ(QFileInfo(SphereImagePath(1)).lastModified(), stale);
            }
            const int onGlobe = cached ? 1 : 2;
            EXPECT_EQ(GetCurrentSphere(), onGlobe);
            EXPECT_TRUE(MainForm->ClimateSphere->Visible());
            EXPECT_EQ(Texture().pixelColor(500, 300),
                      cached ? QColor(old.pixelColor(0, 0)) : QColor(Qt::darkCyan));
            // The legend, after a resize too, what is saved and the next title follow it.
            MainForm->FormResize(MainForm);
            EXPECT_EQ(!MainForm->RectangleRain->isHidden(), cached);
            EXPECT_EQ(!MainForm->RectangleWind->isHidden(), !cached);
            TCloseAction action = TCloseAction::caHide;
            MainForm->FormClose(MainForm, action);
            EXPECT_EQ(LoadLastSphere(), onGlobe);
            MainForm->FormActivate(MainForm);
            EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(
                QLatin1String(cached ? "Global Rain/Snow\r\n" : "Global Wind\r\n")))
                << MainForm->StatusLabel->text().toStdString();
        }
    }
}

// A download of a layer chosen before another one only refreshes its cache file: the globe,
// title, legend and the layer on view belong to the layer chosen last. A layer chosen again
// while its download runs waits for that download. The indicator stays on until the last
// download ends.
TEST_F(Download, OnlyTheLayerChosenLastTakesTheGlobe) {
    const QImage sampleCut = ExpectedCut(QImage(SamplePng));
    const QImage swappedCut = ExpectedCut(QImage(Server->Dir() + "/swapped.png"));
    const QString slowSample = QStringLiteral("slow:1500:sample.png");
    struct Row {
        const char* name;
        QString temperature;              // how temperature's requests are answered
        std::function<void()> chooseNext; // while temperature's slow download runs
        int fastKind;                     // the layer of a second, faster download, or -1
        int shown;
        QImage texture; // null: the day/night view's texture stays
    };
    const Row rows[] = {
        {"another image layer", slowSample,
         [this] {
             Route(1, QStringLiteral("file:swapped.png"));
             Click(1);
         },
         1, 1, swappedCut},
        {"day/night", slowSample, [] { MainForm->DayNightButtonClick(MainForm->DayNightButton); },
         -1, 5, QImage()},
        {"the same layer again", slowSample, [this] { Click(0); }, -1, 0, sampleCut},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(SphereImagePath(0));
        QFile::remove(SphereImagePath(1));
        MainForm->DayNightButtonClick(MainForm->DayNightButton);
        const quint64 texture = MainForm->ClimateMaterial.Texture.Revision();
        Route(0, row.temperature);
        Click(0);
        row.chooseNext();
        EXPECT_TRUE(IndicatorOn());
        if (row.fastKind >= 0) {
            const QString fastFile = SphereImagePath(row.fastKind);
            ASSERT_TRUE(PumpUntil([&] { return QFileInfo::exists(fastFile); }, 10000));
            EXPECT_TRUE(IndicatorOn()) << "temperature still downloads";
            EXPECT_EQ(GetCurrentSphere(), row.fastKind);
        }
        ASSERT_TRUE(WaitForCompletion());
        EXPECT_TRUE(Rgba(QImage(SphereImagePath(0))) == sampleCut) << "temperature not cached";
        EXPECT_EQ(GetCurrentSphere(), row.shown);
        EXPECT_EQ(MainForm->ClimateSphere->Visible(), row.shown != 5);
        EXPECT_EQ(MainForm->EarthSphere->Visible(), row.shown == 5);
        if (row.texture.isNull()) {
            EXPECT_EQ(MainForm->ClimateMaterial.Texture.Revision(), texture);
        } else {
            EXPECT_TRUE(Texture() == row.texture);
        }
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(SphereTitle() + "\r\n"));
        TCloseAction action = TCloseAction::caHide;
        MainForm->FormClose(MainForm, action);
        EXPECT_EQ(LoadLastSphere(), row.shown);
    }
}

// The failure of a download whose layer is no longer the one chosen changes nothing on
// screen: not the status line, and not the globe, which keeps the view chosen since.
TEST_F(Download, FailureOfAnOlderDownloadChangesNothingOnScreen) {
    const QString fixtureHost = Server->Host();
    struct Row {
        const char* name;
        QString mode;
        QString host; // the image host, when not the fixture
    };
    const Row rows[] = {
        {"no response", "close", ""},
        {"404", "status:404", ""},
        {"HTML page", "html", ""},
        {"empty body", "empty", ""},
        {"error inside the task", "", QStringLiteral("bad host")},
    };
    // A stale cached map of the failing layer, which its failure must not bring back.
    ASSERT_TRUE(WriteLayerPng(SphereImagePath(0), Qt::darkRed));
    ASSERT_TRUE(SetLastWriteTime(SphereImagePath(0), QDateTime::currentDateTime().addDays(-1)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpClient->ImageHost = row.host.isEmpty() ? fixtureHost : row.host;
        Route(0, row.mode);
        Click(0);
        MainForm->DayNightButtonClick(MainForm->DayNightButton);
        const QString status = MainForm->StatusLabel->text();
        const quint64 texture = MainForm->ClimateMaterial.Texture.Revision();
        ASSERT_TRUE(WaitForCompletion());
        EXPECT_EQ(MainForm->StatusLabel->text(), status);
        EXPECT_EQ(GetCurrentSphere(), 5);
        EXPECT_TRUE(MainForm->NightSphere->Visible());
        EXPECT_TRUE(MainForm->EarthSphere->Visible());
        EXPECT_FALSE(MainForm->ClimateSphere->Visible());
        EXPECT_EQ(MainForm->ClimateMaterial.Texture.Revision(), texture);
    }
}

// The globe shows the newest map of the layer on view: one that arrives while another layer
// is chosen replaces the older map under the same title and legend, so when the chosen
// layer then fails and the choice falls back, the globe does not show yesterday's map.
TEST_F(Download, TheLayerOnViewShowsItsNewestMapWhenAnotherChoiceFails) {
    TakeOverApplicationEvents();
    const QImage sampleCut = ExpectedCut(QImage(SamplePng));
    ASSERT_TRUE(WriteLayerPng(SphereImagePath(2), Qt::darkCyan));
    Click(2);
    ASSERT_EQ(Texture().pixelColor(500, 300), QColor(Qt::darkCyan));
    ASSERT_TRUE(SetLastWriteTime(SphereImagePath(2), QDateTime::currentDateTime().addDays(-1)));
    Route(2, QStringLiteral("file:sample.png"));
    Route(3, QStringLiteral("pause:1500:status:503"));
    Click(2);
    Click(3);
    const QString whilePressureRuns = MainForm->StatusLabel->text();
    ASSERT_TRUE(PumpUntil([] { return IsImageFresh(2); }, 10000));
    ASSERT_TRUE(LayerState.Downloading(3)) << "pressure ended before wind's map came";
    EXPECT_EQ(GetCurrentSphere(), 2);
    EXPECT_TRUE(Texture() == sampleCut) << "the older wind map is on the globe";
    EXPECT_TRUE(MainForm->ClimateSphere->Visible());
    EXPECT_EQ(MainForm->StatusLabel->text(), whilePressureRuns)
        << "the newer map under the same title leaves the line to the download that runs";

    ASSERT_TRUE(WaitForCompletion());
    EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("503"));
    EXPECT_EQ(LayerState.ChosenSphere(), 2);
    EXPECT_TRUE(Texture() == sampleCut);
    EXPECT_FALSE(MainForm->RectangleWind->isHidden());
    // Coming back to the program: the fresh map is the one that stays, with no new transfer.
    EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
    EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::BecameActive, nullptr));
    MainForm->FormActivate(MainForm);
    EXPECT_TRUE(Texture() == sampleCut);
    EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QLatin1String("Global Wind\r\n")));
    EXPECT_EQ(Server->Requests(LayerPath(2)), 1);
}

// An error that escapes a completion (memory running out while its map goes on the globe)
// still ends its download: the indicator goes off, the globe and the title agree, and the
// next click on the layer fetches it rather than waiting for a download that will never end.
TEST_F(Download, ACompletionCutShortStillEndsItsDownload) {
    TBitmap& texture = MainForm->ClimateMaterial.Texture;
    const std::function<void()> watch = texture.OnChanged;
    texture.OnChanged = [] { throw std::bad_alloc(); };
    Route(3, QStringLiteral("file:sample.png"));
    Click(3);
    const bool ended = WaitForCompletion();
    texture.OnChanged = watch;
    ASSERT_TRUE(ended) << "the indicator spins on";
    EXPECT_FALSE(LayerState.Downloading(3));
    // The map went on the globe before the error: the title and the legend name it too.
    EXPECT_TRUE(Texture() == ExpectedCut(QImage(SamplePng)));
    EXPECT_TRUE(MainForm->ClimateSphere->Visible());
    EXPECT_EQ(GetCurrentSphere(), 3);
    EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QLatin1String("Global Pressure\r\n")));
    EXPECT_FALSE(MainForm->RectanglePressure->isHidden());

    Click(3);
    ASSERT_TRUE(WaitForCompletion());
    EXPECT_EQ(Server->Requests(LayerPath(3)), 2);
    EXPECT_EQ(GetCurrentSphere(), 3);
    EXPECT_TRUE(Texture() == ExpectedCut(QImage(SamplePng)));
}

// A damaged cache file that counts as fresh is deleted and the layer downloaded, as if the
// file were missing; the globe keeps its view until the download completes. A cache file the
// user keeps as a link elsewhere loses its target, not the link, which the new map goes through.
TEST_F(Download, DamagedCacheFileIsDeletedAndFetchedAgain) {
    const QString cache = SphereImagePath(0);
    const QString elsewhere = Home() + QStringLiteral("maps/temps.png");
    ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("maps")));
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to the file" : "the file itself");
        const QString file = linked ? elsewhere : cache;
        if (linked) {
            ASSERT_TRUE(QFile::link(elsewhere, cache));
        }
        ASSERT_TRUE(WriteBytes(file, "\x89PNG\r\n\x1a\nbroken"));
        ASSERT_TRUE(IsImageFresh(0));
        Route(0, QStringLiteral("slow:300:sample.png"));
        MainForm->DayNightButtonClick(MainForm->DayNightButton);
        Click(0);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(QFileInfo(cache).isSymLink(), linked);
        EXPECT_TRUE(IndicatorOn());
        EXPECT_EQ(GetCurrentSphere(), 5);
        EXPECT_TRUE(MainForm->EarthSphere->Visible());
        EXPECT_FALSE(MainForm->ClimateSphere->Visible());
        ASSERT_TRUE(WaitForCompletion());
        EXPECT_EQ(GetCurrentSphere(), 0);
        EXPECT_TRUE(Texture() == ExpectedCut(QImage(SamplePng)));
        EXPECT_TRUE(Rgba(QImage(file)) == ExpectedCut(QImage(SamplePng)));
        EXPECT_EQ(QFileInfo(cache).isSymLink(), linked);
        QFile::remove(cache);
        MainForm->ClimateMaterial.Texture.Assign(QImage());
    }
}

TEST_F(Download, FailedSaveStillShowsTheLayerAndSaysSo) {
    // A folder where the cache file belongs: the rename into place fails.
    ASSERT_TRUE(QDir().mkpath(SphereImagePath(3)));
    Route(3, QStringLiteral("file:sample.png"));
    Click(3);
    ASSERT_TRUE(WaitForCompletion());
    EXPECT_EQ(MainForm->StatusLabel->text(), CannotSaveMessage);
    EXPECT_EQ(GetCurrentSphere(), 3);
    EXPECT_TRUE(MainForm->ClimateSphere->Visible());
    EXPECT_TRUE(Texture() == ExpectedCut(QImage(SamplePng)));
    EXPECT_FALSE(MainForm->AniIndicator1->isEnabled());
    EXPECT_TRUE(QFileInfo(SphereImagePath(3)).isDir());
    EXPECT_EQ(QDir(AppDataPath).entryList({QStringLiteral("*.png?*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

// A stale cache image that the user made read-only, in a folder that takes new files: the
// save is refused as on a full disk, the file stays as it is, and the new map is shown.
TEST_F(Download, ReadOnlyCacheFileIsKeptAndTheMapShownAllTheSame) {
    const QString path = SphereImagePath(3);
    ASSERT_TRUE(WriteLayerPng(path, Qt::darkCyan));
    ASSERT_TRUE(SetLastWriteTime(path, QDateTime::currentDateTime().addSecs(-4 * 3600)));
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray old = FileBytes(path);
    Route(3, QStringLiteral("file:sample.png"));
    Click(3);
    {
        // The completion saves on this thread while the test waits for it; the transfer's
        // worker, started before, keeps its own rights.
        TPermissionsBind bind;
        ASSERT_TRUE(WaitForCompletion());
    }
    EXPECT_EQ(MainForm->StatusLabel->text(), CannotSaveMessage);
    EXPECT_EQ(GetCurrentSphere(), 3);
    EXPECT_TRUE(MainForm->ClimateSphere->Visible());
    EXPECT_TRUE(Texture() == ExpectedCut(QImage(SamplePng)));
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(FileMode(path), 0444);
    EXPECT_EQ(QDir(AppDataPath).entryList({QStringLiteral("*.png?*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

// Leaving the program for another one and coming back keeps the layer the user chose and
// the windows open over the globe; only a file edited meanwhile restores its own layer. A
// choice that failed is not fetched again, nor put on the globe.
TEST_F(Download, ReturningFromAnotherProgramKeepsTheChoiceAndTheWindowsOverIt) {
    TakeOverApplicationEvents();
    const QImage sampleCut = ExpectedCut(QImage(SamplePng));
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-4 * 3600);
    struct Row {
        const char* name;
        std::function<void()> before;    // with temperature's fresh map on the globe
        int saved;                       // what entering the background stores
        std::function<void()> meanwhile; // while the program is in the background
        bool helpStays;
        int requests[2]; // of temperature and of rain, from the first click on rain on
        int shown;
        QColor centre; // of the texture at the end; invalid: the sample's cut
    };
    const Row rows[] = {
        {"rain chosen, its download running",
         [this] {
             Route(1, QStringLiteral("slow:500:sample.png"));
             Click(1);
         },
         1, [] {}, true, {0, 1}, 1, QColor()},
        {"temperature's fresh map on the globe", [] {}, 0, [] {}, true, {0, 0}, 0,
         QColor(Qt::red)},
        {"rain chosen and failed before",
         [this] {
             Route(1, QStringLiteral("seq:status:503|file:sample.png"));
             Click(1);
             ASSERT_TRUE(WaitForCompletion());
         },
         0, [] {}, true, {0, 1}, 0, QColor(Qt::red)},
        {"rain chosen, failing while in the background",
         [this] {
             Route(1, QStringLiteral("seq:pause:300:status:503|file:sample.png"));
             Click(1);
         },
         1, [this] { ASSERT_TRUE(WaitForCompletion()); }, true, {0, 1}, 0, QColor(Qt::red)},
        {"temperature's map gone stale: fetched again",
         [this, stale] {
             Route(0, QStringLiteral("file:sample.png"));
             ASSERT_TRUE(SetLastWriteTime(SphereImagePath(0), stale));
         },
         0, [] {}, true, {1, 0}, 0, QColor()},
        {"the file edited meanwhile: its layer restored", [] {}, 0,
         [] {
             ASSERT_TRUE(WriteLayerPng(SphereImagePath(2), Qt::darkCyan));
             SaveLastSphere(2);
         },
         false, {0, 0}, 2, QColor(Qt::darkCyan)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Server->ClearRequests();
        QFile::remove(SphereImagePath(1));
        QFile::remove(SphereImagePath(2));
        ASSERT_TRUE(WriteLayerPng(SphereImagePath(0), Qt::red));
        Click(0);
        ASSERT_EQ(GetCurrentSphere(), 0);
        row.before();
        HelpForm->ShowModal(HelpModalResultProc);

        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
        EXPECT_EQ(LoadLastSphere(), row.saved);
        row.meanwhile();
        // Coming back: the program becomes active, and so does its main window.
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::BecameActive, nullptr));
        MainForm->FormActivate(MainForm);
        EXPECT_EQ(HelpForm->isVisible(), row.helpStays);

        ASSERT_TRUE(WaitForCompletion());
        // A second transfer would have had time to start.
        Pump(200);
        EXPECT_EQ(GetCurrentSphere(), row.shown);
        EXPECT_TRUE(MainForm->ClimateSphere->Visible());
        if (row.centre.isValid()) {
            EXPECT_EQ(Texture().pixelColor(500, 300), row.centre);
        } else {
            EXPECT_TRUE(Texture() == sampleCut);
        }
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(SphereTitle() + "\r\n"))
            << MainForm->StatusLabel->text().toStdString();
        EXPECT_EQ(Server->Requests(LayerPath(0)), row.requests[0]);
        EXPECT_EQ(Server->Requests(LayerPath(1)), row.requests[1]);
        TCloseAction action = TCloseAction::caHide;
        MainForm->FormClose(MainForm, action);
        EXPECT_EQ(LoadLastSphere(), row.shown);
        HelpForm->Close();
    }
}

// One transfer a layer: clicks on a layer whose download stalls wait for that download, and
// leave the download threads free, so another layer's map arrives at once. They leave the
// status line as its last writer left it, here Day/Night clicked meanwhile.
TEST_F(Download, ClicksOnAStalledLayerStartOneTransferAndHoldNoOtherBack) {
    HttpClient->ResponseTimeout = 60000;
    Route(3, QStringLiteral("hang"));
    Route(2, QStringLiteral("file:sample.png"));
    Click(3);
    EXPECT_EQ(MainForm->StatusLabel->text(), QString());
    MainForm->DayNightButtonClick(MainForm->DayNightButton);
    const QString dayNight = MainForm->StatusLabel->text();
    ASSERT_TRUE(dayNight.startsWith(QLatin1String("Day / Night\r\n"))) << dayNight.toStdString();
    for (int click = 1; click < 8; ++click)
        Click(3);
    EXPECT_EQ(MainForm->StatusLabel->text(), dayNight);
    Click(2);
    ASSERT_TRUE(PumpUntil([] { return QFileInfo::exists(SphereImagePath(2)); }, 15000))
        << "wind waited for pressure's transfers";
    EXPECT_EQ(GetCurrentSphere(), 2);
    EXPECT_TRUE(Texture() == ExpectedCut(QImage(SamplePng)));
    EXPECT_TRUE(IndicatorOn()) << "pressure still downloads";
    ASSERT_TRUE(PumpUntil([this] { return Server->Requests(LayerPath(3)) > 0; }, 5000));
    Pump(200);
    EXPECT_EQ(Server->Requests(LayerPath(3)), 1);
}

// At start-up the first activation and the program becoming active both restore the
// remembered layer, in either order: its map is fetched once.
TEST_F(Download, TheRememberedLayerIsFetchedOnceAtStartUp) {
    struct Row {
        const char* name;
        bool activationFirst;
    };
    const Row rows[] = {{"activation first", true}, {"becoming active first", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NextStart();
        QFile::remove(SphereImagePath(1));
        SaveLastSphere(1);
        Route(1, QStringLiteral("slow:300:sample.png"));
        if (row.activationFirst)
            MainForm->FormActivate(MainForm);
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::BecameActive, nullptr));
        if (!row.activationFirst)
            MainForm->FormActivate(MainForm);
        ASSERT_TRUE(WaitForCompletion());
        EXPECT_EQ(GetCurrentSphere(), 1);
        EXPECT_TRUE(Texture() == ExpectedCut(QImage(SamplePng)));
        EXPECT_EQ(Server->Requests(LayerPath(1)), 1);
    }
}

// The first start, nothing cached: while no map has come the globe shows the Earth under the
// remembered layer's title and legend, also for good when the map cannot be had, and that
// layer stays the one saved; the first map that arrives takes the Earth's place.
TEST_F(Download, FirstStartWithoutAMapShowsTheEarth) {
    struct Row {
        const char* name;
        int remembered;
        const char* title;
        TRectangle* TMainForm::*legend;
    };
    const Row rows[] = {
        {"no settings file: temperature", 0, "Ventrask", &TMainForm::RectangleTemps},
        {"pressure remembered", 3, "Global Pressure", &TMainForm::RectanglePressure},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NextStart();
        QFile::remove(Home() + QStringLiteral("Orbiview.ini"));
        if (row.remembered != 0)
            SaveLastSphere(row.remembered);
        const QString title = QString::fromLatin1(row.title) + QStringLiteral("\r\n");
        // Late enough that the activation comes first.
        Route(row.remembered, QStringLiteral("pause:500:status:503"));
        ShowMainForm();
        MainForm->FormActivate(MainForm);
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(title));
        ASSERT_TRUE(WaitForCompletion());
        EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("503"));
        MainForm->FormActivate(MainForm);
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(title))
            << MainForm->StatusLabel->text().toStdString();
        EXPECT_FALSE((MainForm->*row.legend)->isHidden());
        EXPECT_TRUE(MainForm->EarthSphere->Visible());
        EXPECT_FALSE(MainForm->ClimateSphere->Visible());
        const QImage shot = Grab();
        shot.save(ShotPath(QStringLiteral("orbiview-first-start-no-map.png")));
        EXPECT_GT(GlobePixelsColoured(shot), 60) << "a black disc in place of the Earth";
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
        EXPECT_EQ(LoadLastSphere(), row.remembered);

        Route(row.remembered, QStringLiteral("file:small.png"));
        Click(row.remembered);
        ASSERT_TRUE(WaitForCompletion());
        EXPECT_FALSE(MainForm->EarthSphere->Visible());
        EXPECT_TRUE(MainForm->ClimateSphere->Visible());
        EXPECT_TRUE(Texture() == ExpectedCut(QImage(Server->Dir() + "/small.png")));
    }
}

// An error that a request reports while its layer is not chosen stays off the status line;
// should the layer be chosen again before the request's completion, the completion shows
// that error, which it carries, and not whatever the status line holds then.
TEST_F(Download, AnErrorHeldBackIsShownWhenItsLayerIsChosenAgainBeforeItsCompletion) {
    QString reported;
    const auto deliver = HttpClient->OnRequestError;
    HttpClient->OnRequestError = [&](const QString& AUrl, const QString& AError) {
        if (deliver)
            deliver(AUrl, AError);
        if (!reported.isEmpty())
            return;
        reported = AError;
        // The user chooses the layer again between the error and the completion.
        Click(4);
    };
    // Should a second transfer start, it brings a map: no error to show at all.
    Route(4, QStringLiteral("seq:close|slow:1000:sample.png"));
    Click(4);
    MainForm->DayNightButtonClick(MainForm->DayNightButton);
    ASSERT_TRUE(WaitForCompletion());
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(MainForm->StatusLabel->text(), reported);
    EXPECT_EQ(GetCurrentSphere(), 5);
    EXPECT_TRUE(MainForm->EarthSphere->Visible());
    EXPECT_EQ(Server->Requests(LayerPath(4)), 1);
}

// Closing the window with a transfer running, another one waiting for the main thread and
// a finished one whose completion is queued: prompt, and nothing runs afterwards.
TEST_F(Download, ClosingWithDownloadsUnderwayIsPromptAndRunsNothingLater) {
    Route(0, QStringLiteral("drip"));
    Route(1, QStringLiteral("file:sample.png"));
    Click(0);
    Click(1);
    // Rain's completion now waits in the queue; the main thread does not serve it.
    Route(2, QStringLiteral("close"));
    Click(2); // fails at once and waits for its error to be delivered
    QThread::msleep(1000);
    ASSERT_FALSE(QFileInfo::exists(SphereImagePath(1)));

    QElapsedTimer clock;
    clock.start();
    DestroyFormsNow();
    EXPECT_LT(clock.elapsed(), 1000) << "closing waited for the downloads";
    EXPECT_TRUE(TTask::WaitForAll(0));

    Pump(300);
    EXPECT_FALSE(QFileInfo::exists(SphereImagePath(1))) << "a completion ran after closing";
}

// Runs Step on the main thread. Should it not end within BoundMs, the HTTP client is shut
// down, which releases every request waiting on the window, so that a frozen step ends after
// all. Returns whether Step ended without that release.
bool EndsWithoutReleasingTheRequests(const std::function<void()>& Step, int BoundMs) {
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!wake.wait_for(guard, std::chrono::milliseconds(BoundMs), [&] { return done; })) {
            released = true;
            HttpClient->Shutdown();
        }
    });
    Step();
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    wake.notify_all();
    watchdog.join();
    return !released;
}

// Failed requests wait on the window until it has shown their error, while Qt splits image
// conversions and raster fills onto its global pool and the window waits for those. With
// that pool at one thread, as on a one-CPU machine, downloads sitting in it froze the window.
TEST_F(Download, WindowDecodesAndPaintsWhileFailedRequestsWaitOnIt) {
    // Restoring an image layer when the program becomes active would close the help window.
    SaveLastSphere(5);
    ShowMainForm();
    HelpForm->ShowModal(HelpModalResultProc);
    ASSERT_TRUE(PumpUntil(
        [] { return HelpForm->windowHandle() && HelpForm->windowHandle()->isExposed(); }, 5000));
    struct TOneGlobalThread {
        QThreadPool* Pool = QThreadPool::globalInstance();
        const int Threads = Pool->maxThreadCount();
        TOneGlobalThread() { Pool->setMaxThreadCount(1); }
        ~TOneGlobalThread() { Pool->setMaxThreadCount(Threads); }
    } oneGlobalThread;

    struct Row {
        const char* name;
        std::function<void()> step;
    };
    const QByteArray sample = FileBytes(SamplePng);
    // A window surface with an alpha channel, as a compositing desktop gives windows.
    QImage surface(HelpForm->size(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    const Row rows[] = {
        {"decoding a completion",
         [&sample] {
             TDownloadFrame frame;
             frame.pic_type = 0;
             frame.get_ok = true;
             frame.ms = std::make_unique<QByteArray>(sample);
             ApplyDownloadedImage(frame);
         }},
        {"painting the help window",
         [&surface] {
             // As on its first paint: the style caches what it drew.
             QPixmapCache::clear();
             HelpForm->render(&surface);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Route(1, QStringLiteral("close"));
        Route(2, QStringLiteral("close"));
        Click(1);
        Click(2);
        // Time for both requests to fail and wait for the window, which serves no events here.
        QThread::msleep(500);
        EXPECT_TRUE(EndsWithoutReleasingTheRequests(row.step, 10000)) << "the window froze";
        // The window then serves the requests' errors, and their completions once they end.
        ASSERT_TRUE(PumpUntil([] { return TTask::WaitForAll(0); }, 15000));
        Pump(50);
        if (HttpClient->IsShutDown()) {
            CreateHttpClient();
            Server->Configure(*HttpClient);
        }
    }
}

} // namespace

// Start-up work that runs ahead of its use: textures decoded on other threads
// or when first needed, the remembered layer's cached map or the Earth decoded
// before the first activation asks for it, and a sphere hidden exactly behind
// another one left undrawn. Each must give what the plain, in-order work would
// give, and no frame shows a globe before the first activation has chosen it.
#include "tests/AppFixture.h"
#include "tests/FilePermissions.h"
#include "tests/HttpsFixture.h"
#include "tests/LayerFiles.h"

#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/DriverWarmup.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

QImage Decoded(const QString& path) {
    return QImage(path).convertToFormat(TBitmap::PixelFormat);
}

class PendingBitmap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(WriteLayerPng(Path("map.png"), Qt::red, 40, 20));
        ASSERT_TRUE(WriteBytes(Path("broken.png"), "\x89PNG\r\n\x1a\nnot really"));
    }
    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir FDir;
};

TEST_F(PendingBitmap, FirstUseTakesTheDecodedPixels) {
    using Start = std::shared_future<QImage> (*)(const QString&);
    struct Row {
        const char* name;
        Start start;
        const char* file;
        bool decodable;
    };
    const Row rows[] = {
        {"on another thread", &TBitmap::DecodeInBackground, "map.png", true},
        {"when first used", &TBitmap::DecodeWhenUsed, "map.png", true},
        {"undecodable, on another thread", &TBitmap::DecodeInBackground, "broken.png", false},
        {"undecodable, when first used", &TBitmap::DecodeWhenUsed, "broken.png", false},
        {"missing file", &TBitmap::DecodeInBackground, "none.png", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBitmap bitmap(3, 3);
        bitmap.TakeChanges();
        int notified = 0;
        bitmap.OnChanged = [&notified] { ++notified; };
        bitmap.AssignPending(row.start(Path(row.file)));
        EXPECT_EQ(notified, 1);
        EXPECT_TRUE(bitmap.TakeChanges().Full);
        if (row.decodable) {
            EXPECT_EQ(bitmap.Width(), 40);
            EXPECT_EQ(bitmap.Image(), Decoded(Path(row.file)));
        } else {
            EXPECT_TRUE(bitmap.IsEmpty());
        }
        EXPECT_EQ(notified, 1) << "resolving the decode is no change of its own";
    }
}

TEST_F(PendingBitmap, CopiesAndReplacementsOfAPendingBitmap) {
    const QImage red = Decoded(Path("map.png"));
    struct Row {
        const char* name;
        bool pending; // the source is still decoding when it is copied
        std::function<void(TBitmap& source, TBitmap& other)> act;
        QSize sourceSize, otherSize;
    };
    const Row rows[] = {
        {"own copy of a pending bitmap",
         true,
         [](TBitmap& s, TBitmap& o) { o.AssignCopy(s); },
         {40, 20},
         {40, 20}},
        {"own copy of a decoded bitmap",
         false,
         [](TBitmap& s, TBitmap& o) { o.AssignCopy(s); },
         {40, 20},
         {40, 20}},
        {"assigned from a pending bitmap",
         true,
         [](TBitmap& s, TBitmap& o) { o.Assign(s); },
         {40, 20},
         {40, 20}},
        {"resized before its first use",
         true,
         [](TBitmap& s, TBitmap&) { s.SetSize(5, 4); },
         {5, 4},
         {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBitmap source, other;
        source.AssignPending(TBitmap::DecodeInBackground(Path("map.png")));
        if (!row.pending) {
            ASSERT_EQ(source.Width(), 40);
        }
        row.act(source, other);
        ASSERT_EQ(source.Image().size(), row.sourceSize);
        ASSERT_EQ(other.Image().size(), row.otherSize);
        if (row.otherSize.isEmpty()) {
            EXPECT_EQ(source.Image().pixel(4, 3), 0u) << "a new size clears every pixel";
            continue;
        }
        EXPECT_EQ(other.Image(), red);
        // Writing one bitmap leaves the other as it was.
        other.ClearRect(QRectF(0, 0, 40, 20));
        EXPECT_EQ(source.Image(), red);
    }
}

// Bounded wait until a bitmap's decode has finished without the bitmap being used.
bool BecomesReady(const TBitmap& bitmap, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!bitmap.Ready() && clock.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return bitmap.Ready();
}

TEST_F(PendingBitmap, DecodeAheadRunsADecodeLeftForTheFirstUse) {
    struct Row {
        const char* name;
        std::shared_future<QImage> (*start)(const QString&);
        const char* file;
        bool ahead; // DecodeAhead is called
        bool ready; // decoded without any use
    };
    const Row rows[] = {
        {"left for the first use", &TBitmap::DecodeWhenUsed, "map.png", false, false},
        {"left for the first use, then ahead", &TBitmap::DecodeWhenUsed, "map.png", true, true},
        {"undecodable, ahead", &TBitmap::DecodeWhenUsed, "broken.png", true, true},
        {"on another thread already", &TBitmap::DecodeInBackground, "map.png", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBitmap bitmap;
        bitmap.AssignPending(row.start(Path(row.file)));
        bitmap.TakeChanges();
        int notified = 0;
        bitmap.OnChanged = [&notified] { ++notified; };
        if (row.ahead)
            bitmap.DecodeAhead();
        EXPECT_EQ(BecomesReady(bitmap, row.ready ? 5000 : 200), row.ready);
        EXPECT_EQ(notified, 0) << "decoding ahead is no change";
        EXPECT_FALSE(bitmap.TakeChanges().Full);
        if (QString::fromLatin1(row.file) == QLatin1String("map.png"))
            EXPECT_EQ(bitmap.Image(), Decoded(Path(row.file)));
        else
            EXPECT_TRUE(bitmap.IsEmpty());
    }
}

TEST_F(PendingBitmap, LoadTakesAPrefetchOnlyOfTheUnchangedFile) {
    struct Row {
        const char* name;
        std::function<bool(const QString& path)> meanwhile; // after the prefetch
        const char* load;
        QColor expected; // invalid: the load fails
    };
    const Row rows[] = {
        {"unchanged", [](const QString&) { return true; }, "map.png", Qt::red},
        {"rewritten", [](const QString& p) { return WriteLayerPng(p, Qt::blue, 30, 20); },
         "map.png", Qt::blue},
        {"rewritten, same size, other time",
         [](const QString& p) {
             return WriteLayerPng(p, Qt::green, 40, 20) &&
                    SetLastWriteTime(p, WholeSecondNow().addSecs(-60));
         },
         "map.png", Qt::green},
        {"damaged", [](const QString& p) { return WriteBytes(p, "\x89PNG\r\n\x1a\nbroken"); },
         "map.png", QColor()},
        {"another file asked for", [](const QString&) { return true; }, "other.png", Qt::cyan},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(WriteLayerPng(Path("map.png"), Qt::red, 40, 20));
        ASSERT_TRUE(WriteLayerPng(Path("other.png"), Qt::cyan, 10, 10));
        TBitmap::PrefetchFile(Path("map.png"));
        // Time for the small decode to finish first, so the change comes after it.
        QThread::msleep(100);
        ASSERT_TRUE(row.meanwhile(Path("map.png")));
        TBitmap bitmap;
        if (!row.expected.isValid()) {
            EXPECT_THROW(bitmap.LoadFromFile(Path(row.load)), EPlatformError);
            EXPECT_TRUE(bitmap.IsEmpty());
            continue;
        }
        bitmap.LoadFromFile(Path(row.load));
        EXPECT_EQ(bitmap.Image(), Decoded(Path(row.load)));
        EXPECT_EQ(bitmap.Image().pixelColor(5, 5), row.expected);
    }
}

// The whole start: the window created, shown and activated for the first time.
class StartupLoading : public AppFixture {
protected:
    QString TempsPath() const { return Home() + QStringLiteral("temps.png"); }
    void Remember(int kind) const {
        ASSERT_TRUE(WriteBytes(Home() + QStringLiteral("Orbiview.ini"),
                               "[Orbiview]\nLastSphere=" + QByteArray::number(kind) + "\n"));
    }
    // The window shown; its first frame restores the remembered layer.
    void Start() {
        if (!FFormsCreated)
            CreateForms();
        ShowMainForm();
    }
    void Activate() {
        MainForm->FormActivate(MainForm);
        Pump(30);
    }
    // A row of a table starts the program afresh in the same home folder.
    void NextRow() {
        TearDown();
        FFormsCreated = false;
        SetUp();
    }
};

TEST_F(StartupLoading, RememberedMapChangedBeforeItIsRestored) {
    struct Row {
        const char* name;
        std::function<bool(const QString& path)> meanwhile; // between creation and showing
        QColor expected;                                    // invalid: the file was found damaged
    };
    const Row rows[] = {
        {"unchanged", [](const QString&) { return true; }, Qt::red},
        {"rewritten", [](const QString& p) { return WriteLayerPng(p, Qt::blue, 100, 60); },
         Qt::blue},
        {"damaged", [](const QString& p) { return WriteBytes(p, "\x89PNG\r\n\x1a\nbroken"); },
         QColor()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Remember(0);
        ASSERT_TRUE(WriteLayerPng(TempsPath(), Qt::red, 200, 100));
        CreateForms();
        ASSERT_TRUE(row.meanwhile(TempsPath()));
        Start(); // its first frame restores the layer
        const TBitmap& climate = MainForm->ClimateMaterial.Texture;
        EXPECT_EQ(GetCurrentSphere(), 0);
        if (row.expected.isValid()) {
            EXPECT_EQ(climate.Image(), Decoded(TempsPath()));
            EXPECT_EQ(climate.Image().pixelColor(5, 5), row.expected);
        } else {
            EXPECT_TRUE(climate.IsEmpty());
            EXPECT_FALSE(QFile::exists(TempsPath())) << "a damaged file is dropped";
            // ... and the layer fetched, which here has no network: the first start's view,
            // the temperature title over the Earth (there is no map), with the client's error.
            ASSERT_TRUE(PumpUntil([] { return !MainForm->AniIndicator1->isEnabled(); }, 15000));
            EXPECT_TRUE(MainForm->StatusLabel->text().contains(QLatin1String("Couldn't connect")))
                << MainForm->StatusLabel->text().toStdString();
            EXPECT_TRUE(climate.IsEmpty());
            EXPECT_FALSE(MainForm->ClimateSphere->Visible());
            EXPECT_TRUE(MainForm->EarthSphere->Visible());
            Activate();
            EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QLatin1String("Ventrask\r\n")));
        }
        NextRow();
    }
}

// A hand-edited settings file whose layer names none: the default layer is restored,
// with its map, title and legend, and saved from then on.
TEST_F(StartupLoading, RememberedValueOfNoLayerRestoresTheDefault) {
    for (const int stored : {7, -1}) {
        SCOPED_TRACE(stored);
        Remember(stored);
        ASSERT_TRUE(WriteLayerPng(TempsPath(), Qt::red, 200, 100));
        Start();
        Activate();
        EXPECT_EQ(GetCurrentSphere(), 0);
        EXPECT_TRUE(MainForm->ClimateSphere->Visible());
        EXPECT_EQ(MainForm->ClimateMaterial.Texture.Image().pixelColor(5, 5), QColor(Qt::red));
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QLatin1String("Ventrask\r\n")));
        EXPECT_FALSE(MainForm->RectangleTemps->isHidden());
        TCloseAction action = TCloseAction::caHide;
        MainForm->FormClose(MainForm, action);
        QFile ini(Home() + QStringLiteral("Orbiview.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), QByteArray("\xEF\xBB\xBF[Orbiview]\nLastSphere=0\n\n"));
        NextRow();
    }
}

TEST_F(StartupLoading, RememberedDayNightShowsTheEarth) {
    Remember(5);
    Start();
    Activate();
    EXPECT_EQ(GetCurrentSphere(), 5);
    const TBitmap& earth = MainForm->EarthMaterialSource.Texture;
    EXPECT_EQ(earth.Image(), Decoded(QStringLiteral(":/textures/earth.png")));
}

// The Earth, hidden under an image layer, decodes on a worker only once that
// layer is on screen; until then the start has the CPUs to itself.
TEST_F(StartupLoading, EarthDecodesAheadOnceTheFirstLayerIsOnScreen) {
    ASSERT_TRUE(WriteLayerPng(TempsPath(), Qt::red, 200, 100));
    Remember(0);
    CreateForms();
    const TBitmap& earth = MainForm->EarthMaterialSource.Texture;
    Pump(300);
    EXPECT_FALSE(earth.Ready()) << "decoded before any layer was shown";
    Start();
    ASSERT_EQ(GetCurrentSphere(), 0);
    EXPECT_TRUE(BecomesReady(earth)) << "not decoded ahead after the layer was shown";
    EXPECT_EQ(earth.Image(), Decoded(QStringLiteral(":/textures/earth.png")));
}

// Whether a frame of the viewport shows nothing but the background: no sphere drawn.
bool OnlySpace(const QImage& frame) {
    const QRgb space = MainForm->Viewport3D1->Color.rgb() & RGB_MASK;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if ((frame.pixel(x, y) & RGB_MASK) != space)
                return false;
    return true;
}

// With no fresh map cached, the Earth is the first globe. The window's first frame comes
// before anything chooses the layer: the restore runs after it (or at an activation that
// comes sooner). That frame must show no globe, rather than the design's spheres (a black
// climate sphere under the city lights), and the first globe is the Earth, which decodes on
// a worker while the window is shown.
TEST_F(StartupLoading, FirstGlobeIsTheEarthWhenNoFreshMapIsCached) {
    struct Row {
        const char* name;
        std::function<void()> arrange; // the home folder before the start
        bool unreadable;               // the settings file cannot be read
    };
    const Row rows[] = {
        {"first start, no settings file", [] {}, false},
        {"temperature remembered, its map outdated",
         [this] {
             Remember(0);
             ASSERT_TRUE(WriteLayerPng(TempsPath(), Qt::red, 200, 100));
             ASSERT_TRUE(SetLastWriteTime(TempsPath(), WholeSecondNow().addSecs(-4 * 3600)));
         },
         false},
        {"wind remembered, nothing cached", [this] { Remember(2); }, false},
        {"day/night remembered", [this] { Remember(5); }, false},
        {"settings file unreadable", [this] { Remember(2); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& name : QDir(Home()).entryList(QDir::Files))
            QFile::remove(Home() + name);
        row.arrange();
        const QString ini = Home() + QStringLiteral("Orbiview.ini");
        std::optional<TPermissionsBind> bind;
        if (row.unreadable) {
            ASSERT_TRUE(QFile::setPermissions(ini, QFile::Permissions()));
            bind.emplace();
        }
        CreateForms();
        TViewport3D* vp = MainForm->Viewport3D1;
        std::vector<QImage> frames;
        QObject::connect(vp, &QOpenGLWidget::frameSwapped, vp, [vp, &frames] {
            if (frames.size() < 100)
                frames.push_back(vp->grabFramebuffer());
        });
        ShowMainForm();
        // Decoded, or already drawn by the first frame's restore and held by GL.
        const TBitmap& earth = MainForm->EarthMaterialSource.Texture;
        EXPECT_TRUE(earth.HandedOver() || BecomesReady(earth))
            << "the Earth was not decoded while the window was shown";
        const size_t beforeActivation = frames.size();
        Activate();
        auto firstGlobe = [&frames] {
            return std::find_if(frames.begin(), frames.end(),
                                [](const QImage& f) { return !OnlySpace(f); });
        };
        ASSERT_TRUE(PumpUntil([&] { return firstGlobe() != frames.end(); }, 5000));
        EXPECT_GT(beforeActivation, 0u) << "no frame came before the activation";
        const QImage& globe = *firstGlobe();
        globe.save(ShotPath(QStringLiteral("orbiview-first-globe.png")));
        EXPECT_GT(GlobePixelsColoured(globe, globe.rect().center()), 60)
            << "the first globe drawn, frame " << firstGlobe() - frames.begin() << " of which "
            << beforeActivation << " came before the activation, is not the Earth";
        bind.reset();
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        NextRow();
    }
}

// A window manager that keeps the focus where the user clicked during the start shows the
// window without activating it: the window restores the remembered layer all the same, with
// the title and the legend naming what the globe shows.
TEST_F(StartupLoading, AWindowShownWithoutTheFocusShowsTheGlobe) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        int shown;
        QString title;
        QWidget* (*legend)(); // the legend panel on view, or none
        bool map;             // the climate sphere carries the cached map
    };
    const Row rows[] = {
        {"first start: the Earth", [] {}, 0, QStringLiteral("Ventrask"),
         [] { return static_cast<QWidget*>(MainForm->RectangleTemps); }, false},
        {"wind remembered, its map fresh",
         [this] {
             Remember(2);
             ASSERT_TRUE(WriteLayerPng(Home() + QStringLiteral("wind.png"), Qt::red, 200, 100));
         },
         2, QStringLiteral("Global Wind"),
         [] { return static_cast<QWidget*>(MainForm->RectangleWind); }, true},
        {"day/night remembered", [this] { Remember(5); }, 5, QStringLiteral("Day / Night"),
         [] { return static_cast<QWidget*>(nullptr); }, false},
    };
    // A first download that neither ends nor fails while the window is looked at.
    TSilentListener silent;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        CreateForms();
        HttpClient->ImageHost = QStringLiteral("orbiview.test:%1").arg(silent.Port());
        // Nothing activates this window: neither the window system nor the application.
        MainForm->OnActivate = nullptr;
        AppEventService->SetApplicationEventHandler(nullptr);
        MainForm->setAttribute(Qt::WA_ShowWithoutActivating);
        ShowMainForm();
        ASSERT_TRUE(
            PumpUntil([] { return GlobePixelsColoured(MainForm->grab().toImage()) > 60; }, 5000))
            << "no globe in a window that was never activated";
        EXPECT_EQ(GetCurrentSphere(), row.shown);
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(row.title + QStringLiteral("\r\n")))
            << MainForm->StatusLabel->text().toStdString();
        EXPECT_EQ(MainForm->ClimateSphere->Visible(), row.map);
        EXPECT_EQ(MainForm->EarthSphere->Visible(), !row.map);
        for (QWidget* panel : {static_cast<QWidget*>(MainForm->RectangleTemps),
                               static_cast<QWidget*>(MainForm->RectangleRain),
                               static_cast<QWidget*>(MainForm->RectangleWind),
                               static_cast<QWidget*>(MainForm->RectanglePressure),
                               static_cast<QWidget*>(MainForm->RectangleChange)})
            EXPECT_EQ(panel->isHidden(), panel != row.legend())
                << panel->objectName().toStdString();
        if (row.shown == 2)
            Grab().save(ShotPath(QStringLiteral("orbiview-shown-without-focus.png")));
        NextRow();
    }
}

// The frame drawn before any layer is shown uploads the night lights, so that the first
// switch to Day/Night, under a layer that hides them, only updates the areas it changes.
TEST_F(StartupLoading, TheFirstFrameUploadsTheNightLights) {
    Remember(2);
    ASSERT_TRUE(WriteLayerPng(Home() + QStringLiteral("wind.png"), Qt::red, 200, 100));
    Start();
    Pump(100);
    ASSERT_EQ(GetCurrentSphere(), 2);
    ASSERT_FALSE(MainForm->NightSphere->Visible());
    EXPECT_FALSE(MainForm->NightLightSource.Texture.TakeChanges().Full)
        << "the night lights wait for the first switch to Day/Night to be uploaded whole";
}

// Whether the last frame drew the Earth sphere: drawing it takes its texture's changes.
bool EarthDrawn() {
    return !MainForm->EarthMaterialSource.Texture.TakeChanges().Full;
}

TEST_F(StartupLoading, OnlyASphereRepeatedExactlyIsLeftUndrawn) {
    CreateForms();
    // Frames show the scene once a layer is shown; here the design's spheres stand, also
    // where a window manager activates the window.
    MainForm->OnActivate = nullptr;
    FirstActivate = false;
    ShowMainForm();
    EXPECT_FALSE(EarthDrawn()) << "the design's climate sphere covers the Earth";

    QImage red(64, 32, TBitmap::PixelFormat);
    red.fill(Qt::red);
    struct Row {
        const char* name;
        std::function<void()> arrange;
        bool drawn;
    };
    const Row rows[] = {
        {"same size and turn", [] {}, false},
        {"climate sphere turned", [] { MainForm->ClimateSphere->RotationAngle.SetY(30); }, true},
        {"climate sphere larger", [] { MainForm->ClimateSphere->SetSize(10.5f, 10.5f, 10.5f); },
         true},
        {"climate sphere finer", [] { MainForm->ClimateSphere->SubdivisionsAxes = 48; }, true},
        {"climate sphere hidden", [] { MainForm->ClimateSphere->SetVisible(false); }, true},
        {"climate sphere translucent", [] { MainForm->ClimateSphere->SetOpacity(0.5f); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSphere* climate = MainForm->ClimateSphere;
        climate->RotationAngle.SetY(0);
        climate->SetSize(10, 10, 10);
        climate->SubdivisionsAxes = 32;
        climate->SetVisible(true);
        climate->SetOpacity(1);
        MainForm->EarthMaterialSource.Texture.Assign(red);
        row.arrange();
        MainForm->Viewport3D1->update();
        Pump(40);
        EXPECT_EQ(EarthDrawn(), row.drawn);
    }
    // Uncovered, the Earth is on screen.
    MainForm->ClimateSphere->SetVisible(false);
    MainForm->NightSphere->SetVisible(false);
    Pump(40);
    const QImage frame = MainForm->Viewport3D1->grabFramebuffer();
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(centre.red(), centre.green() + 40);
    EXPECT_GT(centre.red(), centre.blue() + 40);
}

// The driver loaded on a worker thread is the one the program's contexts use,
// while both threads talk to the display.
TEST(DriverWarmup, ContextsWorkWhileAndAfterItLoads) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const TDriverWarmup warmup;
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        ASSERT_TRUE(context.create());
        ASSERT_TRUE(context.makeCurrent(&surface));
        EXPECT_NE(context.functions()->glGetString(GL_VERSION), nullptr);
        context.doneCurrent();
    }
}

} // namespace

// The main window's design, its lifecycle handlers and the globe on screen.
#include "globe/GlobeOps.h"
#include "tests/AppFixture.h"

#include "platform/Scene3D.h"
#include "windows/HelpUnit.h"
#include "windows/SettingsUnit.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

namespace {

TEST(AngleNormalisation, KeepsEveryAngleInZeroTo360) {
    struct Row {
        const char* name;
        float in, out;
    };
    const Row rows[] = {
        {"zero", 0, 0},         {"inside", 123.5f, 123.5f}, {"exactly 360", 360, 0},
        {"above", 725, 5},      {"negative", -3, 357},      {"minus 90", -90, 270},
        {"minus 360", -360, 0}, {"minus 725", -725, 355},   {"just below 360", 359.75f, 359.75f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FLOAT_EQ(NormalizeAngle(r.in), r.out);
        TScene scene;
        auto* o = scene.Add<TDummy>(QStringLiteral("o"));
        o->RotationAngle.SetY(r.in);
        EXPECT_FLOAT_EQ(o->RotationAngle.Y(), r.out);
    }
}

TEST(SceneChanges, EveryWriteSchedulesOneRepaint) {
    TScene scene;
    int changes = 0;
    scene.OnChanged = [&] { ++changes; };
    auto* o = scene.Add<TSphere>(QStringLiteral("s"));
    o->RotationAngle.SetX(10);
    o->Position.SetZ(-3);
    o->SetVisible(false);
    o->SetVisible(false); // unchanged: no repaint
    EXPECT_EQ(changes, 3);
}

class MainWindow : public AppFixture {};

TEST_F(MainWindow, CreationPlacesCameraAndShowsTemperatureTitle) {
    CreateForms();
    EXPECT_EQ(MainForm->objectName(), QStringLiteral("MainForm"));
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Orbiview"));
    EXPECT_FLOAT_EQ(MainForm->Camera1->Position.Z(), -22.5f);
    EXPECT_FLOAT_EQ(MainForm->Camera1->Position.X(), 0);
    EXPECT_FLOAT_EQ(MainForm->Camera1->Position.Y(), 0);
    EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QStringLiteral("Ventrask\r\n")));
    EXPECT_FALSE(MainForm->AniIndicator1->isEnabled());
    EXPECT_TRUE(MainForm->AniIndicator1->isHidden());
    EXPECT_EQ(AppDataPath, Home());
    ASSERT_TRUE(NightBitmap);
    EXPECT_EQ(NightBitmap->Width(), 2048);
    EXPECT_EQ(NightBitmap->Height(), 1024);
    EXPECT_EQ(NightBitmap->Image(), MainForm->NightLightSource.Texture.Image());
    // The three windows exist, created in order.
    EXPECT_NE(HelpForm, nullptr);
    EXPECT_NE(SettingsForm, nullptr);
}

TEST_F(MainWindow, SceneMatchesTheDesign) {
    CreateForms();
    struct Row {
        TSphere* sphere;
        float size;
        float opacity;
    };
    for (const Row& r : {Row{MainForm->NightSphere, 10.1f, 0.8f},
                         Row{MainForm->EarthSphere, 10, 1}, Row{MainForm->ClimateSphere, 10, 1}}) {
        SCOPED_TRACE(r.sphere->Name.toStdString());
        EXPECT_FLOAT_EQ(r.sphere->Width(), r.size);
        EXPECT_FLOAT_EQ(r.sphere->Opacity(), r.opacity);
        EXPECT_EQ(r.sphere->SubdivisionsAxes, 32);
        EXPECT_EQ(r.sphere->SubdivisionsHeight, 24);
    }
    EXPECT_EQ(MainForm->Camera1->Parent(), MainForm->CameraX);
    EXPECT_EQ(MainForm->CameraX->Parent(), MainForm->CameraY);
    EXPECT_FLOAT_EQ(MainForm->Light1->Position.Z(), -10);
    EXPECT_EQ(MainForm->EarthMaterialSource.Texture.Width(), 2048);
    EXPECT_TRUE(MainForm->ClimateMaterial.Texture.IsEmpty());
}

TEST_F(MainWindow, ResizeChoosesPanelOrDrawerAndLaysTheLegendOut) {
    CreateForms();
    // No restore, whose download would move the status line beside the indicator.
    FirstActivate = false;
    ShowMainForm();
    struct Row {
        const char* name;
        int w, h;
        TMultiViewMode mode;
    };
    const Row rows[] = {
        {"design size", 640, 480, TMultiViewMode::Panel},
        {"exactly 1.25", 600, 480, TMultiViewMode::Drawer},
        {"just above", 601, 480, TMultiViewMode::Panel},
        {"portrait", 480, 640, TMultiViewMode::Drawer},
        {"back to wide", 1000, 480, TMultiViewMode::Panel},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MainForm->resize(r.w, r.h);
        Pump(20);
        ASSERT_EQ(MainForm->ClientWidth(), r.w);
        EXPECT_EQ(MainForm->MultiView1->Mode(), r.mode);
        const int expected = r.mode == TMultiViewMode::Panel ? r.w - 139 : r.w;
        EXPECT_EQ(MainForm->Viewport3D1->width(), expected);
        // The legend on view (temperature) spans the viewport.
        EXPECT_EQ(MainForm->RectangleTemps->width(), expected);
        EXPECT_EQ(TempsLabels.back()->X() + TempsLabels.back()->Width(), float(expected));
        // The status line keeps its left edge and 13 to the right edge.
        EXPECT_EQ(MainForm->StatusLabel->x(), 100);
        EXPECT_EQ(MainForm->StatusLabel->width(), r.w - 113);
    }
}

TEST_F(MainWindow, DrawerOpensOnTheButtonAndClosesAgain) {
    CreateForms();
    ShowMainForm(600, 480);
    ASSERT_EQ(MainForm->MultiView1->Mode(), TMultiViewMode::Drawer);
    EXPECT_FALSE(MainForm->MultiView1->IsShowed());
    MainForm->DrawerButton->click();
    EXPECT_TRUE(MainForm->MultiView1->IsShowed());
    MainForm->MultiView1->HideMaster();
    EXPECT_FALSE(MainForm->MultiView1->IsShowed());
}

// Closing the main window inside the running event loop: the settings are saved, the
// loop ends, and the window is still there for the program's own clean-up.
TEST_F(MainWindow, ClosingSavesAndQuitsWithoutDestroyingFirst) {
    CreateForms();
    ShowMainForm();
    LayerState.FirstActivation(3);
    const QPointer<TMainForm> window = MainForm;
    bool closed = false;
    QTimer::singleShot(0, MainForm, [&closed] { closed = MainForm->close(); });
    // Ends a loop that the close did not end, so the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the event loop did not end on closing";
    EXPECT_TRUE(closed);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(MainForm->isVisible());
    QFile ini(Home() + QStringLiteral("Orbiview.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << "nothing saved";
    EXPECT_EQ(ini.readAll(), QByteArray("\xEF\xBB\xBF[Orbiview]\nLastSphere=3\n\n"));
}

// Pixels that matter: a textured globe centred on black under the toolbar.
TEST_F(MainWindow, ScreenshotShowsTheGlobeUnderTheToolbar) {
    CreateForms();
    // The Earth alone, as a layer shows it; frames draw the scene once a layer is shown.
    MainForm->ClimateSphere->SetVisible(false);
    MainForm->NightSphere->SetVisible(false);
    FirstActivate = false;
    ShowMainForm(640, 480);
    const QImage shot = Grab();
    shot.save(ShotPath(QStringLiteral("orbiview-main-window.png")));
    ASSERT_EQ(shot.width(), 640);

    const QWidget* vp = MainForm->Viewport3D1;
    const QPoint origin = vp->mapTo(MainForm, QPoint(0, 0));
    const int cy = origin.y() + (vp->height()) / 2;
    // The globe: coloured, not black, around the centre of the viewport.
    EXPECT_GT(GlobePixelsColoured(shot), 60);
    // Black space beside the globe, inside the viewport.
    EXPECT_LT(qGray(shot.pixel(origin.x() + 5, origin.y() + 5)), 10);
    EXPECT_LT(qGray(shot.pixel(origin.x() + vp->width() - 5, cy)), 10);
    // The toolbar above it is not black.
    EXPECT_GT(qGray(shot.pixel(320, 20)), 20);
}

} // namespace

// Showing a layer and the layer menu's commands: which spheres are on view,
// the cache-or-download choice of the image-layer buttons, and the modal
// help and settings windows.
#include "tests/AppFixture.h"
#include "tests/LayerFiles.h"

#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "windows/HelpUnit.h"
#include "windows/SettingsUnit.h"

#include <QDir>
#include <QFileInfo>

namespace {

class LayerCommands : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        CreateForms();
    }
    // Portrait, so the layer menu is a drawer that opens and closes.
    void ShowWithOpenDrawer() {
        FirstActivate = false; // the test's clicks alone choose the layers
        ShowMainForm(480, 640);
        ASSERT_EQ(MainForm->MultiView1->Mode(), TMultiViewMode::Drawer);
        MainForm->DrawerButtonClick(MainForm->DrawerButton);
        ASSERT_TRUE(MainForm->MultiView1->IsShowed());
    }
};

TEST_F(LayerCommands, ShowSphereVisibilityTable) {
    struct Row {
        const char* name;
        int kind;
        bool map; // the climate sphere has had a map put on it
        bool earth, night, climate;
        int currentAfter;
    };
    const Row rows[] = {
        {"temperature", 0, true, false, false, true, 0},
        {"rain", 1, true, false, false, true, 1},
        {"pressure", 3, true, false, false, true, 3},
        {"anomaly", 4, true, false, false, true, 4},
        // No black disc before the first map: the Earth stands in, under the layer's title.
        {"temperature, no map yet", 0, false, true, false, false, 0},
        {"anomaly, no map yet", 4, false, true, false, false, 4},
        {"day/night", 5, true, true, true, false, 5},
        {"day/night, no map yet", 5, false, true, true, false, 5},
        {"above range", 7, true, false, false, false, 2},
        {"below range", -1, false, false, false, false, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LayerState.FirstActivation(2);
        FirstActivate = true;
        TBitmap& climate = MainForm->ClimateMaterial.Texture;
        if (r.map)
            climate.SetSize(8, 4);
        else
            climate.Assign(QImage());
        ASSERT_EQ(climate.IsEmpty(), !r.map);
        MainForm->StatusLabel->setText(QStringLiteral("old"));
        MainForm->EarthSphere->RotationAngle.SetY(123.5f);
        MainForm->ClimateSphere->RotationAngle.SetY(10);
        ShowSphere(r.kind);
        EXPECT_EQ(MainForm->EarthSphere->Visible(), r.earth);
        EXPECT_EQ(MainForm->NightSphere->Visible(), r.night);
        EXPECT_EQ(MainForm->ClimateSphere->Visible(), r.climate);
        EXPECT_EQ(GetCurrentSphere(), r.currentAfter);
        EXPECT_FALSE(FirstActivate);
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(SphereTitle() + "\r\n"));
        // Only the day/night layer lines the climate sphere up with the Earth.
        EXPECT_FLOAT_EQ(MainForm->ClimateSphere->RotationAngle.Y(),
                        r.kind == 5 ? MainForm->EarthSphere->RotationAngle.Y() : 10.0f);
    }
}

TEST_F(LayerCommands, ButtonsCarryTheirLayerAsTag) {
    EXPECT_EQ(GetCurrentSphere(), 0);
    const std::pair<TButton*, int> rows[] = {
        {MainForm->TempsButton, 0},    {MainForm->RainButton, 1},    {MainForm->WindButton, 2},
        {MainForm->PressureButton, 3}, {MainForm->AnomolyButton, 4}, {MainForm->DayNightButton, 5},
    };
    for (const auto& [button, tag] : rows) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->Tag, tag);
    }
}

TEST_F(LayerCommands, ImageButtonUsesFreshCacheOrHandsOverToDownload) {
    ShowWithOpenDrawer();
    const QDateTime now = WholeSecondNow();
    struct Row {
        const char* name;
        TButton* button;
        int ageMinutes;
        bool fromCache;
    };
    const Row rows[] = {
        {"rain 5 hours: cached", MainForm->RainButton, 300, true},
        {"wind 2 hours: cached", MainForm->WindButton, 120, true},
        {"temperature 5 hours: download", MainForm->TempsButton, 300, false},
        {"pressure, no file: download", MainForm->PressureButton, -1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int kind = r.button->Tag;
        if (r.ageMinutes >= 0) {
            ASSERT_TRUE(WriteLayerPng(SphereImagePath(kind), QColor(0, 40 * kind, 200)));
            ASSERT_TRUE(SetLastWriteTime(SphereImagePath(kind), now.addSecs(-60 * r.ageMinutes)));
        }
        MainForm->DayNightButtonClick(MainForm->DayNightButton);
        MainForm->DrawerButtonClick(MainForm->DrawerButton);
        HelpForm->ShowModal(HelpModalResultProc);
        ASSERT_TRUE(HelpForm->isVisible());
        const quint64 revision = MainForm->ClimateMaterial.Texture.Revision();

        MainForm->TempsButtonClick(r.button);

        EXPECT_EQ(LayerState.ChosenSphere(), kind);
        // The layer on view names the map on the globe: the download's map is not there yet.
        EXPECT_EQ(GetCurrentSphere(), r.fromCache ? kind : 5);
        EXPECT_FALSE(HelpForm->isVisible());
        EXPECT_FALSE(HelpForm->IsModal());
        EXPECT_FALSE(SettingsForm->isVisible());
        EXPECT_FALSE(MainForm->MultiView1->IsShowed());
        const QString title = SphereTitle() + QStringLiteral("\r\n");
        if (r.fromCache) {
            EXPECT_EQ(MainForm->ClimateMaterial.Texture.Width(), 1041);
            EXPECT_EQ(MainForm->ClimateMaterial.Texture.Image().pixelColor(500, 300),
                      QColor(0, 40 * kind, 200));
            EXPECT_TRUE(MainForm->ClimateSphere->Visible());
            EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(title));
        } else {
            // The globe keeps the day/night view until the download completes.
            EXPECT_EQ(MainForm->ClimateMaterial.Texture.Revision(), revision);
            EXPECT_FALSE(MainForm->ClimateSphere->Visible());
            EXPECT_TRUE(MainForm->EarthSphere->Visible());
            EXPECT_FALSE(MainForm->StatusLabel->text().startsWith(title));
            EXPECT_NE(MainForm->StatusLabel->text(), QStringLiteral("Cannot Open File"));
        }
    }
}

TEST_F(LayerCommands, DayNightShowsAtOnceAndLeavesWindowsAlone) {
    ShowWithOpenDrawer();
    SettingsForm->ShowModal(SettingsModalResultProc);
    MainForm->DayNightButtonClick(MainForm->DayNightButton);
    EXPECT_EQ(GetCurrentSphere(), 5);
    EXPECT_TRUE(MainForm->EarthSphere->Visible());
    EXPECT_TRUE(MainForm->NightSphere->Visible());
    EXPECT_FALSE(MainForm->ClimateSphere->Visible());
    EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QStringLiteral("Day / Night\r\n")));
    EXPECT_FALSE(MainForm->MultiView1->IsShowed());
    EXPECT_TRUE(SettingsForm->isVisible());
    SettingsForm->Close();
}

TEST_F(LayerCommands, HelpAndSettingsShowModallyAndCloseOnCompletion) {
    struct Row {
        const char* name;
        void (TMainForm::*click)(QObject*);
        TButton* button;
        TForm* form;
        void (*done)(TModalResult);
    };
    ShowWithOpenDrawer();
    const Row rows[] = {
        {"help", &TMainForm::HelpButtonClick, MainForm->HelpButton, HelpForm, HelpModalResultProc},
        {"settings", &TMainForm::SettingsButtonClick, MainForm->SettingsButton, SettingsForm,
         SettingsModalResultProc},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MainForm->DrawerButtonClick(MainForm->DrawerButton);
        (MainForm->*r.click)(r.button);
        EXPECT_FALSE(MainForm->MultiView1->IsShowed());
        EXPECT_TRUE(r.form->isVisible());
        EXPECT_TRUE(r.form->IsModal());
        EXPECT_TRUE(r.form->isModal());
        r.done(mrCancel);
        EXPECT_FALSE(r.form->isVisible());
        EXPECT_FALSE(r.form->IsModal());
    }
}

// A cached map on screen: the climate sphere carries the image, the toolbar
// names the layer. The picture is kept for a look by eye.
TEST_F(LayerCommands, ScreenshotOfACachedLayer) {
    QImage map(1041, 624, QImage::Format_RGBA8888);
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            map.setPixelColor(x, y, QColor(x * 255 / 1040, 60, y * 255 / 623));
    ASSERT_TRUE(map.save(SphereImagePath(2), "PNG"));
    FirstActivate = false; // no restore: the globe unturned, as the colour checks expect
    ShowMainForm(640, 480);
    MainForm->TempsButtonClick(MainForm->WindButton);
    const QImage shot = Grab();
    shot.save(ShotPath(QStringLiteral("orbiview-cached-layer.png")));

    const QWidget* vp = MainForm->Viewport3D1;
    const QPoint centre = vp->mapTo(MainForm, QPoint(vp->width() / 2, vp->height() / 2 - 30));
    const QColor middle = shot.pixelColor(centre);
    // The map's green channel is 60 everywhere; lit, it stays well below red + blue.
    EXPECT_GT(middle.red() + middle.blue(), 2 * middle.green()) << middle.name().toStdString();
    EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QStringLiteral("Global Wind\r\n")));
}

} // namespace

/*
 * Sets each test up with HOME in the fixture's temporary folder and the globals at their start-up
 * values, and undoes both in TearDown, destroying the windows first when CreateForms made them.
 * ShowMainForm, Grab and the pixel counts rely on Pump, which drains posted and deferred-delete
 * events so that each step sees the effects of the previous one.
 */
#include "tests/AppFixture.h"

#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/HttpClient.h"
#include "windows/HelpUnit.h"
#include "windows/SettingsUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>

// Run both before a test and after its teardown, so no test inherits another's layer, units,
// labels or clock.
void ResetGlobals() {
    LayerState = TLayerState();
    UnitSettings = TUnitSettings();
    AppDataPath.clear();
    FirstActivate = true;
    NightBitmap.reset();
    for (auto* list : {&TempsLabels, &RainLabels, &SnowLabels, &WindLabels, &PressureLabels,
                       &AnomolyLabels})
        list->clear();
    DefaultLegendFontSize = 0;
    LocalClock = nullptr;
}

void AppFixture::SetUp() {
    ASSERT_TRUE(FHome.isValid());
    FOldHome = qgetenv("HOME");
    qputenv("HOME", FHome.path().toUtf8());
    ResetGlobals();
}

void AppFixture::TearDown() {
    if (FFormsCreated) {
        Application.DestroyForms();
        MainForm = nullptr;
        HelpForm = nullptr;
        SettingsForm = nullptr;
        AppEventService.reset();
    }
    // Pump(0) makes exactly one pass, running what destroying the windows posted, including
    // deleteLater, before the globals they may touch are reset.
    Pump(0);
    ResetGlobals();
    qputenv("HOME", FOldHome);
}

void AppFixture::CreateForms() {
    Application.CreateForm(MainForm);
    Application.CreateForm(HelpForm);
    Application.CreateForm(SettingsForm);
    Application.CreatePendingForms();
    FFormsCreated = true;
    // Runs after creation, and does nothing when no HTTP client exists.
    KeepDownloadsOnLoopback();
}

void KeepDownloadsOnLoopback() {
    // A window restores the stored layer on its own, which may start a download: it must
    // reach no host outside this machine. Nothing listens on port 9 of loopback.
    if (HttpClient) {
        HttpClient->ImageHost = QStringLiteral("orbiview.test:9");
        HttpClient->ResolveTo = QStringLiteral("127.0.0.1");
    }
}

void AppFixture::ShowMainForm(int width, int height) {
    MainForm->resize(width, height);
    MainForm->show();
    const int before = MainForm->Viewport3D1->FramesDrawn();
    QElapsedTimer t;
    t.start();
    // Gives up after 5 seconds without failing, so a test that never paints still goes on to its
    // own checks.
    while (MainForm->Viewport3D1->FramesDrawn() == before && t.elapsed() < 5000)
        Pump(10);
    // What the first frame queued: the restore of a window that no activation has reached.
    Pump(0);
}

void AppFixture::Pump(int ms) {
    QElapsedTimer t;
    t.start();
    // A do-while, so even Pump(0) processes events once; deferred deletes are sent explicitly so
    // objects given to deleteLater are gone within the pump.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The sleep only happens when waiting, so Pump(0) returns after its single pass.
        if (ms > 0)
            QThread::msleep(1);
    } while (t.elapsed() < ms);
}

QImage AppFixture::Grab() {
    Pump(30);
    return MainForm->grab().toImage();
}

int AppFixture::GlobePixelsColoured(const QImage& shot) {
    const QWidget* vp = MainForm->Viewport3D1;
    return GlobePixelsColoured(shot,
                               vp->mapTo(MainForm, QPoint(vp->width() / 2, vp->height() / 2)));
}

int AppFixture::GlobePixelsColoured(const QImage& shot, const QPoint& centre) {
    // Samples offsets -40 to 40 in steps of 10 on both axes, 9 by 9 = 81 points; a point counts
    // when its grey exceeds 20. The centre must lie at least 40 pixels inside shot.
    int coloured = 0;
    for (int dx = -40; dx <= 40; dx += 10)
        for (int dy = -40; dy <= 40; dy += 10)
            if (qGray(shot.pixel(centre + QPoint(dx, dy))) > 20)
                ++coloured;
    return coloured;
}

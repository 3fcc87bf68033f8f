// What a Linux desktop expects of the program's windows: the secondary windows
// belong to the main window, keys work, a touch at the left edge opens the
// drawer, and every window carries the icon. There is no window manager under
// Xvfb, so these check what the program tells the X server, read back by a
// client of its own as xprop would.
#include "globe/GlobeOps.h"
#include "tests/AppFixture.h"
#include "tests/WindowTesting.h"
#include "tests/XProperties.h"

#include "windows/HelpUnit.h"
#include "windows/HelpUnitLinux.h"
#include "windows/SettingsUnit.h"

#include <QKeyEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The sizes of the images in a _NET_WM_ICON property: width, height, pixels, ...
std::vector<int> IconSizes(const std::vector<unsigned long>& icon) {
    std::vector<int> sizes;
    for (size_t i = 0; i + 1 < icon.size();) {
        const unsigned long w = icon[i], h = icon[i + 1];
        if (w == 0 || w != h || i + 2 + w * h > icon.size())
            return {};
        sizes.push_back(int(w));
        i += 2 + w * h;
    }
    return sizes;
}

class Desktop : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        CreateForms();
        SkipLayerRestore();
    }
    // Shows the main window at a place of the test's choosing.
    void PlaceMainForm(QPoint at, QSize size) {
        MainForm->move(at);
        ShowMainForm(size.width(), size.height());
        ASSERT_TRUE(WaitFor([] { return MainForm->windowHandle() && MainForm->isVisible(); }));
    }
    static void Key(QWidget* to, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(to, &release);
    }
};

TEST_F(Desktop, SecondaryWindowsAreDialogsOfTheMainWindowCentredOverIt) {
    // The plain-label help window is not made by the program, but would belong too.
    THelpLinux plain;
    plain.DoCreate();
    struct Row {
        const char* name;
        TForm* window;
        std::function<void()> show;
        bool minimizeButton;
    };
    const Row rows[] = {
        {"help", HelpForm, [] { MainForm->HelpButtonClick(MainForm->HelpButton); }, false},
        {"settings", SettingsForm, [] { MainForm->SettingsButtonClick(MainForm->SettingsButton); },
         false},
        {"plain-label help", &plain, [&plain] { plain.show(); }, true},
    };
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    struct Place {
        const char* name;
        QPoint at;
        QSize size;
    };
    const Place places[] = {
        {"main window off the centre", avail.topLeft() + QPoint(260, 140), QSize(900, 700)},
        // Centred, a window would hang over the top-left corner of the screen.
        {"main window at the corner, smaller than the dialogs", avail.topLeft(), QSize(300, 200)},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        PlaceMainForm(p.at, p.size);
        const QRect main = MainForm->frameGeometry();
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            r.show();
            ASSERT_TRUE(WaitFor([&] { return r.window->isVisible() && r.window->windowHandle(); }));
            const Qt::WindowFlags flags = r.window->windowFlags();
            EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
            EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
            EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
            EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), r.minimizeButton);
            EXPECT_EQ(r.window->windowHandle()->transientParent(), MainForm->windowHandle());
            const std::vector<unsigned long> owner =
                AwaitWindowProperty(r.window->winId(), "WM_TRANSIENT_FOR");
            ASSERT_EQ(owner.size(), 1u);
            EXPECT_EQ(owner[0], MainForm->winId());
            const std::vector<unsigned long> state =
                AwaitWindowProperty(r.window->winId(), "_NET_WM_STATE");
            EXPECT_NE(
                std::find(state.begin(), state.end(), AtomNamed("_NET_WM_STATE_SKIP_TASKBAR")),
                state.end());

            const QRect placed = r.window->frameGeometry();
            if (main.width() >= placed.width()) {
                EXPECT_LE(std::abs(placed.center().x() - main.center().x()), 1);
                EXPECT_LE(std::abs(placed.center().y() - main.center().y()), 1);
            } else {
                // Kept on the screen, at the edge the main window touches.
                EXPECT_EQ(placed.topLeft(), avail.topLeft());
            }
            r.window->Close();
            EXPECT_TRUE(WaitFor([&] { return !r.window->isVisible(); }));
        }
        MainForm->hide();
    }
}

// Escape leaves the help and settings windows as their Back controls do: the
// modal display ends through its completion, which closes the window.
TEST_F(Desktop, EscapeClosesTheSecondaryWindowsThroughTheirCompletion) {
    PlaceMainForm(QPoint(100, 100), QSize(640, 480));
    struct Row {
        const char* name;
        TForm* window;
        std::function<void()> show;
        QWidget* focus; // where the key goes in; nothing focused otherwise
    };
    const Row rows[] = {
        {"help, page focused", HelpForm, [] { MainForm->HelpButtonClick(MainForm->HelpButton); },
         HelpForm->HtPanel1},
        {"help, nothing focused", HelpForm, [] { MainForm->HelpButtonClick(MainForm->HelpButton); },
         nullptr},
        {"settings, a radio button focused", SettingsForm,
         [] { MainForm->SettingsButtonClick(MainForm->SettingsButton); }, SettingsForm->RadioMPH},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.show();
        ASSERT_TRUE(WaitFor([&] { return r.window->isVisible(); }));
        ASSERT_TRUE(r.window->IsModal());
        Key(r.focus ? r.focus : r.window, Qt::Key_Return);
        EXPECT_TRUE(r.window->isVisible()) << "only Escape closes";
        Key(r.focus ? r.focus : r.window, Qt::Key_Escape);
        EXPECT_FALSE(r.window->isVisible());
        EXPECT_FALSE(r.window->IsModal()) << "the completion has run";
    }
    // Escape in the plain-label help window presses its back button as well.
    THelpLinux plain;
    plain.DoCreate();
    plain.show();
    ASSERT_TRUE(WaitFor([&] { return plain.isVisible(); }));
    Key(&plain, Qt::Key_Escape);
    EXPECT_FALSE(plain.isVisible());
}

// Escape closes an open drawer, wherever the focus is in the main window.
TEST_F(Desktop, EscapeClosesAnOpenDrawer) {
    PlaceMainForm(QPoint(100, 100), QSize(600, 480));
    TMultiView* menu = MainForm->MultiView1;
    ASSERT_EQ(menu->Mode(), TMultiViewMode::Drawer);
    for (QWidget* focus :
         std::initializer_list<QWidget*>{MainForm->DrawerButton, MainForm->WindButton, MainForm}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        MainForm->DrawerButtonClick(MainForm->DrawerButton);
        ASSERT_TRUE(menu->IsShowed());
        Key(focus, Qt::Key_Escape);
        EXPECT_FALSE(menu->IsShowed());
    }
    // With the drawer closed, Escape does nothing to the menu.
    Key(MainForm, Qt::Key_Escape);
    EXPECT_FALSE(menu->IsShowed());
}

// Tab walks the drawer button and the menu buttons in menu order, and Space or
// Enter presses the focused one as a click does.
class KeyboardFocus : public Desktop {};

TEST_F(KeyboardFocus, TabReachesTheButtonsInMenuOrderAndKeysPressThem) {
    PlaceMainForm(QPoint(100, 100), QSize(640, 480)); // the menu as a side panel
    MainForm->activateWindow();
    ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == MainForm; }));
    const std::vector<QWidget*> order = {
        MainForm->DrawerButton,   MainForm->TempsButton,    MainForm->RainButton,
        MainForm->WindButton,     MainForm->PressureButton, MainForm->AnomolyButton,
        MainForm->DayNightButton, MainForm->HelpButton,     MainForm->SettingsButton,
    };
    MainForm->DrawerButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([] { return MainForm->DrawerButton->hasFocus(); }));
    for (size_t i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), order[i % order.size()]->objectName())
            << "after Tab " << i;
    }

    struct Row {
        const char* name;
        QWidget* button;
        Qt::Key key;
        std::function<bool()> pressed;
    };
    int clicks = 0;
    const Row rows[] = {
        {"Day/Night by Space", MainForm->DayNightButton, Qt::Key_Space,
         [] { return GetCurrentSphere() == 5; }},
        {"Settings by Enter", MainForm->SettingsButton, Qt::Key_Return,
         [] { return SettingsForm->isVisible(); }},
        {"Help by the keypad's Enter", MainForm->HelpButton, Qt::Key_Enter,
         [] { return HelpForm->isVisible(); }},
        {"the drawer button by Space", MainForm->DrawerButton, Qt::Key_Space,
         [&clicks] { return clicks == 1; }},
    };
    QObject::connect(MainForm->DrawerButton, &QPushButton::clicked, [&clicks] { ++clicks; });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.pressed());
        r.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return r.button->hasFocus(); }));
        QTest::keyClick(r.button, r.key,
                        r.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(WaitFor(r.pressed));
        HelpForm->Close();
        SettingsForm->Close();
        MainForm->activateWindow();
        WaitFor([] { return QApplication::activeWindow() == MainForm; });
    }
}

// The focused button shows a frame that the dark style does not otherwise draw.
TEST_F(KeyboardFocus, FocusedButtonIsFramedVisibly) {
    PlaceMainForm(QPoint(100, 100), QSize(640, 480));
    MainForm->activateWindow();
    ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == MainForm; }));
    struct Row {
        QPushButton* button;
        QPushButton* before; // Tab from here moves the focus to the button
    };
    for (const Row& r : {Row{MainForm->DrawerButton, MainForm->SettingsButton},
                         Row{MainForm->WindButton, MainForm->RainButton}}) {
        QPushButton* b = r.button;
        SCOPED_TRACE(b->objectName().toStdString());
        r.before->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(WaitFor([&] { return r.before->hasFocus(); }));
        const QImage plain = b->grab().toImage();
        // The style frames only what the keyboard focused.
        QTest::keyClick(r.before, Qt::Key_Tab);
        ASSERT_TRUE(WaitFor([&] { return b->hasFocus(); }));
        const QImage framed = b->grab().toImage();
        ASSERT_EQ(plain.size(), framed.size());
        // At least a one-pixel frame all round turned clearly lighter.
        int lighter = 0;
        for (int x = 0; x < framed.width(); ++x)
            for (int y = 0; y < framed.height(); ++y)
                if (qGray(framed.pixel(x, y)) > qGray(plain.pixel(x, y)) + 60)
                    ++lighter;
        EXPECT_GE(lighter, 2 * (framed.width() + framed.height()) - 16);
    }
}

// A finger that starts in the 40-wide area at the left edge and moves right
// opens the drawer and leaves the globe as it was; elsewhere it turns the globe.
TEST_F(Desktop, EdgeSwipeByTouchOpensTheDrawer) {
    PlaceMainForm(QPoint(100, 100), QSize(600, 480));
    TMultiView* menu = MainForm->MultiView1;
    ASSERT_EQ(menu->Mode(), TMultiViewMode::Drawer);
    QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QWindow* window = MainForm->windowHandle();
    struct Row {
        const char* name;
        int fromX, toX; // in the viewport
        bool opens;
        bool turns;
    };
    const Row rows[] = {
        {"from x 10 to 60", 10, 60, true, false},
        {"from x 39, just inside", 39, 80, true, false},
        {"from x 10, too short a move", 10, 25, false, false},
        {"from x 45, outside the area", 45, 120, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        menu->HideMaster();
        ASSERT_TRUE(WaitFor([&] { return !menu->IsShowed() && !menu->isVisible(); }));
        MainForm->CameraY->RotationAngle.SetY(0);
        const int y = MainForm->Viewport3D1->height() / 2;
        auto at = [&](int x) { return MainForm->Viewport3D1->mapTo(MainForm, QPoint(x, y)); };
        QTest::touchEvent(window, screen).press(0, at(r.fromX), window);
        for (int step = 1; step <= 4; ++step)
            QTest::touchEvent(window, screen)
                .move(0, at(r.fromX + (r.toX - r.fromX) * step / 4), window);
        QTest::touchEvent(window, screen).release(0, at(r.toX), window);
        EXPECT_EQ(menu->IsShowed(), r.opens);
        EXPECT_EQ(MainForm->CameraY->RotationAngle.Y() != 0, r.turns)
            << MainForm->CameraY->RotationAngle.Y();
    }
}

// Every window carries the icon, in the sizes built into the program.
TEST_F(Desktop, EveryWindowCarriesTheIcon) {
    EXPECT_EQ(QGuiApplication::desktopFileName(), QLatin1String("org.orbiview.Orbiview"));
    PlaceMainForm(QPoint(100, 100), QSize(640, 480));
    THelpLinux plain;
    plain.DoCreate();
    const std::vector<int> sizes(std::begin(AppIconSizes), std::end(AppIconSizes));
    for (TForm* w : std::initializer_list<TForm*>{MainForm, HelpForm, SettingsForm, &plain}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }));
        const std::vector<unsigned long> icon = AwaitWindowProperty(w->winId(), "_NET_WM_ICON");
        EXPECT_EQ(IconSizes(icon), sizes);
        // The 32-pixel image is the globe: opaque in the middle, clear at the corners.
        const QImage image = w->windowIcon().pixmap(32, 32).toImage();
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        if (w != MainForm)
            w->hide();
    }
}

} // namespace

// The settings window: unit choices into UnitSettings, its Back controls, and
// the main window taking over again when a modal window closes.
#include "globe/GlobeOps.h"
#include "tests/AppFixture.h"
#include "tests/WindowTesting.h"

#include "windows/HelpUnit.h"
#include "windows/SettingsUnit.h"
#include "windows/WindowParts.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>

namespace {

class SettingsWindow : public AppFixture {
protected:
    void Start() {
        CreateForms();
        SkipLayerRestore();
    }
    // Open calls the main window's click handler with its own button as sender, as a click would.
    // Its ASSERT ends only this helper on failure, not the calling test.
    void Open() {
        MainForm->SettingsButtonClick(MainForm->SettingsButton);
        Pump(20);
        ASSERT_TRUE(SettingsForm->isVisible());
    }
    void CloseByBack() {
        SettingsForm->Button1->click();
        Pump(20);
        ASSERT_FALSE(SettingsForm->isVisible());
    }
};

// The fields follow the order ExpectUnits compares them in, so a row can give an expected state as
// a plain aggregate such as {true, false, false, true}.
struct Units {
    bool Farenheit, MPH, IPH, UnitsChanged;
};

// Each field is checked with EXPECT, so a mismatch in one still reports the other three and the
// test goes on.
void ExpectUnits(const Units& u) {
    EXPECT_EQ(UnitSettings.Farenheit, u.Farenheit);
    EXPECT_EQ(UnitSettings.MPH, u.MPH);
    EXPECT_EQ(UnitSettings.IPH, u.IPH);
    EXPECT_EQ(UnitSettings.UnitsChanged, u.UnitsChanged);
}

// The client area of 394 by 455 splits into the 48-high toolbar and the scroll box below it: 48 +
// 407 = 455. Rectangle1 starts at x 48, just right of the 48-wide Button1.
TEST_F(SettingsWindow, DesignMatchesTheLayout) {
    Start();
    TSettingsForm* f = SettingsForm;
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(f->ClientWidth(), 394);
    EXPECT_EQ(f->ClientHeight(), 455);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f->ToolBar1->geometry(), QRect(0, 0, 394, 48));
    EXPECT_EQ(f->Button1->geometry(), QRect(0, 0, 48, 48));
    EXPECT_EQ(f->Rectangle1->geometry(), QRect(48, 0, 55, 48));
    EXPECT_EQ(f->Rectangle1->FillColor().rgba(), 0xFF172230u);
    EXPECT_EQ(f->Label1->text(), QStringLiteral("Back"));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Settings"));
    EXPECT_FLOAT_EQ(f->Label2->FontSize(), 20);
    EXPECT_FLOAT_EQ(f->Label3->FontSize(), 16);
    EXPECT_EQ(f->Label3->text(), QStringLiteral("Display:"));
    EXPECT_EQ(f->VertScrollBox1->geometry(), QRect(0, 48, 394, 407));
    // Layout1's height of 550 is more than the scroll box's 407, which is why the content has to
    // scroll.
    EXPECT_EQ(f->Layout1->size(), QSize(273, 550));

    struct Row {
        QGroupBox* box;
        const char* title;
        QRadioButton *first, *second;
        const char *firstText, *secondText;
    };
    const Row rows[] = {
        {f->GroupBox1, "Temperature", f->RadioCelsius, f->RadioFareheit, "Celsius", "Fahrenheit"},
        {f->GroupBox2, "Wind Speed", f->RadioKnots, f->RadioMPH, "Knots", "Miles Per Hour"},
        {f->GroupBox3, "Rain/Snow", f->RadioMM, f->RadioIPH, "Milimeters Per Hour",
         "Inches Per Hour"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_EQ(r.box->title(), QLatin1String(r.title));
        EXPECT_EQ(r.first->text(), QLatin1String(r.firstText));
        EXPECT_EQ(r.second->text(), QLatin1String(r.secondText));
        // Only the first button of each row is checked against its group box as parent.
        EXPECT_EQ(r.first->parentWidget(), r.box);
        // The design state, whatever the switches hold before the first showing.
        EXPECT_TRUE(r.first->isChecked());
        EXPECT_FALSE(r.second->isChecked());
    }
}

// The window is shown and pumped first, so layout gives the viewport its size before the scroll
// range is read. A scroll bar's maximum is the content height less the viewport height, so any
// viewport under 550 gives a positive maximum.
TEST_F(SettingsWindow, ContentScrolls) {
    Start();
    SettingsForm->show();
    Pump(20);
    QScrollBar* bar = SettingsForm->VertScrollBox1->verticalScrollBar();
    EXPECT_EQ(SettingsForm->Layout4->height(), 550);
    EXPECT_EQ(bar->maximum(), 550 - SettingsForm->VertScrollBox1->viewport()->height());
    EXPECT_GT(bar->maximum(), 0);
}

// The ini is written before Start, so Farenheit=1 is there when the forms are created. The asserts
// after Start show that loading sets Farenheit without setting UnitsChanged.
TEST_F(SettingsWindow, StoredFahrenheitShowsCheckedAtFirstShowing) {
    QFile ini(Home() + QStringLiteral("Orbiview.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Orbiview]\nFarenheit=1\n");
    ini.close();
    Start();
    ASSERT_TRUE(UnitSettings.Farenheit);
    ASSERT_FALSE(UnitSettings.UnitsChanged);
    Open();
    EXPECT_TRUE(SettingsForm->RadioFareheit->isChecked());
    EXPECT_FALSE(SettingsForm->RadioCelsius->isChecked());
    EXPECT_TRUE(SettingsForm->RadioKnots->isChecked());
    EXPECT_TRUE(SettingsForm->RadioMM->isChecked());
    // UnitsChanged is expected true here, although nothing was clicked. The first showing moves
    // RadioFareheit away from its design state.
    ExpectUnits({true, false, false, true});
}

// In contrast with the stored Fahrenheit case, switches that already match the design state leave
// UnitsChanged false.
TEST_F(SettingsWindow, ShowingAndClosingWithoutAClickChangesNothing) {
    Start();
    Open();
    CloseByBack();
    ExpectUnits({false, false, false, false});
}

// Each click acts at once; rows run in order on one window.
TEST_F(SettingsWindow, ClicksSetTheirSwitchAtOnce) {
    Start();
    Open();
    struct Row {
        const char* name;
        QRadioButton* button;
        Units after;
    };
    TSettingsForm* f = SettingsForm;
    // The rows build on each other. Each expected Units is the previous row's state plus one
    // click. For example, "Miles Per Hour alone" keeps Farenheit false from "Celsius again" and
    // sets only MPH. Clicking a button that is already checked changes none of the four fields,
    // and the first row shows that UnitsChanged stays false.
    const Row rows[] = {
        {"checked Knots changes nothing", f->RadioKnots, {false, false, false, false}},
        {"Fahrenheit", f->RadioFareheit, {true, false, false, true}},
        {"Celsius again", f->RadioCelsius, {false, false, false, true}},
        {"Miles Per Hour alone", f->RadioMPH, {false, true, false, true}},
        {"Inches Per Hour", f->RadioIPH, {false, true, true, true}},
        {"checked Inches Per Hour again", f->RadioIPH, {false, true, true, true}},
        {"Milimeters Per Hour", f->RadioMM, {false, true, false, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PointerClick(r.button);
        EXPECT_TRUE(r.button->isChecked());
        ExpectUnits(r.after);
    }
}

// UnitsChanged is cleared between the two showings. The second showing finds RadioMPH already
// matching MPH, so UnitsChanged is expected to stay false.
TEST_F(SettingsWindow, ReopeningShowsTheLastChoiceWithoutAChange) {
    Start();
    Open();
    PointerClick(SettingsForm->RadioMPH);
    CloseByBack();
    // As a save leaves it.
    UnitSettings.UnitsChanged = false;
    Open();
    EXPECT_TRUE(SettingsForm->RadioMPH->isChecked());
    EXPECT_FALSE(SettingsForm->RadioKnots->isChecked());
    ExpectUnits({false, true, false, false});
}

// The first PointerClick closes the window, so Open runs again before the second Back control is
// tried.
TEST_F(SettingsWindow, BackAreaHoversAndBothBackControlsClose) {
    Start();
    Open();
    PointerEnter(SettingsForm->Rectangle1);
    EXPECT_EQ(SettingsForm->Rectangle1->FillColor().rgba(), 0xFF2B5697u);
    PointerLeave(SettingsForm->Rectangle1);
    EXPECT_EQ(SettingsForm->Rectangle1->FillColor().rgba(), 0xFF172230u);

    PointerClick(SettingsForm->Rectangle1);
    EXPECT_FALSE(SettingsForm->isVisible());
    // IsModal is checked as well as visibility, so the modal state must end and not just the
    // window be hidden.
    EXPECT_FALSE(SettingsForm->IsModal());
    Open();
    PointerClick(SettingsForm->Button1);
    EXPECT_FALSE(SettingsForm->isVisible());
    EXPECT_FALSE(SettingsForm->IsModal());
}

// MPH is set before the first show. The grab's size must equal the client size of 394 by 455.
// Pixel (50, 3) lies inside Rectangle1, which spans x 48 to 102 and y 0 to 47.
TEST_F(SettingsWindow, Screenshot) {
    Start();
    UnitSettings.MPH = true;
    SettingsForm->show();
    Pump(50);
    const QImage shot = SettingsForm->grab().toImage();
    shot.save(ShotPath(QStringLiteral("orbiview-settings-window.png")));
    ASSERT_EQ(shot.size(), QSize(394, 455));
    // The Back area in its design colour, beside its label.
    EXPECT_EQ(shot.pixel(50, 3), 0xFF172230u);
    // The radio buttons' texts are drawn light on the dark window.
    const QRect text = SettingsForm->RadioMPH->geometry().translated(
        SettingsForm->RadioMPH->parentWidget()->mapTo(SettingsForm, QPoint(0, 0)));
    // This counts pixels inside RadioMPH's rectangle, mapped from its group box into form
    // coordinates, whose qGray value on the 0 to 255 scale is above 160. More than 20 such pixels
    // pass.
    int light = 0;
    for (int x = text.left(); x <= text.right(); ++x)
        for (int y = text.top(); y <= text.bottom(); ++y)
            if (qGray(shot.pixel(x, y)) > 160)
                ++light;
    EXPECT_GT(light, 20);
}

// Closing a modal window hands activation back to the main window, whose
// activation shows the current layer again: a unit chosen in the settings
// window is in the legend as soon as the window closes.
// Needs the display's keyboard focus, so it runs alone (the "Focus" suites).
class ModalFocus : public AppFixture {};

TEST_F(ModalFocus, ClosingAModalWindowActivatesTheMainWindow) {
    CreateForms();
    SkipLayerRestore();
    ShowMainForm();
    MainForm->activateWindow();
    // Activation comes from the window system after a delay, so the test waits for it rather than
    // checking at once.
    ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == MainForm; }));
    ASSERT_EQ(GetCurrentSphere(), 0);
    ASSERT_FALSE(TempsLabels.empty());
    // The scale's top: 50 degrees Celsius.
    EXPECT_EQ(TempsLabels.back()->text(), QStringLiteral("50"));
    int activations = 0;
    // The original handler is copied out before OnActivate is replaced. The new lambda then calls
    // that copy, not itself, so the main window's own activation work still runs and each call is
    // counted.
    const auto activate = MainForm->OnActivate;
    MainForm->OnActivate = [&] {
        ++activations;
        activate();
    };
    struct Row {
        const char* name;
        std::function<void()> show;
        TForm* window;
        QRadioButton* choice; // clicked while the window is open, if any
        QPushButton* back;    // clicked to leave; Escape is pressed instead where there is none
        const char* top;      // the temperature scale's top label afterwards
    };
    // The rows run in order on the same windows, so each top label follows from the choices before
    // it. Fahrenheit turns 50 into 122 (50 × 9 / 5 + 32), help keeps 122, Celsius brings back 50,
    // and the Escape rows keep a Fahrenheit choice without the Back button.
    const Row rows[] = {
        {"settings", [] { MainForm->SettingsButtonClick(MainForm->SettingsButton); }, SettingsForm,
         SettingsForm->RadioFareheit, SettingsForm->Button1, "122"},
        {"help", [] { MainForm->HelpButtonClick(MainForm->HelpButton); }, HelpForm, nullptr,
         HelpForm->Button1, "122"},
        {"settings again", [] { MainForm->SettingsButtonClick(MainForm->SettingsButton); },
         SettingsForm, SettingsForm->RadioCelsius, SettingsForm->Button1, "50"},
        {"settings left by Escape", [] { MainForm->SettingsButtonClick(MainForm->SettingsButton); },
         SettingsForm, SettingsForm->RadioFareheit, nullptr, "122"},
        {"help left by Escape", [] { MainForm->HelpButtonClick(MainForm->HelpButton); }, HelpForm,
         nullptr, nullptr, "122"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.show();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == r.window; }));
        // The count is taken once the modal window is active, so each closing must cause exactly
        // one main-window activation.
        const int before = activations;
        if (r.choice)
            r.choice->click();
        if (r.back)
            r.back->click();
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : r.window,
                            Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([] { return QApplication::activeWindow() == MainForm; }));
        EXPECT_TRUE(WaitFor([&] { return activations == before + 1; }));
        EXPECT_FALSE(r.window->isVisible());
        // The label is read after the counted activation, which showed the current layer again
        // with the chosen unit.
        EXPECT_EQ(TempsLabels.back()->text(), QLatin1String(r.top));
    }
}

} // namespace

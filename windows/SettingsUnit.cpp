/*
 * Builds the settings window and keeps its three radio pairs in step with UnitSettings in both
 * directions. The constructor makes the shared back toolbar, a scroll box over a fixed-height
 * content layout and three group boxes of one pair each, sets the design defaults, and only then
 * wires the handlers. On each show FormShow checks the buttons matching UnitSettings; each toggle
 * of a pair's first button writes its flag back and sets UnitsChanged. The back button and back
 * area both close the window.
 */
#include "windows/SettingsUnit.h"

#include "globe/GlobeTypes.h"
#include "windows/WindowParts.h"

TSettingsForm* SettingsForm = nullptr;

namespace {
// The window is 455 high and the toolbar takes 48, so at most 407 of these 550 show at once and
// the rest scrolls.
constexpr int ContentHeight = 550;
constexpr int ContentWidth = 273;

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QString& title,
                        const QRect& geometry) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    return box;
}

// A radio button at its design place; a width of 0 sizes it to its text.
QRadioButton* MakeRadio(QGroupBox* box, const char* name, const QString& text, QPoint at,
                        int width = 0) {
    auto* radio = new QRadioButton(text, box);
    radio->setObjectName(QLatin1String(name));
    // Each side is the larger of the asked size and the hint, with 19 as the least height:
    // Fahrenheit asks 149, and a text whose hint is wider still gets its full width.
    const QSize hint = radio->sizeHint();
    radio->setGeometry(
        QRect(at, QSize(std::max(width, hint.width()), std::max(19, hint.height()))));
    return radio;
}

// A Qt button group is exclusive by default, so checking one button of a pair unchecks the other
// and fires toggled on both.
QButtonGroup* Pair(QObject* owner, const char* name, QRadioButton* first, QRadioButton* second) {
    auto* group = new QButtonGroup(owner);
    group->setObjectName(QLatin1String(name));
    group->addButton(first);
    group->addButton(second);
    return group;
}
} // namespace

TSettingsForm::TSettingsForm() {
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    SetBorderIcons(this, false);
    resize(394, 455);

    MakeBackToolBar(
        this, 48, QStringLiteral("Settings"),
        {ToolBar1, Layout2, Button1, Rectangle1, Label1, Layout3, Label2},
        {"ToolBar1", "Layout2", "Button1", "Rectangle1", "Label1", "Layout3", "Label2"});

    // The content is taller than the visible part, so the box scrolls.
    Layout4 = new TLayout(nullptr, QStringLiteral("Layout4"));
    Layout4->setFixedHeight(ContentHeight);
    VertScrollBox1 = MakeVertScrollBox(this, Layout4);
    Layout1 = new TLayout(Layout4, QStringLiteral("Layout1"));
    Layout1->resize(ContentWidth, ContentHeight);
    SetAlign(Layout1, TAlign::Center);

    Label3 = new TLabel(Layout1, QStringLiteral("Label3"));
    Label3->SetAutoSize(true);
    Label3->SetFontSize(16);
    Label3->SetText(QStringLiteral("Display:"));
    Label3->move(34, 6);

    GroupBox1 =
        MakeGroupBox(Layout1, "GroupBox1", QStringLiteral("Temperature"), QRect(26, 46, 213, 93));
    RadioCelsius = MakeRadio(GroupBox1, "RadioCelsius", QStringLiteral("Celsius"), {26, 28});
    RadioFareheit =
        MakeRadio(GroupBox1, "RadioFareheit", QStringLiteral("Fahrenheit"), {26, 62}, 149);
    GroupBox2 =
        MakeGroupBox(Layout1, "GroupBox2", QStringLiteral("Wind Speed"), QRect(26, 152, 213, 101));
    RadioKnots = MakeRadio(GroupBox2, "RadioKnots", QStringLiteral("Knots"), {26, 32});
    RadioMPH = MakeRadio(GroupBox2, "RadioMPH", QStringLiteral("Miles Per Hour"), {26, 66}, 165);
    GroupBox3 =
        MakeGroupBox(Layout1, "GroupBox3", QStringLiteral("Rain/Snow"), QRect(26, 263, 213, 96));
    RadioMM = MakeRadio(GroupBox3, "RadioMM", QStringLiteral("Milimeters Per Hour"), {26, 30}, 187);
    RadioIPH = MakeRadio(GroupBox3, "RadioIPH", QStringLiteral("Inches Per Hour"), {26, 64}, 159);

    TempsGroup = Pair(this, "temps", RadioCelsius, RadioFareheit);
    SpeedGroup = Pair(this, "speed", RadioKnots, RadioMPH);
    RainGroup = Pair(this, "Rain", RadioMM, RadioIPH);
    RadioCelsius->setChecked(true);
    RadioKnots->setChecked(true);
    RadioMM->setChecked(true);

    // Handlers are wired after the design state is set, as a loaded design
    // fires no change events. toggled runs on every change of the state,
    // whether a click, the partner's click or FormShow caused it.
    connect(RadioCelsius, &QRadioButton::toggled, this, [this] { RadioCelsiusChange(this); });
    // Only the first button of each pair is connected: in an exclusive pair it toggles on every
    // change, so one handler sees both directions.
    connect(RadioKnots, &QRadioButton::toggled, this, [this] { RadioKnotsChange(this); });
    connect(RadioMM, &QRadioButton::toggled, this, [this] { RadioMMChange(this); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button2Click(Button1); });
    Rectangle1->OnClick = [this] { Button2Click(Rectangle1); };
    Rectangle1->OnMouseEnter = [this] { Rectangle1MouseEnter(Rectangle1); };
    Rectangle1->OnMouseLeave = [this] { Rectangle1MouseLeave(Rectangle1); };
    // Runs on each show, so reopening the window picks up the current UnitSettings.
    OnShow = [this] { FormShow(this); };
}

// setChecked(true) on a button already checked toggles nothing, so a show matching the buttons
// leaves UnitsChanged alone; one that differs fires the handlers below and sets it.
void TSettingsForm::FormShow(QObject*) {
    (UnitSettings.Farenheit ? RadioFareheit : RadioCelsius)->setChecked(true);
    (UnitSettings.MPH ? RadioMPH : RadioKnots)->setChecked(true);
    (UnitSettings.IPH ? RadioIPH : RadioMM)->setChecked(true);
}

void TSettingsForm::RadioCelsiusChange(QObject*) {
    // Reads the state after the toggle, not its direction: Celsius unchecked means Fahrenheit is
    // checked, so Farenheit becomes true.
    UnitSettings.Farenheit = !RadioCelsius->isChecked();
    UnitSettings.UnitsChanged = true;
}

void TSettingsForm::RadioKnotsChange(QObject*) {
    UnitSettings.MPH = !RadioKnots->isChecked();
    UnitSettings.UnitsChanged = true;
}

void TSettingsForm::RadioMMChange(QObject*) {
    UnitSettings.IPH = !RadioMM->isChecked();
    UnitSettings.UnitsChanged = true;
}

void TSettingsForm::Button2Click(QObject*) {
    Close();
}

void TSettingsForm::Rectangle1MouseEnter(QObject*) {
    Rectangle1->SetFillColor(BackAreaHoverColor());
}

// Restores the fill MakeBackToolBar gave the area.
void TSettingsForm::Rectangle1MouseLeave(QObject*) {
    Rectangle1->SetFillColor(BackAreaColor());
}

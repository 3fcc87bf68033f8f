#include "windows/SettingsUnit.h"

#include <QButtonGroup>

TSettingsForm* SettingsForm = nullptr;

TSettingsForm::TSettingsForm() {
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    resize(394, 455);
    auto pair = [this](QRadioButton*& first, QRadioButton*& second, const char* a, const char* b) {
        first = new QRadioButton(QString::fromLatin1(a), this);
        second = new QRadioButton(QString::fromLatin1(b), this);
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
        first->setChecked(true);
    };
    pair(RadioCelsius, RadioFareheit, "Celsius", "Fahrenheit");
    pair(RadioKnots, RadioMPH, "Knots", "Miles Per Hour");
    pair(RadioMM, RadioIPH, "Milimeters Per Hour", "Inches Per Hour");
}

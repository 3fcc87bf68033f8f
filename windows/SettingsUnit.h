#pragma once
#include "platform/Forms.h"

#include <QRadioButton>

// The settings window: the display units.
class TSettingsForm : public TForm {
    Q_OBJECT
public:
    TSettingsForm();
    QRadioButton *RadioCelsius, *RadioFareheit;
    QRadioButton *RadioKnots, *RadioMPH;
    QRadioButton *RadioMM, *RadioIPH;
};

extern TSettingsForm* SettingsForm;

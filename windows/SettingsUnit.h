#pragma once
// The settings window: the units in which the legends show their values. Every
// change of a choice goes straight into UnitSettings; there is no confirm step.
#include "platform/Forms.h"
#include "platform/Layouts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>

class TSettingsForm : public TForm {
    Q_OBJECT
public:
    TSettingsForm();

    TRectangle* ToolBar1;
    TLayout* Layout2;
    TButton* Button1;
    TRectangle* Rectangle1;
    TLabel* Label1;
    TLayout* Layout3;
    TLabel* Label2;
    QScrollArea* VertScrollBox1;
    TLayout* Layout4;
    TLayout* Layout1;
    TLabel* Label3;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    QRadioButton *RadioCelsius, *RadioFareheit;
    QRadioButton *RadioKnots, *RadioMPH;
    QRadioButton *RadioMM, *RadioIPH;
    // One group per pair, so the three choices are independent.
    QButtonGroup *TempsGroup, *SpeedGroup, *RainGroup;

    void FormShow(QObject* Sender);
    void RadioCelsiusChange(QObject* Sender);
    void RadioKnotsChange(QObject* Sender);
    void RadioMMChange(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Rectangle1MouseEnter(QObject* Sender);
    void Rectangle1MouseLeave(QObject* Sender);
};

extern TSettingsForm* SettingsForm;

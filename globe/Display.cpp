#include "app/MainUnit.h"
#include "globe/GlobeOps.h"

void ShowSphere(int Kind) {
    MainForm->NightSphere->SetVisible(false);
    MainForm->EarthSphere->SetVisible(false);
    MainForm->ClimateSphere->SetVisible(false);
    if (Kind >= 0 && Kind <= 4) {
        MainForm->ClimateSphere->SetVisible(true);
        CurrentSphere = Kind;
    } else if (Kind == 5) {
        UpdateDayNight();
        MainForm->NightSphere->SetVisible(true);
        MainForm->EarthSphere->SetVisible(true);
        MainForm->ClimateSphere->RotationAngle.SetY(MainForm->EarthSphere->RotationAngle.Y());
        CurrentSphere = 5;
    }
    LayoutLegend(Kind);
    ShowStatusNow();
    FirstActivate = false;
}

void AssignSphereTags() {
    MainForm->TempsButton->Tag = 0;
    MainForm->RainButton->Tag = 1;
    MainForm->WindButton->Tag = 2;
    MainForm->PressureButton->Tag = 3;
    MainForm->AnomolyButton->Tag = 4;
    MainForm->DayNightButton->Tag = 5;
}

int GetCurrentSphere() { return CurrentSphere; }

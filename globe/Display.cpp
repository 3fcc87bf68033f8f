#include "app/MainUnit.h"
#include "globe/GlobeOps.h"

void ShowGlobe(int Kind) {
    MainForm->NightSphere->SetVisible(false);
    MainForm->EarthSphere->SetVisible(false);
    MainForm->ClimateSphere->SetVisible(false);
    if (IsImageKind(Kind)) {
        // Until a first map arrives the climate sphere would be a black disc: the Earth,
        // turned to the sun by the first activation, stands in for it.
        if (MainForm->ClimateMaterial.Texture.IsEmpty())
            MainForm->EarthSphere->SetVisible(true);
        else
            MainForm->ClimateSphere->SetVisible(true);
    } else if (Kind == 5) {
        UpdateDayNight();
        MainForm->NightSphere->SetVisible(true);
        MainForm->EarthSphere->SetVisible(true);
        MainForm->ClimateSphere->RotationAngle.SetY(MainForm->EarthSphere->RotationAngle.Y());
    }
}

void ShowSphere(int Kind) {
    ShowGlobe(Kind);
    LayerState.Shown(Kind);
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

int GetCurrentSphere() { return LayerState.CurrentSphere(); }

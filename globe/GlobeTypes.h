#pragma once
// State shared by the main window and the layer engine. Touched on the main
// thread only. The layers chosen, on view and being downloaded have an owner of
// their own (globe/LayerState.h).
#include <QString>
#include <memory>
#include <vector>

class TBitmap;
class TLabel;

// The layer index: 0 temperature, 1 rain/snow, 2 wind, 3 pressure,
// 4 temperature anomaly, 5 day/night.
using TSphereKind = int;

// Layers 0-4 have a map from the image service; 5 is computed. Other values name no layer:
// a hand-edited settings file can hold one.
inline bool IsImageKind(TSphereKind Kind) {
    return Kind >= 0 && Kind <= 4;
}
inline bool IsSphereKind(TSphereKind Kind) {
    return Kind >= 0 && Kind <= 5;
}

struct TUnitSettings {
    bool Farenheit = false;
    bool MPH = false;
    bool IPH = false;
    bool UnitsChanged = false;
};

extern TUnitSettings UnitSettings;
extern QString AppDataPath;
extern bool FirstActivate;
// An untouched copy of the night-lights texture; the day/night view redraws from it.
extern std::unique_ptr<TBitmap> NightBitmap;

extern std::vector<TLabel*> TempsLabels;
extern std::vector<TLabel*> RainLabels;
extern std::vector<TLabel*> SnowLabels;
extern std::vector<TLabel*> WindLabels;
extern std::vector<TLabel*> PressureLabels;
extern std::vector<TLabel*> AnomolyLabels;
extern float DefaultLegendFontSize;

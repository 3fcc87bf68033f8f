/*
 * Defines the globals GlobeTypes.h declares, with their starting values.
 */
#include "globe/GlobeTypes.h"

#include "platform/Bitmap.h"

TUnitSettings UnitSettings;
QString AppDataPath;
bool FirstActivate = true;
std::unique_ptr<TBitmap> NightBitmap;

std::vector<TLabel*> TempsLabels;
std::vector<TLabel*> RainLabels;
std::vector<TLabel*> SnowLabels;
std::vector<TLabel*> WindLabels;
std::vector<TLabel*> PressureLabels;
std::vector<TLabel*> AnomolyLabels;
// Zero until CreateLegendLabels reads the first temperature label's size.
float DefaultLegendFontSize = 0;

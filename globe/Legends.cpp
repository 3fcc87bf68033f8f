#include "globe/GlobeOps.h"

// Placeholders until the legends land.
void CreateLegendLabels() {}
int KnotsToMph(int Knots) { return int(Knots * 1.1507); }
void LayoutLegend(int) {}

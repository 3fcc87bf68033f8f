#include "globe/GlobeOps.h"

// Placeholders until the settings file lands: nothing is stored.
int LoadLastSphere() { return 0; }
void SaveLastSphere(int) {}
void LoadUnitSettings() {}
void SaveUnitSettings() {}

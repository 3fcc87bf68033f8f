#include "globe/GlobeOps.h"

// Placeholders until the image cache lands.
QString SphereImagePath(int) { return QString(); }
bool IsImageFresh(int) { return false; }
void LoadCachedSphere(int) {}

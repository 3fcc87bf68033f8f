#include "globe/GlobeOps.h"

// Placeholders until the download road lands.
void CreateHttpClient() {}
void FreeHttpClient() {}
QString SphereUrl(int) { return QString(); }
void load_from_internet(int) {}

#pragma once
// The layer engine: plain procedures working on the shared globals of
// GlobeTypes and, through MainForm, on the main window's components.
#include "globe/GlobeTypes.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

// Settings file (Orbiview.ini in AppDataPath).
int LoadLastSphere();
void SaveLastSphere(int Kind);
void LoadUnitSettings();
void SaveUnitSettings();

// Status line.
// The local date and time used by the status stamp and the cache's age test;
// the system clock unless a test puts its own clock in place.
extern std::function<QDateTime()> LocalClock;
QDateTime LocalNow();
// Short date, then (unless exactly midnight) a blank and the long time without its zone.
QString StatusStamp(const QDateTime& Now, const QLocale& Locale);
QString SphereTitle();
void SetStatus(const QString& Text);
void ClearStatus();
void ShowStatusNow();
void ShowLoadError(const QString& Msg);

// Layer image cache.
QString SphereImagePath(int Kind);
bool IsImageFresh(int Kind);
void LoadCachedSphere(int Kind);

// Layer download and its completion.
void CreateHttpClient();
void FreeHttpClient();
QString SphereUrl(int Kind);
void load_from_internet(int pic_type);

// Layer display.
void ShowSphere(int Kind);
void AssignSphereTags();
int GetCurrentSphere();

// Day/night view.
QDateTime UtcNow();
float MapRange(float v, float inLow, float inHigh, float outLow, float outHigh);
void UpdateDayNight();

// Legends.
void CreateLegendLabels();
int KnotsToMph(int Knots);
void LayoutLegend(int Kind);

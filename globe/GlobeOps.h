#pragma once
// The layer engine: plain procedures working on the shared globals of
// GlobeTypes and, through MainForm, on the main window's components.
#include "globe/GlobeTypes.h"
#include "globe/LayerState.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

// Settings file (Orbiview.ini in AppDataPath).
int LoadLastSphere();
void SaveLastSphere(int Kind);
void LoadUnitSettings();
void SaveUnitSettings();
// The status text when the settings could not be written.
extern const QString CannotSaveSettingsMessage;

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
// Writes the line again as last said, for a refusal of the settings that began or ended:
// the normal text with the time of now, any other as it stood.
void ShowStatusAgain();

// Layer image cache.
QString SphereImagePath(int Kind);
bool IsImageFresh(int Kind);
// Puts Kind's cached map on the globe and shows the layer; false when there was none to
// show. A damaged file is deleted then, and the globe keeps the map it had.
bool LoadCachedSphere(int Kind);

// Layer download and its completion.
class THttpClient;
// The one HTTP client: created by the main window, used by every download task.
extern std::unique_ptr<THttpClient> HttpClient;

// The service's image, and where the map lies in it (right and bottom exclusive: 1082, 684).
constexpr int ImageWidth = 1100;
constexpr int ImageHeight = 763;
extern const QRect CropRect;

// The state one download carries from its task to its completion on the main thread.
struct TDownloadFrame {
    TDownloadFrame();
    ~TDownloadFrame();
    std::exception_ptr CapturedException;
    std::unique_ptr<TBitmap> ExtractBitmap;
    std::unique_ptr<TBitmap> OrigBitmap;
    bool get_ok = false;
    // Why a request got no answer, or its status when not 200: the text the failure shows.
    QString RequestError;
    std::unique_ptr<QByteArray> ms;
    QRect ExtractRect;
    int pic_type = 0;
};

void CreateHttpClient();
// Stops the downloads (StopDownloads), then frees HttpClient.
void FreeHttpClient();
// For the main window going away: nothing queued runs any more, running transfers are
// aborted and the tasks waited for. Returns promptly.
void StopDownloads();
QString SphereUrl(int Kind);
void load_from_internet(int pic_type);
void FetchSphereTask(int pic_type);
// Error receives the failure's text when the result is false.
bool DownloadImage(const QString& Url, QByteArray& Stream, QString& Error);
void DownloadFailedProc(TDownloadFrame& Frame);
void ApplyDownloadedImage(TDownloadFrame& Frame);
// Each completion ends its layer's download; the activity indicator goes off (Enabled,
// then Visible) when no download runs any more.
void DownloadEnded(int Kind);
// Ends a completion's download on every way out, an error that escapes it included:
// a layer left marked as downloading would ignore every later click on it.
class TDownloadEnd {
public:
    explicit TDownloadEnd(int Kind) : FKind(Kind) {}
    ~TDownloadEnd() { DownloadEnded(FKind); }
    TDownloadEnd(const TDownloadEnd&) = delete;
    TDownloadEnd& operator=(const TDownloadEnd&) = delete;

private:
    int FKind;
};
// A failed download of Kind, shown when Kind is the layer chosen: its cached map, fresh or
// stale, if it has one, and Error on the status line.
void ShowDownloadFailure(int Kind, const QString& Error);
// The status text after the cut was shown but its cache file could not be written.
extern const QString CannotSaveMessage;

// Layer display.
// The spheres that show Kind: its map, or the Earth until one has come; for day/night the
// Earth under the night lights, turned to the sun.
void ShowGlobe(int Kind);
// ShowGlobe, then Kind on view: its legend and the status line name it.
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

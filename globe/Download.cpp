// Fetching a layer's image in a background task; results reach the window only through the
// main-thread queue.
#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"
#include "platform/Tasks.h"

std::unique_ptr<THttpClient> HttpClient;

namespace {

const char* const SpherePaths[] = {
    "/wx_frames/gfs/ds/gfs_world-ced_t2max_1-day.png",
    "/wx_frames/gfs/ds/gfs_world-ced_prcp-tcld-topo_1-day.png",
    "/wx_frames/gfs/ds/gfs_world-ced_ws10_1-day.png",
    "/wx_frames/gfs/ds/gfs_world-ced_mslp_1-day.png",
    "/wx_frames/gfs/ds/gfs_world-ced_t2anom_1-day.png",
};

// Transfers abort at once on shutdown; this only bounds a wait that should never be long.
constexpr int ShutdownWaitMs = 2000;

QString ErrorMessage(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const EPlatformError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

} // namespace

void DownloadEnded(int Kind) {
    LayerState.EndDownload(Kind);
    if (!LayerState.AnyDownloading()) {
        MainForm->AniIndicator1->setEnabled(false);
        MainForm->AniIndicator1->setVisible(false);
    }
}

void ShowDownloadFailure(int Kind, const QString& Error) {
    if (!LayerState.Failed(Kind))
        return;
    LoadCachedSphere(Kind);
    MainForm->NetHTTPClient1RequestError(MainForm, Error);
}

TDownloadFrame::TDownloadFrame() = default;
TDownloadFrame::~TDownloadFrame() = default;

void CreateHttpClient() {
    if (HttpClient)
        FreeHttpClient();
    // A new main window receives what its downloads hand over.
    StartMainQueue();
    HttpClient = std::make_unique<THttpClient>();
    HttpClient->ConnectionTimeout = 7000;
    HttpClient->ResponseTimeout = 7000;
    // No handler of the client's request errors: the request carries its error to its
    // completion, which follows at once and shows it if its layer is chosen then.
}

void StopDownloads() {
    StopMainQueue();
    LayerState.DropDownloads();
    if (HttpClient)
        HttpClient->Shutdown();
    TTask::CancelAll();
    TTask::WaitForAll(ShutdownWaitMs);
}

void FreeHttpClient() {
    StopDownloads();
    // A task that is somehow still running keeps reading HttpClient: leave it then, rather
    // than free it under the task.
    if (TTask::WaitForAll(0))
        HttpClient.reset();
}

QString SphereUrl(int Kind) {
    if (!IsImageKind(Kind) || !HttpClient)
        return QString();
    return QStringLiteral("https://") + HttpClient->ImageHost + QLatin1String(SpherePaths[Kind]);
}

void load_from_internet(int pic_type) {
    // A second transfer of the same map would only hold a download thread; the running
    // one serves this choice too, and the status line stays as its last writer left it.
    if (!LayerState.StartDownload(pic_type))
        return;
    ClearStatus();
    MainForm->AniIndicator1->setEnabled(true);
    MainForm->AniIndicator1->setVisible(true);
    TTask::Run([pic_type] { FetchSphereTask(pic_type); });
}

void FetchSphereTask(int pic_type) {
    auto frame = std::make_shared<TDownloadFrame>();
    frame->pic_type = pic_type;
    frame->get_ok = false;
    try {
        const QString Url = SphereUrl(frame->pic_type);
        frame->ms = std::make_unique<QByteArray>();
        frame->get_ok = DownloadImage(Url, *frame->ms, frame->RequestError);
        const TTask* task = TTask::CurrentTask();
        if (!task || task->Status() != TTaskStatus::Canceled)
            QueueMain([frame] { ApplyDownloadedImage(*frame); });
    } catch (...) {
        frame->CapturedException = std::current_exception();
        QueueMain([frame] { DownloadFailedProc(*frame); });
    }
}

bool DownloadImage(const QString& Url, QByteArray& Stream, QString& Error) {
    if (!HttpClient)
        throw EPlatformError(QStringLiteral("No HTTP client"));
    // Without a response Error holds the client's text, which the completion shows.
    const std::optional<THttpResponse> Response = HttpClient->Get(Url, Stream, &Error);
    if (!Response)
        return false;
    if (Response->StatusCode != 200) {
        // Shown by the completion, which comes next, over the layer's cached map if any.
        Error = QString::number(Response->StatusCode);
        return false;
    }
    return true;
}

void DownloadFailedProc(TDownloadFrame& Frame) {
    TDownloadEnd ended(Frame.pic_type);
    Frame.ms.reset();
    ShowDownloadFailure(Frame.pic_type, ErrorMessage(Frame.CapturedException));
}

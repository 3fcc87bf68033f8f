/*
 * Runs synchronous HTTPS GET requests on libcurl, each with its own easy handle and multi handle,
 * and ties them to shutdown and destruction through one shared state object. Get checks the URL
 * and counts itself as in flight in TShared. It then sets up the easy handle and lets RunTransfer
 * poll it until it finishes or Stopping is set. Failures go through ReportError, which on a worker
 * thread queues the handler onto the main thread and blocks until that queued call is destroyed or
 * Shutdown wakes it. Shutdown sets Stopping and wakes every registered multi handle and waiter;
 * the destructor calls it and then waits for InFlight to reach zero.
 */
#include "platform/HttpClient.h"

#include "platform/Exceptions.h"
#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
#include <set>

// std::call_once runs curl_global_init once, however many calls come and from whichever threads;
// the constructor calls this too, so a client is initialised even without the explicit call.
void HttpGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State that outlives the client object for as long as a request or a queued error
// delivery still refers to it.
struct THttpClient::TShared {
    // Lock guards Active, InFlight and every delivery's Over flag; Wake is the one condition
    // variable that each wait in this file pairs with it.
    std::mutex Lock;
    std::condition_variable Wake;
    // Atomic so TransferProgress and RunTransfer can read it without the lock; Shutdown writes it
    // under Lock, so a waiter that checks it under Lock cannot miss the change.
    std::atomic<bool> Stopping{false};
    std::set<CURLM*> Active; // multi handles of running transfers, for curl_multi_wakeup
    int InFlight = 0;        // Get calls between their start and their return
};

namespace {

// Per-request state that WriteBody and TransferProgress reach through libcurl's user pointer; it
// lives in Get's frame, which lasts until RunTransfer has removed and freed the multi handle.
struct TTransfer {
    QByteArray* Body = nullptr;
    std::int64_t Received = 0;
    std::int64_t Limit = 0;
    bool TooLarge = false;
    const std::atomic<bool>* Stopping = nullptr;
};

// The announced Content-Length is no protection (a server need not send one), so the cap is
// enforced on what actually arrives.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    // Example: with Limit 100 and Received 90, a 20-byte chunk makes 110 > 100; none of it is
    // kept, and TooLarge lets Get report "Response too large" instead of libcurl's generic write
    // error.
    if (transfer->Received + static_cast<std::int64_t>(bytes) > transfer->Limit) {
        transfer->TooLarge = true;
        return 0; // a short count makes libcurl end the transfer with an error
    }
    transfer->Body->append(data, static_cast<qsizetype>(bytes));
    transfer->Received += static_cast<std::int64_t>(bytes);
    return bytes;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, so Stopping also ends a
// transfer between two polls.
int TransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TTransfer*>(user)->Stopping->load() ? 1 : 0;
}

// Without a QCoreApplication there is no main-thread queue, so every thread counts as the main one
// and handlers are called directly.
bool OnMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

struct TEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct TSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

THttpClient::THttpClient() : FShared(std::make_shared<TShared>()) {
    HttpGlobalInit();
}

// Shutdown first makes running transfers end and pending deliveries stop waiting; the wait then
// keeps this object's settings and OnRequestError alive until no Get is still using them.
THttpClient::~THttpClient() {
    Shutdown();
    std::unique_lock<std::mutex> lock(FShared->Lock);
    FShared->Wake.wait(lock, [this] { return FShared->InFlight == 0; });
}

void THttpClient::Shutdown() {
    std::lock_guard<std::mutex> lock(FShared->Lock);
    FShared->Stopping = true;
    // curl_multi_wakeup makes a blocked curl_multi_poll return at once, so RunTransfer sees
    // Stopping without waiting for its one-second poll time-out.
    for (CURLM* multi : FShared->Active)
        curl_multi_wakeup(multi);
    FShared->Wake.notify_all();
}

bool THttpClient::IsShutDown() const {
    return FShared->Stopping.load();
}

std::optional<THttpResponse> THttpClient::Get(const QString& Url, QByteArray& Body,
                                              QString* Error) {
    // The URL is checked before the request counts as in flight, so an invalid URL throws without
    // touching the destructor's wait.
    const QUrl parsed(Url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        throw EPlatformError(QStringLiteral("Invalid URL"));
    // TInFlight's destructor may let the client be destroyed while this frame still unwinds; this
    // copy keeps TShared alive until Get has returned.
    const std::shared_ptr<TShared> shared = FShared;
    {
        std::lock_guard<std::mutex> lock(shared->Lock);
        if (shared->Stopping)
            return std::nullopt;
        ++shared->InFlight;
    }
    // Every return path decrements InFlight and wakes the destructor, including a path that leaves
    // by an exception.
    struct TInFlight {
        TShared& Shared;
        ~TInFlight() {
            std::lock_guard<std::mutex> lock(Shared.Lock);
            --Shared.InFlight;
            Shared.Wake.notify_all();
        }
    } inFlight{*shared};

    std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
    if (!easy) {
        ReportError(Url, QStringLiteral("Cannot start the request"), Error);
        return std::nullopt;
    }
    CURL* h = easy.get();
    TTransfer transfer;
    transfer.Body = &Body;
    transfer.Limit = MaxBodySize;
    transfer.Stopping = &shared->Stopping;
    // libcurl writes a detailed message here on failure; zero-filled, so an empty first character
    // means it wrote none.
    char errorText[CURL_ERROR_SIZE] = {};

    const QByteArray url = Url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // An aborted transfer must not wait for a name lookup still running in its resolver
    // thread; the thread is left to finish on its own.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    // Only https is allowed, both for the first request and for each redirect, so a redirect
    // cannot switch the transfer to another protocol.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = CaFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Orbiview");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectionTimeout));
    // Low-speed limit: less than 1 KiB within the response time-out ends the transfer.
    const long lowSpeedTime = std::max(1L, (static_cast<long>(ResponseTimeout) + 999) / 1000);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, lowSpeedTime);
    // Rounded up so that limit times time is at least 1024 bytes: a ResponseTimeout of 7000 gives
    // 7 seconds and (1024 + 6) / 7 = 147 bytes per second; 500 or 0 becomes 1 second.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT,
                     std::max(1L, (1024 + lowSpeedTime - 1) / lowSpeedTime));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Without this libcurl never calls TransferProgress.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, TransferProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    std::unique_ptr<curl_slist, TSlistDeleter> resolve;
    // One CURLOPT_RESOLVE entry "host:port:address" pins the URL's host and port to ResolveTo; for
    // a host h without a port and ResolveTo "::1" it reads "h:443:[::1]".
    if (!ResolveTo.isEmpty()) {
        QString address = ResolveTo;
        if (address.contains(QLatin1Char(':')) && !address.startsWith(QLatin1Char('[')))
            address = QLatin1Char('[') + address + QLatin1Char(']'); // IPv6
        const QString entry =
            QStringLiteral("%1:%2:%3").arg(parsed.host()).arg(parsed.port(443)).arg(address);
        resolve.reset(curl_slist_append(nullptr, entry.toUtf8().constData()));
        curl_easy_setopt(h, CURLOPT_RESOLVE, resolve.get());
    }

    const CURLcode result = static_cast<CURLcode>(RunTransfer(*shared, h));

    // After shutdown nothing is reported, whatever the result.
    if (shared->Stopping)
        return std::nullopt;
    if (result != CURLE_OK) {
        QString text;
        // TooLarge is checked first because WriteBody's short count otherwise surfaces as
        // libcurl's write error.
        if (transfer.TooLarge)
            text = QStringLiteral("Response too large");
        else if (errorText[0])
            text = QString::fromUtf8(errorText);
        else
            text = QString::fromUtf8(curl_easy_strerror(result));
        ReportError(Url, text, Error);
        return std::nullopt;
    }
    // Any status, 404 or 500 included, is a response; only transport failures return none.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    THttpResponse response;
    response.StatusCode = static_cast<int>(status);
    return response;
}

int THttpClient::RunTransfer(TShared& Shared, void* Easy) {
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, Easy);
    {
        std::lock_guard<std::mutex> lock(Shared.Lock);
        // Registered under Lock: either Shutdown sees this handle and wakes it, or Stopping is
        // already true and the first check in the loop ends it.
        Shared.Active.insert(multi);
    }
    // A multi handle per request, so that Shutdown can wake the poll at once instead of
    // waiting up to a second for the next progress callback.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int pending = 0;
        // Drains every queued message; with one easy handle there is at most one DONE.
        while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0 || Shared.Stopping)
            break;
        // Waits up to 1000 ms for socket activity or for a curl_multi_wakeup from Shutdown.
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    {
        // Unregistered before cleanup, so Shutdown can never wake a freed handle.
        std::lock_guard<std::mutex> lock(Shared.Lock);
        Shared.Active.erase(multi);
    }
    curl_multi_remove_handle(multi, Easy);
    curl_multi_cleanup(multi);
    return result;
}

void THttpClient::ReportError(const QString& AUrl, const QString& AError, QString* Copy) {
    if (Copy)
        *Copy = AError;
    // A local copy, captured by value below, so the queued call never reads OnRequestError from a
    // client that may already be destroyed.
    const std::function<void(const QString&, const QString&)> handler = OnRequestError;
    if (!handler)
        return;
    if (OnMainThread()) {
        handler(AUrl, AError);
        return;
    }
    // The delivery counts as over once the queued call has been destroyed: after it ran, or
    // when the main-thread queue dropped it. Shutdown wakes the wait as well.
    struct TDelivery {
        // The shared pointer lets the guard lock and notify even after the client is gone, since
        // the queued call can outlive this frame once Shutdown has ended the wait.
        std::shared_ptr<TShared> Shared;
        bool Over = false; // guarded by Shared->Lock
    };
    struct TDeliveryGuard {
        explicit TDeliveryGuard(std::shared_ptr<TDelivery> d) : Delivery(std::move(d)) {}
        ~TDeliveryGuard() {
            std::lock_guard<std::mutex> lock(Delivery->Shared->Lock);
            Delivery->Over = true;
            Delivery->Shared->Wake.notify_all();
        }
        std::shared_ptr<TDelivery> Delivery;
    };
    auto delivery = std::make_shared<TDelivery>();
    delivery->Shared = FShared;
    {
        // Scoped so this frame's reference to the guard is gone before the wait; otherwise Over
        // could not become true until this function returned, and only Stopping would end the
        // wait.
        auto guard = std::make_shared<TDeliveryGuard>(delivery);
        QueueMain([guard, handler, AUrl, AError] { handler(AUrl, AError); });
    }
    std::unique_lock<std::mutex> lock(FShared->Lock);
    // Stopping also ends the wait, so a main thread that calls Shutdown and then waits for this
    // worker does not deadlock.
    FShared->Wake.wait(lock, [&] { return delivery->Over || FShared->Stopping; });
}

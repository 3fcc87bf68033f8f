#pragma once
// A synchronous HTTPS client on libcurl, safe for concurrent Get calls from several threads.
// A request that gets no HTTP response reports its address and error text through
// OnRequestError, on the main thread while the requesting thread waits, and Get returns no
// response.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// libcurl's global set-up is not thread-safe: call this once in main() before any thread
// starts. Later calls do nothing.
void HttpGlobalInit();

struct THttpResponse {
    int StatusCode = 0;
};

class THttpClient {
public:
    // Set these on the main thread before the first Get; they are read by every request.

    // Time allowed to establish the connection, TLS handshake included.
    int ConnectionTimeout = 7000;
    // A transfer that receives less than 1 KiB within this time (nothing at all, or a drip
    // of bytes) ends as a time-out. Whole seconds; shorter values count as one second.
    int ResponseTimeout = 7000;
    // A body over this size ends the transfer as a transport error.
    std::int64_t MaxBodySize = 64 * 1024 * 1024;
    // The host (with ":port" when not 443) of the layer images.
    QString ImageHost = QStringLiteral("climatereanalyzer.org");
    // When set, every requested host resolves to this address (tests point it at loopback).
    QString ResolveTo;
    // When set, the only trusted CA certificates; otherwise the system's CA store.
    QString CaFile;
    // AUrl is the address that Get was given, so several requests' errors can be told apart.
    std::function<void(const QString& AUrl, const QString& AError)> OnRequestError;

    THttpClient();
    // Shuts down first, so no transfer outlives the client.
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // GET Url over HTTPS, appending the body to Body. No response after a transport failure
    // (no connection, TLS failure, a time-out, too many redirects, an oversized body, a
    // shut-down client), with the text reported through OnRequestError in Error when given;
    // otherwise the response, whatever its status. Throws EPlatformError for a URL that is
    // not a valid https address: that is the caller's fault, not the network's.
    std::optional<THttpResponse> Get(const QString& Url, QByteArray& Body,
                                     QString* Error = nullptr);

    // Aborts running transfers and wakes requests waiting for OnRequestError to be delivered,
    // so a main thread that then waits for the requesting threads cannot deadlock. Later
    // requests fail at once without reporting. Thread-safe; idempotent.
    void Shutdown();
    bool IsShutDown() const;

private:
    struct TShared;
    // Runs one prepared easy handle to its end or to an abort; a CURLcode.
    static int RunTransfer(TShared& Shared, void* Easy);
    // Delivers AUrl's AError to OnRequestError on the main thread and waits for it; the
    // text goes to Copy too, when given.
    void ReportError(const QString& AUrl, const QString& AError, QString* Copy = nullptr);

    std::shared_ptr<TShared> FShared;
};

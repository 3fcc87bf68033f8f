// The HTTP client against a real HTTPS server on 127.0.0.1.
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"
#include "platform/Tasks.h"
#include "tests/HttpsFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// One HTTPS fixture server is shared by the whole suite, and each test gets its own THttpClient.
// The client's error reports are collected under EventsLock, because the worker threads and the
// main thread both touch the collections.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The server lives until TearDownTestSuite. If Start fails, FAIL returns only from this
        // function, so the check in SetUp is what stops each test.
        Server = new THttpsFixture;
        if (!Server->Start())
            FAIL() << Server->Error().toStdString();
        // A small real PNG to serve; its bytes must come back unchanged.
        QImage image(64, 32, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgba(x * 4, y * 8, 128, 255));
        // The image is saved into the server's folder so that "file:small.png" serves it. Tests
        // compare against FileBytes of the same file, so the encoded bytes themselves never need
        // to be known.
        image.save(Server->Dir() + QStringLiteral("/small.png"));
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        // A main window closed by an earlier test leaves the queue stopped.
        StartMainQueue();
        ASSERT_TRUE(Server && Server->Port() > 0);
        // The transport test repeats Configure for every row before it applies that row's own
        // adjustments.
        Server->Configure(Client);
        // Each call appends "error" to Events, so a test can see whether it came before the
        // worker's "returned". ErrorOnMainThread only reflects the most recent call.
        Client.OnRequestError = [this](const QString& url, const QString& error) {
            std::lock_guard<std::mutex> lock(EventsLock);
            Events.push_back("error");
            Errors.push_back(error);
            ErrorUrls.push_back(url);
            ErrorOnMainThread = QThread::currentThread() == qApp->thread();
        };
    }

    // Runs Get on a pool thread, as the downloads do, and serves the main thread's queue
    // meanwhile, so OnRequestError can be delivered.
    std::optional<THttpResponse> GetFromWorker(const QString& url, QByteArray& body) {
        // The task fills response and finished through references to these locals, always under
        // EventsLock, and the pump predicate reads finished under the same lock.
        std::optional<THttpResponse> response;
        bool finished = false;
        TTask::Run([&] {
            auto result = Client.Get(url, body);
            std::lock_guard<std::mutex> lock(EventsLock);
            response = result;
            Events.push_back("returned");
            finished = true;
        });
        // The 20000 ms limit keeps a hung Get from blocking the suite. On timeout the EXPECT
        // records the failure and the function still goes on to wait for the pool.
        const bool done = PumpUntil(
            [&] {
                std::lock_guard<std::mutex> lock(EventsLock);
                return finished;
            },
            20000);
        EXPECT_TRUE(done) << "Get did not return: " << url.toStdString();
        // Seeing finished does not mean the task has ended. Waiting here means the next row or
        // test starts with no task from this call still running.
        EXPECT_TRUE(TTask::WaitForAll(20000));
        return response;
    }

    static THttpsFixture* Server;
    THttpClient Client;
    std::mutex EventsLock;
    std::vector<std::string> Events;
    QStringList Errors;
    QStringList ErrorUrls;
    bool ErrorOnMainThread = false;
};

THttpsFixture* HttpClientTest::Server = nullptr;

// An unreadable file yields an empty array. The first test asserts the expected PNG bytes are
// non-empty, so the "file" row cannot pass by comparing two empty bodies.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(HttpClientTest, AnsweredRequestsGiveStatusAndBody) {
    struct Row {
        const char* name;
        const char* mode;
        int status;
        QByteArray body;
    };
    const Row rows[] = {
        {"file", "file:small.png", 200, FileBytes(Server->Dir() + "/small.png")},
        {"not found", "status:404", 404, "status 404\n"},
        {"unavailable", "status:503", 503, "status 503\n"},
        {"empty body", "empty", 200, ""},
        {"five redirects are followed", "redirects:5", 200, "ok"},
    };
    ASSERT_FALSE(rows[0].body.isEmpty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray body;
        const auto response = GetFromWorker(Server->ModeUrl(row.mode), body);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->StatusCode, row.status);
        EXPECT_EQ(body, row.body);
    }
    // Answered statuses such as 404 and 503 come back as responses with a body, and they produce
    // no error report.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(", ").toStdString();
}

// Failures without an HTTP response: no response, and the error text delivered on the main
// thread before Get returns on the worker.
TEST_F(HttpClientTest, TransportFailuresReportOnMainThreadBeforeReturning) {
    // A loopback port with no listener, so the connection is refused at once.
    const int closedPort = ClosedLoopbackPort();
    ASSERT_GT(closedPort, 0);
    // The kernel completes TCP there; the TLS handshake never gets an answer.
    TSilentListener silent;
    ASSERT_GT(silent.Port(), 0);

    const QString fixture = Server->Host();
    struct Row {
        const char* name;
        QString url;
        std::function<void(THttpClient&)> adjust;
        const char* error; // part of libcurl's or the client's error text
    };
    // Each row's error text is matched as a case-insensitive substring. For example, "time"
    // accepts whatever wording the connection time-out message uses.
    const Row rows[] = {
        {"connection refused", QStringLiteral("https://orbiview.test:%1/x").arg(closedPort),
         nullptr, "Couldn't connect"},
        {"no TLS handshake within the connection time-out",
         QStringLiteral("https://orbiview.test:%1/x").arg(silent.Port()),
         [](THttpClient& c) { c.ConnectionTimeout = 500; }, "time"},
        {"no answer within the response time-out", Server->ModeUrl("hang"),
         [](THttpClient& c) { c.ResponseTimeout = 1000; }, "too slow"},
        {"a drip of a byte a second", Server->ModeUrl("drip"),
         [](THttpClient& c) { c.ResponseTimeout = 1000; }, "too slow"},
        {"connection closed without an answer", Server->ModeUrl("close"), nullptr, "Empty reply"},
        {"six redirects", Server->ModeUrl("redirects:6"), nullptr, "redirects"},
        {"redirect to plain http",
         Server->ModeUrl(QStringLiteral("redirect:http://%1/m/empty").arg(fixture)), nullptr,
         "Protocol"},
        {"body over the cap", Server->ModeUrl("bytes:5000"),
         [](THttpClient& c) { c.MaxBodySize = 4096; }, "Response too large"},
        {"server certificate from an untrusted CA", Server->ModeUrl("empty"),
         [](THttpClient& c) { c.CaFile.clear(); }, "certificate"},
        {"certificate for another host name",
         QStringLiteral("https://wrong.test:%1/m/empty").arg(Server->Port()), nullptr,
         "wrong.test"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The client is reset before every row: 7000 ms time-outs and a 64 MiB cap. Only the row's
        // adjust then differs; for example, "body over the cap" lowers the cap to 4096 while the
        // server sends 5000 bytes.
        Server->Configure(Client);
        Client.ConnectionTimeout = 7000;
        Client.ResponseTimeout = 7000;
        Client.MaxBodySize = 64 * 1024 * 1024;
        if (row.adjust)
            row.adjust(Client);
        // The collections are cleared so each row sees only its own reports. No task from the
        // previous row is running here, because GetFromWorker has already waited for the pool.
        Events.clear();
        Errors.clear();
        ErrorUrls.clear();
        ErrorOnMainThread = false;
        QByteArray body;
        const auto response = GetFromWorker(row.url, body);
        EXPECT_EQ(ErrorUrls, QStringList{row.url});
        EXPECT_FALSE(response.has_value());
        // This ordering shows the error handler ran on the main thread before Get returned on the
        // worker.
        EXPECT_EQ(Events, (std::vector<std::string>{"error", "returned"}));
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Errors[0].contains(QLatin1String(row.error), Qt::CaseInsensitive))
            << Errors[0].toStdString();
        EXPECT_TRUE(ErrorOnMainThread);
    }
}

// A malformed address is the caller's error: it throws, and nothing is reported.
TEST_F(HttpClientTest, InvalidAddressesThrow) {
    // An empty string, a host with a space, plain http and a string with no scheme. Each throws on
    // the calling thread, with no transfer and no error report.
    for (const char* url : {"", "https://bad host/x", "http://orbiview.test/x", "not a url"}) {
        SCOPED_TRACE(url);
        QByteArray body;
        EXPECT_THROW(Client.Get(QString::fromLatin1(url), body), EPlatformError);
    }
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(HttpClientTest, ConcurrentRequestsEachGetTheirOwnAnswer) {
    constexpr int Requests = 8;
    std::vector<std::optional<THttpResponse>> responses(Requests);
    std::vector<QByteArray> bodies(Requests);
    // Even indexes fetch the PNG through the "slow:300" mode; odd indexes get statuses 401, 403,
    // 405 and 407. Both kinds share one client, so a crossed answer would show as a wrong status
    // or body.
    for (int i = 0; i < Requests; ++i) {
        const QString mode =
            i % 2 ? QStringLiteral("status:%1").arg(400 + i) : QStringLiteral("slow:300:small.png");
        // Each task writes only its own slots, and the vectors are sized before any task starts,
        // so no lock is needed.
        TTask::Run([this, i, mode, &responses, &bodies] {
            responses[i] = Client.Get(Server->ModeUrl(mode), bodies[i]);
        });
    }
    ASSERT_TRUE(TTask::WaitForAll(20000));
    const QByteArray file = FileBytes(Server->Dir() + "/small.png");
    for (int i = 0; i < Requests; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(responses[i].has_value());
        EXPECT_EQ(responses[i]->StatusCode, i % 2 ? 400 + i : 200);
        if (i % 2 == 0) {
            EXPECT_EQ(bodies[i], file);
        }
    }
}

// What the main window does when it closes: nothing queued runs afterwards, and neither a
// running transfer nor a worker waiting for the main thread holds the main thread up.
TEST_F(HttpClientTest, ShutdownEndsTransfersAndWaitingRequests) {
    const int closedPort = ClosedLoopbackPort();

    std::atomic<int> returned{0};
    std::atomic<int> responses{0};
    // Every task counts its return, and counts a response only when Get yields a value.
    auto get = [&](const QString& url) {
        TTask::Run([&, url] {
            QByteArray body;
            if (Client.Get(url, body))
                ++responses;
            ++returned;
        });
    };
    get(Server->ModeUrl("hang"));
    get(Server->ModeUrl("drip"));
    // Fails at once, then waits for the main thread, which is not serving its queue.
    get(QStringLiteral("https://orbiview.test:%1/x").arg(closedPort));
    QThread::msleep(500); // let all three reach their blocking point

    // The order matters. The main queue is stopped first, so the refused request's error report
    // can never be delivered. Then Shutdown ends the transfers and the waiting request, and
    // CancelAll drops queued tasks.
    StopMainQueue();
    Client.Shutdown();
    TTask::CancelAll();
    EXPECT_TRUE(TTask::WaitForAll(3000));
    EXPECT_EQ(returned.load(), 3);
    EXPECT_EQ(responses.load(), 0);

    // Running the queue after the shutdown shows that nothing queued before the stop, such as the
    // refused request's report, runs late.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(", ").toStdString();
    StartMainQueue();

    QByteArray body;
    // After Shutdown the client gives no response even with the queue running again, and it
    // reports no error.
    EXPECT_FALSE(Client.Get(Server->ModeUrl("empty"), body).has_value());
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsItsTransfers) {
    // This client is owned separately so it can be destroyed in the middle of a transfer. The task
    // reaches it through a raw pointer.
    auto client = std::make_unique<THttpClient>();
    Server->Configure(*client);
    std::promise<bool> answered;
    THttpClient* raw = client.get();
    TTask::Run([&] {
        QByteArray body;
        answered.set_value(raw->Get(Server->ModeUrl("hang"), body).has_value());
    });
    // The 300 ms give the task time to start the "hang" request before the client is destroyed.
    QThread::msleep(300);
    client.reset(); // aborts the transfer and waits for Get to return
    ASSERT_TRUE(TTask::WaitForAll(3000));
    // The promise was set before WaitForAll returned, so get does not block; false means Get ended
    // without a response.
    EXPECT_FALSE(answered.get_future().get());
}

} // namespace

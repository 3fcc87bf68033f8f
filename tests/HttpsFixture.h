#pragma once
// Starts tests/fixtures/https_server.py on 127.0.0.1 for one test (or suite) and points an
// HTTP client at it: the image host "orbiview.test:<port>", resolved to loopback, trusting
// only the fixture's throw-away CA.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

class THttpClient;

class THttpsFixture {
public:
    THttpsFixture() = default;
    ~THttpsFixture() { Stop(); }
    THttpsFixture(const THttpsFixture&) = delete;
    THttpsFixture& operator=(const THttpsFixture&) = delete;

    // Starts the server; false (with the reason in Error()) when it did not come up.
    bool Start();
    void Stop();

    QString Error() const { return FError; }
    int Port() const { return FPort; }
    // The folder whose files the "file:" modes serve and that holds routes.json.
    QString Dir() const { return FDir ? FDir->path() : QString(); }
    QString CaFile() const { return Dir() + QStringLiteral("/ca.pem"); }
    QString Host() const { return QStringLiteral("orbiview.test:%1").arg(FPort); }
    // A URL on the fixture whose path names the answer's mode, e.g. Url("status:503").
    QString ModeUrl(const QString& mode) const;

    // Answers requests for path with mode from now on (see the server's modes).
    void SetRoute(const QString& path, const QString& mode);
    void ClearRoutes();
    // How many requests for path have come in since the last ClearRequests, answered or not.
    int Requests(const QString& path) const;
    void ClearRequests();

    // Image host, loopback resolution and the fixture's CA.
    void Configure(THttpClient& client) const;

private:
    void WriteRoutes();
    bool Fail(const QString& error);

    std::unique_ptr<QTemporaryDir> FDir;
    int FPid = -1;   // the server process
    int FInput = -1; // our end of its standard input
    int FPort = 0;
    QString FError;
    QList<QPair<QString, QString>> FRoutes;
};

// A loopback port on which nothing listens, held for the whole run.
int ClosedLoopbackPort();

// A loopback socket that listens but never accepts: the kernel completes TCP connections,
// and nothing ever answers on them.
class TSilentListener {
public:
    TSilentListener();
    ~TSilentListener();
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

// Runs the main thread's events until done() holds or timeoutMs passed; returns done().
template <typename Pred> bool PumpUntil(Pred done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

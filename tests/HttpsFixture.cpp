#include "tests/HttpsFixture.h"

#include "platform/HttpClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef ORBIVIEW_TEST_FIXTURES
#error "ORBIVIEW_TEST_FIXTURES must name the tests/fixtures folder"
#endif

bool THttpsFixture::Start() {
    Stop();
    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid()) {
        FError = QStringLiteral("no temporary folder");
        return false;
    }
    // fork and exec rather than QProcess: Qt's process launcher clones in a way that
    // ThreadSanitizer cannot follow, which floods a TSan run with false reports.
    const QByteArray script = ORBIVIEW_TEST_FIXTURES "/https_server.py";
    const QByteArray dir = QFile::encodeName(FDir->path());
    const char* argv[] = {"python3", script.constData(), "--dir", dir.constData(), nullptr};
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return Fail(QStringLiteral("no pipe"));
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return Fail(QStringLiteral("no pipe"));
    }
    FPid = fork();
    if (FPid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    FInput = input[1];
    const int reader = output[0];
    if (FPid < 0) {
        close(reader);
        return Fail(QStringLiteral("fork failed"));
    }
    // Certificate generation and start-up take well under a second; allow for a slow machine.
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    while (!line.contains('\n') && clock.elapsed() < 20000) {
        pollfd ready{reader, POLLIN, 0};
        if (poll(&ready, 1, 500) <= 0)
            continue;
        char buffer[64];
        const ssize_t n = read(reader, buffer, sizeof buffer);
        if (n <= 0)
            break; // the server ended
        line.append(buffer, n);
    }
    close(reader);
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() == 2 && words[0] == "PORT")
        FPort = words[1].toInt();
    if (FPort <= 0)
        return Fail(QStringLiteral("the fixture server did not report its port: ") +
                    QString::fromLocal8Bit(line));
    WriteRoutes();
    return true;
}

bool THttpsFixture::Fail(const QString& error) {
    FError = error;
    Stop();
    return false;
}

void THttpsFixture::Stop() {
    if (FInput >= 0) {
        close(FInput); // the server exits when its input closes
        FInput = -1;
    }
    if (FPid > 0) {
        int status = 0;
        QElapsedTimer clock;
        clock.start();
        while (waitpid(FPid, &status, WNOHANG) == 0) {
            if (clock.elapsed() > 3000) {
                kill(FPid, SIGKILL);
                waitpid(FPid, &status, 0);
                break;
            }
            QThread::msleep(10);
        }
        FPid = -1;
    }
    FPort = 0;
    FRoutes.clear();
    FDir.reset();
}

QString THttpsFixture::ModeUrl(const QString& mode) const {
    return QStringLiteral("https://%1/m/%2").arg(Host(), mode);
}

void THttpsFixture::SetRoute(const QString& path, const QString& mode) {
    for (auto& route : FRoutes) {
        if (route.first == path) {
            route.second = mode;
            WriteRoutes();
            return;
        }
    }
    FRoutes.append({path, mode});
    WriteRoutes();
}

void THttpsFixture::ClearRoutes() {
    FRoutes.clear();
    WriteRoutes();
}

int THttpsFixture::Requests(const QString& path) const {
    QFile log(Dir() + QStringLiteral("/requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().split('\n').count(path.toUtf8()));
}

void THttpsFixture::ClearRequests() {
    QFile::remove(Dir() + QStringLiteral("/requests.log"));
}

void THttpsFixture::WriteRoutes() {
    QJsonObject routes;
    for (const auto& route : FRoutes)
        routes.insert(route.first, route.second);
    // Renamed into place, so the server never reads a half-written file.
    QSaveFile file(Dir() + QStringLiteral("/routes.json"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(routes).toJson());
        file.commit();
    }
}

void THttpsFixture::Configure(THttpClient& client) const {
    client.ImageHost = Host();
    client.ResolveTo = QStringLiteral("127.0.0.1");
    client.CaFile = CaFile();
}

namespace {

// A socket bound to a free loopback port; Port 0 when that failed.
int BindLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int ClosedLoopbackPort() {
    // Bound for the whole run and never listening: connections are refused, and no socket
    // bound later (a test's silent listener, another test process) can take the port over.
    // An error text names the port, and the status line shows any text holding "404" as
    // the not-found message: such a port would turn a refused connection into a 404.
    static const int port = [] {
        std::vector<int> passedOver;
        int bound = 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int fd = BindLoopback(bound);
            if (!QString::number(bound).contains(QLatin1String("404")))
                break;
            passedOver.push_back(fd); // still bound, so the next bind gets another port
        }
        for (const int fd : passedOver)
            close(fd);
        return bound;
    }();
    return port;
}

TSilentListener::TSilentListener() {
    FSocket = BindLoopback(FPort);
    if (FSocket < 0 || listen(FSocket, 8) != 0)
        FPort = 0;
}

TSilentListener::~TSilentListener() {
    if (FSocket >= 0)
        close(FSocket);
}

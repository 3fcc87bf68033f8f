// Measures start-up as a user sees it, from outside the program: exec to the
// first globe on screen, found by polling the window's pixels over X. Also
// reads the process's peak resident memory once the layer is shown.
//
// usage: startup_probe ORBIVIEW [RUNS] [LAYER]
// LAYER is the remembered layer: 0 (a cached temperature map, the default) or
// 5 (day/night).
// Prints one JSON object: {"startup_ms": [...], "peak_rss_mb": [...]}.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

Window FindWindow(Display* dpy, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        const bool match = std::string(name) == title;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = FindWindow(dpy, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

// The cached layer is drawn unlit in pure magenta, so its pixels are unmistakable.
bool Magenta(int r, int g, int b) {
    return r > 150 && b > 150 && g < 100;
}
// The day/night globe faces the sun: the middle shows the lit Earth, where
// every earlier frame is black there (space, or a sphere with no texture yet).
bool LitEarth(int r, int g, int b) {
    return r + g + b > 90;
}

bool GlobeOnScreen(Display* dpy, Window w, bool (*globe)(int, int, int)) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, w, &attr) || attr.map_state != IsViewable)
        return false;
    const int menu = attr.width * 1.0 / attr.height > 1.25 ? 139 : 0;
    const int cx = menu + (attr.width - menu) / 2, cy = 44 + (attr.height - 44) / 2;
    XImage* img = XGetImage(dpy, w, cx - 4, cy - 4, 9, 9, AllPlanes, ZPixmap);
    if (!img)
        return false;
    int hits = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (globe(r, g, b))
                ++hits;
        }
    XDestroyImage(img);
    return hits > 40;
}

double PeakRssMb(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ORBIVIEW [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int remembered = argc > 3 ? std::atoi(argv[3]) : 0;
    if (remembered != 0 && remembered != 5) {
        std::fprintf(stderr, "layer must be 0 or 5\n");
        return 2;
    }
    bool (*const globe)(int, int, int) = remembered == 5 ? LitEarth : Magenta;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXErrors);
    std::vector<double> startup, rss;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        QImage layer(1041, 624, QImage::Format_RGB32);
        layer.fill(QColor(255, 0, 255));
        layer.save(QDir(home.path()).filePath(QStringLiteral("temps.png")));
        QFile ini(QDir(home.path()).filePath(QStringLiteral("Orbiview.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("\xEF\xBB\xBF[Orbiview]\nLastSphere=" + QByteArray::number(remembered) + "\n\n");
        ini.close();
        const QByteArray homePath = home.path().toLocal8Bit();

        const auto t0 = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", homePath.constData(), 1);
            execl(argv[1], argv[1], static_cast<char*>(nullptr));
            _exit(127);
        }
        double ms = -1;
        while (Clock::now() - t0 < std::chrono::seconds(15)) {
            Window w = FindWindow(dpy, DefaultRootWindow(dpy), "Orbiview");
            if (w && GlobeOnScreen(dpy, w, globe)) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        rss.push_back(PeakRssMb(pid));
        startup.push_back(ms);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    XCloseDisplay(dpy);
    auto list = [](const std::vector<double>& v) {
        std::string s;
        for (size_t i = 0; i < v.size(); ++i)
            s += (i ? ", " : "") + std::to_string(v[i]);
        return s;
    };
    std::printf("{\"startup_ms\": [%s], \"peak_rss_mb\": [%s]}\n", list(startup).c_str(),
                list(rss).c_str());
    return 0;
}

#include "platform/DriverWarmup.h"

#include <QGuiApplication>

// Xlib's macros (Bool, Status) break Qt headers that come after them.
#include <GL/glx.h>
#include <X11/Xlib.h>

TDriverWarmup::TDriverWarmup() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Xlib is thread-safe here: the platform plugin has initialised its threads.
    FThread = std::thread([this] {
        FDisplay = XOpenDisplay(nullptr);
        if (!FDisplay)
            return;
        // The frame buffer configurations are the driver's to report: asking
        // for them loads it.
        int count = 0;
        if (GLXFBConfig* configs = glXGetFBConfigs(FDisplay, DefaultScreen(FDisplay), &count))
            XFree(configs);
    });
}

TDriverWarmup::~TDriverWarmup() {
    if (FThread.joinable())
        FThread.join();
    if (FDisplay)
        XCloseDisplay(FDisplay);
}

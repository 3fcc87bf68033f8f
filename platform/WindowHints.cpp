#include "platform/WindowHints.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib's macros (Bool, Status) break Qt headers that come after them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

void SkipTaskbar(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    // Qt's own connection: Qt reads the state back before mapping and keeps
    // what it finds, so the request must reach the server ahead of Qt's.
    Display* display = x11->display();
    const ::Window id = ::Window(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool present = false;
    if (XGetWindowProperty(display, id, state, 0, 1024, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && format == 32; ++i)
            present = present || atoms[i] == skip;
        XFree(data);
    }
    if (!present)
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(&skip), 1);
    XFlush(display);
}

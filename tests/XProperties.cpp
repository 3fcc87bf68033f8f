/*
 * Reads a window's properties as a separate X client would, over a connection of its own.
 * AwaitWindowProperty opens that connection and polls through WaitFor, syncing and reading until
 * some 32-bit items come back or the wait ends, then closes it. AtomNamed interns a name on a
 * connection that is closed right away. Both return nothing, an empty list or 0, when no display
 * can be opened.
 */
#include "tests/XProperties.h"

#include "tests/WindowTesting.h"

// Xlib's macros (Bool, Status, KeyPress) break Qt headers that come after them.
#include <X11/Xlib.h>

namespace {
std::vector<unsigned long> ReadProperty(Display* display, WId window, Atom atom) {
    std::vector<unsigned long> items;
    long offset = 0;
    // Read in chunks, bounded: an icon property holds several images.
    for (int chunk = 0; chunk < 64; ++chunk) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The 65536 is a length in 32-bit units. Any property whose format is not 32 ends the loop
        // with no items kept.
        if (XGetWindowProperty(display, window, atom, offset, 65536, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            break;
        // Xlib hands 32-bit items over as longs.
        if (format == 32)
            items.insert(items.end(), reinterpret_cast<unsigned long*>(data),
                         reinterpret_cast<unsigned long*>(data) + count);
        if (data)
            XFree(data);
        if (format != 32 || after == 0)
            break;
        // Offsets also count 32-bit units, so they advance by the items read: after a full first
        // chunk, the next read starts at 65536.
        offset += long(count);
    }
    return items;
}
} // namespace

std::vector<unsigned long> AwaitWindowProperty(WId window, const char* name) {
    std::vector<unsigned long> items;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return items;
    const Atom atom = XInternAtom(display, name, False);
    WaitFor([&] {
        XSync(display, False);
        items = ReadProperty(display, window, atom);
        return !items.empty();
    });
    XCloseDisplay(display);
    return items;
}

unsigned long AtomNamed(const char* name) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    // Atoms live on the server, not on the connection, so the number stays valid after the close.
    const Atom atom = XInternAtom(display, name, False);
    XCloseDisplay(display);
    return atom;
}

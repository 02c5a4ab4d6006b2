/*
 * Acts as a pasting client to read the CLIPBOARD selection. It asks the owner to convert the
 * selection to UTF8_STRING into a property on a hidden 1x1 window. It then polls for the
 * SelectionNotify reply until a deadline and reads and deletes that property in one call. A
 * unique_ptr deleter closes the display on every return path.
 */
#include "tests/integration/x11_selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <thread>

namespace testsupport {

namespace {

struct DisplayCloser {
    void operator()(::Display* connection) const { XCloseDisplay(connection); }
};

} // namespace

std::optional<std::string> clipboardText(const std::string& display, std::chrono::milliseconds limit)
{
    std::unique_ptr<::Display, DisplayCloser> connection(XOpenDisplay(display.c_str()));
    if (!connection)
        return std::nullopt;
    ::Display* x = connection.get();
    const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    // A property name of its own for the answer, so it meets no other property on the requestor.
    const Atom target = XInternAtom(x, "TUFTRUN_TEST_PASTE", False);
    if (XGetSelectionOwner(x, clipboard) == None)
        return std::nullopt;
    // The owner writes its answer into a property of a window of ours.
    const ::Window requestor = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(x, clipboard, utf8, target, requestor, CurrentTime);
    XFlush(x);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<std::string> text;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        // Polling instead of blocking in XNextEvent lets the loop stop at the deadline; each miss
        // waits 20 ms.
        if (!XCheckTypedWindowEvent(x, requestor, SelectionNotify, &event)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        answered = true;
        // None means the owner refused the conversion, and the result stays empty.
        if (event.xselection.property == None)
            break;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 256 KiB is read; True deletes the property once
        // read.
        if (XGetWindowProperty(x, requestor, target, 0, 1 << 16, True, AnyPropertyType, &type, &format, &items,
                               &left, &data) == Success &&
            data) {
            // Only 8-bit data is taken as text, and then items counts bytes.
            if (format == 8)
                text = std::string(reinterpret_cast<const char*>(data), items);
            XFree(data);
        }
    }
    XDestroyWindow(x, requestor);
    return text;
}

} // namespace testsupport

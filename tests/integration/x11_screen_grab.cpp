/*
 * Reads the root window's top-left rectangle with XGetImage and copies it pixel by pixel into an
 * RGB32 picture. A failed open or read gives a null picture.
 */
#include "tests/integration/x11_screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

QImage grabScreen(const std::string& display, int width, int height)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return {};
    QImage picture;
    if (XImage* image = XGetImage(connection, DefaultRootWindow(connection), 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap)) {
        picture = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
        XDestroyImage(image);
    }
    XCloseDisplay(connection);
    return picture;
}

} // namespace testsupport

#pragma once
#include <QObject>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <vector>

namespace platform {

// Follows the desktop as the GUI toolkit sees it: a screen added or removed, a
// new primary screen, or any screen's geometry changing. Made and used on the
// GUI thread; `onChange` runs there after each such event. Without a GUI
// application there is nothing to follow.
class ScreenWatch final {
public:
    explicit ScreenWatch(std::function<void()> onChange);
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

private:
    void follow(QScreen* screen);
    void changed();

    std::function<void()> onChange_;
    std::vector<QPointer<QScreen>> followed_;
    // The receiver of every connection: they end when the watch goes.
    QObject context_;
};

} // namespace platform

/*
 * Calls the stored callback whenever the GUI application gains or loses a screen, changes its
 * primary screen, or a followed screen changes geometry. The constructor follows the screens
 * present at start and connects the application's own signals. follow adds each new screen's
 * geometry signal. Every connection has context_ as its receiver.
 */
#include "platform/screen_watch.h"

#include <QGuiApplication>

#include <algorithm>

namespace platform {

ScreenWatch::ScreenWatch(std::function<void()> onChange) : onChange_(std::move(onChange))
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // With no application, or one without a GUI, nothing is connected and the callback never runs.
    if (!app)
        return;
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, &context_, [this](QScreen* screen) {
        follow(screen);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, &context_, [this] { changed(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, &context_, [this] { changed(); });
}

// A screen announced twice is still followed once.
void ScreenWatch::follow(QScreen* screen)
{
    // Screens already destroyed leave null pointers behind, and dropping them first keeps the list
    // from growing as screens come and go.
    followed_.erase(std::remove_if(followed_.begin(), followed_.end(), [](const QPointer<QScreen>& s) { return s.isNull(); }),
                    followed_.end());
    if (!screen || std::any_of(followed_.begin(), followed_.end(), [screen](const QPointer<QScreen>& s) { return s == screen; }))
        return;
    followed_.emplace_back(screen);
    QObject::connect(screen, &QScreen::geometryChanged, &context_, [this] { changed(); });
}

void ScreenWatch::changed()
{
    if (onChange_)
        onChange_();
}

} // namespace platform

/*
 * Moves a window in and out of fullscreen and reports when that state changes. The query and the
 * setter both look the window up afresh and pass it through track, which keeps one visibility
 * connection on the window found last. A window that no call has looked up yet is therefore not
 * observed.
 */
#include "core/platform/ui/window_fullscreen_port.h"

#include "core/platform/platform_ports.h"

#include <QGuiApplication>

namespace vel {

namespace {
QWindow *applicationWindow() {
    if (QWindow *focused = QGuiApplication::focusWindow()) return focused;
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        if (candidate->isVisible()) return candidate;
    }
    return nullptr;
}
} // namespace

WindowFullscreenPort::WindowFullscreenPort(WindowOf windowOf, QObject *parent)
    : FullscreenPort(parent), m_windowOf(windowOf ? std::move(windowOf) : WindowOf(applicationWindow)) {}

QWindow *WindowFullscreenPort::window() const {
    QWindow *found = m_windowOf();
    track(found);
    return found;
}

void WindowFullscreenPort::track(QWindow *found) const {
    if (!found || found == m_tracked) return;
    // Otherwise the former window would go on writing to the m_lastFullscreen that now describes
    // the new one.
    if (m_tracked) QObject::disconnect(m_tracked, nullptr, this, nullptr);
    m_tracked = found;
    m_lastFullscreen = found->visibility() == QWindow::FullScreen;
    // The user may leave fullscreen through the window manager too.
    connect(found, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        const bool now = visibility == QWindow::FullScreen;
        // The signal also fires for changes such as windowed to minimised; only entering or
        // leaving fullscreen is passed on.
        if (now == m_lastFullscreen) return;
        m_lastFullscreen = now;
        emit const_cast<WindowFullscreenPort *>(this)->fullscreenChanged();
    });
}

bool WindowFullscreenPort::isFullscreen() const {
    QWindow *found = window();
    return found && found->visibility() == QWindow::FullScreen;
}

void WindowFullscreenPort::setFullscreen(bool fullscreen) {
    QWindow *found = window();
    if (!found) return;
    const QWindow::Visibility visibility = found->visibility();
    if (fullscreen) {
        if (visibility == QWindow::FullScreen) return;
        // Reached only on a real entry: a repeated request returns above and cannot overwrite
        // Maximized with Windowed.
        m_restoreTo = visibility == QWindow::Maximized ? QWindow::Maximized : QWindow::Windowed;
        found->showFullScreen();
    } else {
        if (visibility != QWindow::FullScreen) return;
        if (m_restoreTo == QWindow::Maximized) {
            found->showMaximized();
        } else {
            found->showNormal();
        }
    }
}

void installWindowFullscreenPort() { PlatformPorts::instance().setFullscreenPort(new WindowFullscreenPort()); }

} // namespace vel

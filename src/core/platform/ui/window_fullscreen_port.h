#pragma once
// Fullscreen of the application's own window. The window is looked up when
// asked (the focused window, else the first visible top-level one), so the
// port needs no wiring to the QML engine that made the window.

#include "core/platform/fullscreen_port.h"

#include <QPointer>
#include <QWindow>

#include <functional>

namespace vel {

class WindowFullscreenPort final : public FullscreenPort {
    Q_OBJECT
public:
    using WindowOf = std::function<QWindow *()>;
    // Without a lookup, the application's own window.
    explicit WindowFullscreenPort(WindowOf windowOf = {}, QObject *parent = nullptr);

    bool isSupported() const override { return true; }
    bool isFullscreen() const override;
    // Leaving fullscreen restores a maximised window as maximised.
    void setFullscreen(bool fullscreen) override;

private:
    QWindow *window() const;
    void track(QWindow *window) const;

    WindowOf m_windowOf;
    mutable QPointer<QWindow> m_tracked;
    mutable bool m_lastFullscreen = false;
    QWindow::Visibility m_restoreTo = QWindow::Windowed;
};

// Makes the window port the process-wide fullscreen port. Call once after the
// application object exists.
void installWindowFullscreenPort();

} // namespace vel

#pragma once
// Fullscreen of the application window (the video page offers it). The
// interface stays free of window types so logic can ask and tests can fake it;
// the implementation that drives the real window lives with the views.

#include <QObject>

namespace vel {

class FullscreenPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether this host can show the window full screen at all.
    virtual bool isSupported() const = 0;
    virtual bool isFullscreen() const = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    void toggle() { setFullscreen(!isFullscreen()); }

signals:
    // After the window entered or left fullscreen, whoever asked for it.
    void fullscreenChanged();
};

// Until the views install the window port (and in processes without windows).
class UnavailableFullscreenPort final : public FullscreenPort {
    Q_OBJECT
public:
    using FullscreenPort::FullscreenPort;
    bool isSupported() const override { return false; }
    bool isFullscreen() const override { return false; }
    void setFullscreen(bool) override {}
};

} // namespace vel

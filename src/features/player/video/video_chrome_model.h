#pragma once
// When the video chrome shows and hides, and what a key does to it. The view
// forwards pointer, key, focus and playback changes; the model answers with
// its visibility and asks the view (by signal) to move the focus.

#include "core/models/media_kind.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace vel {

class FullscreenPort;

class VideoChromeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool accessibleNavigation READ accessibleNavigation WRITE setAccessibleNavigation NOTIFY accessibleNavigationChanged)
    Q_PROPERTY(bool overlayOpen READ overlayOpen WRITE setOverlayOpen NOTIFY overlayOpenChanged)
    Q_PROPERTY(bool isFullscreen READ isFullscreen NOTIFY fullscreenChanged)
    Q_PROPERTY(bool indicatorShown READ indicatorShown NOTIFY indicatorChanged)
    Q_PROPERTY(bool indicatorForward READ indicatorForward NOTIFY indicatorChanged)
    Q_PROPERTY(int indicatorKey READ indicatorKey NOTIFY indicatorChanged)
    Q_PROPERTY(int indicatorSeconds READ indicatorSeconds NOTIFY indicatorChanged)
    Q_PROPERTY(double seekBandHeight READ seekBandHeight WRITE setSeekBandHeight NOTIFY measuresChanged)
    Q_PROPERTY(double slotChildHeight READ slotChildHeight WRITE setSlotChildHeight NOTIFY measuresChanged)
    Q_PROPERTY(double slotBottom READ slotBottom NOTIFY measuresChanged)
    Q_PROPERTY(double subtitleBottom READ subtitleBottom NOTIFY subtitleBottomChanged)

public:
    static constexpr Millis kAutoHide{3000};
    static constexpr Millis kIndicator{800};

    // Null scheduler: the system one; null port: the process-wide fullscreen port.
    explicit VideoChromeModel(QObject *parent = nullptr);
    VideoChromeModel(Scheduler &scheduler, FullscreenPort *fullscreen, QObject *parent = nullptr);
    ~VideoChromeModel() override;

    bool controlsVisible() const { return m_visible; }
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    bool accessibleNavigation() const { return m_accessible; }
    void setAccessibleNavigation(bool on);
    bool overlayOpen() const { return m_overlayOpen; }
    void setOverlayOpen(bool open);
    bool isFullscreen() const { return m_fullscreen; }
    bool indicatorShown() const { return m_indicatorShown; }
    bool indicatorForward() const { return m_indicatorForward; }
    int indicatorKey() const { return m_indicatorKey; }
    int indicatorSeconds() const { return m_indicatorSeconds; }
    double seekBandHeight() const { return m_seekBand; }
    void setSeekBandHeight(double h);
    double slotChildHeight() const { return m_slotChild; }
    void setSlotChildHeight(double h);
    // 190 until the seek band was measured.
    double slotBottom() const { return m_seekBand > 0 ? m_seekBand + 12 : 190; }
    // Where the subtitle's bottom edge sits above the video's: 24, lifted
    // over the seek band and the transport row while the chrome shows, so
    // the controls never hide the line being spoken.
    static constexpr double kSubtitleInset = 24;
    double subtitleBottom() const { return m_visible ? std::max(slotBottom(), kSubtitleInset) : kSubtitleInset; }
    // Room the side cards leave for the skip slot; 0 for none.
    Q_INVOKABLE double bottomReserve(bool hasSlot) const;
    bool autoHideArmed() const { return m_autoHide.isActive(); }

    Q_INVOKABLE void toggleControls();
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void pointerDown();
    Q_INVOKABLE void pointerUp();
    // The surface's own key handler. True: the key is consumed. `surfaceHasFocus`:
    // the surface itself (not a control in the chrome) holds the focus.
    Q_INVOKABLE bool onSurfaceKey(int key, bool surfaceHasFocus);
    // Every key the window sees while focus is inside the surface; never consumes.
    Q_INVOKABLE void onAnyKey();
    Q_INVOKABLE void wakeControls(bool surfaceHasFocus);
    // The seek offset in ms for a double tap at x of `width`, 0 for none.
    Q_INVOKABLE qint64 doubleTap(double x, double width, vel::catalog::MediaKind kind);
    Q_INVOKABLE void toggleFullscreen();
    // The surface is going away: fullscreen off, timers stopped.
    Q_INVOKABLE void dispose();

    static bool isBackKey(int key);

signals:
    void controlsVisibleChanged();
    void playingChanged();
    void accessibleNavigationChanged();
    void overlayOpenChanged();
    void fullscreenChanged();
    void indicatorChanged();
    void measuresChanged();
    void subtitleBottomChanged();
    // The chrome is about to hide with focus inside it: focus the surface.
    void focusSurfaceRequested();
    // After the next frame: focus the last control of the chrome (else its first).
    void restoreChromeFocusRequested();

private:
    bool autoHideAllowed() const { return !m_accessible && m_playing; }
    void scheduleAutoHide();
    void hideControls();
    void setVisible(bool visible);
    void applyFullscreen(bool on);

    Scheduler &m_scheduler;
    FullscreenPort *m_port = nullptr;
    bool m_visible = true;
    bool m_playing = false;
    bool m_accessible = false;
    bool m_overlayOpen = true;
    bool m_fullscreen = false;
    bool m_pointerHeld = false;
    bool m_disposed = false;
    bool m_indicatorShown = false;
    bool m_indicatorForward = false;
    int m_indicatorKey = 0;
    int m_indicatorSeconds = 0;
    double m_seekBand = 0;
    double m_slotChild = 0;
    TimerHandle m_autoHide;
    TimerHandle m_indicatorTimer;
    LifeToken m_life;
};

} // namespace vel

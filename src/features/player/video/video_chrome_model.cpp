/*
 * Decides when the video controls are on screen, and keeps the double-tap indicator and fullscreen
 * state beside them. Showing the controls arms a single auto-hide timer, which runs only during
 * playback without accessible navigation; activity rearms it, while a pause or a held pointer
 * cancels it. Both timers go through the scheduler, and their callbacks check a life watch and
 * m_disposed before touching the model. dispose() is final: afterwards no timer is armed and most
 * inputs are ignored.
 */
#include "video_chrome_model.h"

#include "core/platform/fullscreen_port.h"
#include "core/platform/platform_ports.h"
#include "core/playback/session/media_keys.h"

#include <QDebug>

#include <cmath>
#include <exception>

namespace vel {

VideoChromeModel::VideoChromeModel(QObject *parent) : VideoChromeModel(systemScheduler(), nullptr, parent) {}

VideoChromeModel::VideoChromeModel(Scheduler &scheduler, FullscreenPort *fullscreen, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_port(fullscreen) {
    // subtitleBottom is computed from both the visibility and the measured heights, so either
    // change has to announce it.
    connect(this, &VideoChromeModel::controlsVisibleChanged, this, &VideoChromeModel::subtitleBottomChanged);
    connect(this, &VideoChromeModel::measuresChanged, this, &VideoChromeModel::subtitleBottomChanged);
    scheduleAutoHide();
}

VideoChromeModel::~VideoChromeModel() {
    // Ends the life token first, so a callback still queued finds its watch dead.
    m_life.end();
    dispose();
}

void VideoChromeModel::setPlaying(bool playing) {
    if (playing == m_playing || m_disposed)
        return;
    m_playing = playing;
    emit playingChanged();
    if (!playing) {
        m_autoHide.cancel();
        // A paused video keeps its controls up: they return here, and autoHideAllowed() refuses a
        // timer until playback resumes.
        if (!m_visible)
            setVisible(true);
    } else if (m_visible && !m_pointerHeld) {
        scheduleAutoHide();
    }
}

void VideoChromeModel::setAccessibleNavigation(bool on) {
    if (on == m_accessible)
        return;
    m_accessible = on;
    emit accessibleNavigationChanged();
    if (on) {
        m_autoHide.cancel();
        setVisible(true);
    } else if (m_visible) {
        scheduleAutoHide();
    }
}

void VideoChromeModel::setOverlayOpen(bool open) {
    if (open == m_overlayOpen || m_disposed)
        return;
    m_overlayOpen = open;
    emit overlayOpenChanged();
    if (open) {
        showControls();
        return;
    }
    // Closing the overlay drops whatever would outlast it: the pending hide, the indicator and
    // fullscreen. The visibility is left as it is.
    m_autoHide.cancel();
    m_indicatorTimer.cancel();
    if (m_indicatorShown) {
        m_indicatorShown = false;
        emit indicatorChanged();
    }
    if (m_fullscreen) {
        m_fullscreen = false;
        emit fullscreenChanged();
        applyFullscreen(false);
    }
}

void VideoChromeModel::setSeekBandHeight(double h) {
    // Changes under half a unit are dropped to spare bindings from layout jitter. The comparison
    // is with the last stored value, so small steps still add up until they count.
    if (std::abs(h - m_seekBand) < 0.5)
        return;
    m_seekBand = h;
    emit measuresChanged();
}

void VideoChromeModel::setSlotChildHeight(double h) {
    if (std::abs(h - m_slotChild) < 0.5)
        return;
    m_slotChild = h;
    emit measuresChanged();
}

double VideoChromeModel::bottomReserve(bool hasSlot) const {
    if (!hasSlot || m_slotChild <= 0)
        return 0;
    // The slot's own height, its distance from the bottom and a gap of 8. With a seek band of 60
    // and a slot child of 40 this is 40 + 72 + 8 = 120; before the band is measured, 40 + 190 + 8
    // = 238.
    return m_slotChild + slotBottom() + 8;
}

void VideoChromeModel::scheduleAutoHide() {
    m_autoHide.cancel();
    if (!autoHideAllowed() || m_disposed)
        return;
    const LifeWatch alive = m_life.watch();
    m_autoHide = m_scheduler.singleShot(kAutoHide, [this, alive] {
        if (!alive || m_disposed)
            return;
        m_autoHide = {};
        // Asked again on firing, because the conditions checked when arming may have changed
        // during the wait.
        if (autoHideAllowed())
            hideControls();
    });
}

void VideoChromeModel::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit controlsVisibleChanged();
}

void VideoChromeModel::hideControls() {
    // Must come before the hide, while the focused control is still showing, so focus moves to the
    // surface instead of being lost with the chrome.
    emit focusSurfaceRequested();
    setVisible(false);
}

void VideoChromeModel::showControls() {
    setVisible(true);
    scheduleAutoHide();
}

void VideoChromeModel::toggleControls() {
    if (m_visible) {
        m_autoHide.cancel();
        hideControls();
    } else {
        showControls();
    }
}

void VideoChromeModel::pointerDown() {
    m_pointerHeld = true;
    // No hide while the pointer is down; pointerUp() starts a fresh full wait.
    m_autoHide.cancel();
}

void VideoChromeModel::pointerUp() {
    m_pointerHeld = false;
    if (m_visible)
        scheduleAutoHide();
}

bool VideoChromeModel::isBackKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Back;
}

bool VideoChromeModel::onSurfaceKey(int key, bool surfaceHasFocus) {
    // With the controls up, keys belong to them; Back and Escape pass on even when hidden, so they
    // can leave the player. Any other key wakes the controls and is consumed, except a media key,
    // which wakes them and still reaches its own handler.
    if (m_visible || isBackKey(key))
        return false;
    wakeControls(surfaceHasFocus);
    return !isMediaKey(key);
}

void VideoChromeModel::onAnyKey() {
    if (m_visible)
        scheduleAutoHide();
}

void VideoChromeModel::wakeControls(bool surfaceHasFocus) {
    showControls();
    if (surfaceHasFocus)
        emit restoreChromeFocusRequested();
}

qint64 VideoChromeModel::doubleTap(double x, double width, catalog::MediaKind kind) {
    const auto skip = TransportSkipSet::forKind(kind);
    if (!skip || width <= 0 || m_disposed)
        return 0;
    // The exact middle counts as forward. At width 400, x = 200 takes the kind's forward step,
    // while x = 199 goes back 15 s: the indicator shows 15 and the result is -15000.
    const bool forward = x >= width / 2;
    const Micros step = forward ? skip->forward : Micros(-15'000'000);
    m_indicatorTimer.cancel();
    m_indicatorShown = true;
    m_indicatorForward = forward;
    m_indicatorSeconds = int(std::abs(step.count()) / 1'000'000);
    // Grows with every accepted tap, so a repeat in the same direction still changes a property
    // the view can react to.
    ++m_indicatorKey;
    emit indicatorChanged();
    const LifeWatch alive = m_life.watch();
    m_indicatorTimer = m_scheduler.singleShot(kIndicator, [this, alive] {
        if (!alive || m_disposed)
            return;
        m_indicatorShown = false;
        emit indicatorChanged();
    });
    return std::chrono::duration_cast<Millis>(step).count();
}

void VideoChromeModel::toggleFullscreen() {
    m_fullscreen = !m_fullscreen;
    emit fullscreenChanged();
    applyFullscreen(m_fullscreen);
}

void VideoChromeModel::applyFullscreen(bool on) {
    try {
        FullscreenPort &port = m_port ? *m_port : fullscreenPort();
        // An unsupported port takes the same path as one that throws: a debug line, and playback
        // carries on.
        if (!port.isSupported())
            throw std::runtime_error("fullscreen is not available in this window");
        port.setFullscreen(on);
    } catch (const std::exception &error) {
        qDebug().noquote() << "fullscreen orientation/UI toggle failed, continuing: " + QString::fromUtf8(error.what());
    }
}

void VideoChromeModel::dispose() {
    if (m_disposed)
        return;
    m_autoHide.cancel();
    m_indicatorTimer.cancel();
    if (m_fullscreen) {
        m_fullscreen = false;
        applyFullscreen(false);
    }
    // Set last, once the timers are cancelled and fullscreen is left; a second call, such as the
    // destructor's after the view's, returns at the top.
    m_disposed = true;
}

} // namespace vel

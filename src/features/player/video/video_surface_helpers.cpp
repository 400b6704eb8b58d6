/*
 * Relays a window's key presses as signals and reports whether accessibility is active. The key
 * filter sits on one window at a time and lets the events go on. The accessibility objects share
 * one list and one override: a platform change or a new override makes each listed object emit
 * activeChanged, and listeners then read active() again.
 */
#include "video_surface_helpers.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QList>

namespace vel {

WindowKeyFilter::~WindowKeyFilter() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowKeyFilter::setWindow(QQuickWindow *window) {
    if (window == m_window)
        return;
    // Without this the old window's keys would still be reported beside the new one's. A window
    // destroyed meanwhile has already turned the QPointer null.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

bool WindowKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress)
        emit keyPressed(static_cast<QKeyEvent *>(event)->key());
    // The base class answers false, so the key still reaches the window.
    return QObject::eventFilter(watched, event);
}

namespace {
std::optional<bool> g_accessibleOverride;
QList<AccessibleNavigation *> &accessibleProbes() {
    static QList<AccessibleNavigation *> probes;
    return probes;
}
void notifyAccessibleProbes(bool) {
    for (auto *probe : accessibleProbes())
        emit probe->activeChanged();
}
struct AccessibleActivationObserver final : QAccessible::ActivationObserver {
    void accessibilityActiveChanged(bool active) override { notifyAccessibleProbes(active); }
};
} // namespace

AccessibleNavigation::AccessibleNavigation(QObject *parent) : QObject(parent) {
    // Lives as long as the process, as the observer list keeps a plain
    // pointer to it; a static object, so nothing is left unowned at exit.
    static AccessibleActivationObserver observer;
    static const bool installed = [] {
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    (void)installed;
    accessibleProbes().append(this);
}

AccessibleNavigation::~AccessibleNavigation() { accessibleProbes().removeAll(this); }

bool AccessibleNavigation::active() const { return g_accessibleOverride.value_or(QAccessible::isActive()); }

void AccessibleNavigation::setOverrideForTests(std::optional<bool> active) {
    // Stored before the signal, because listeners respond by reading active().
    g_accessibleOverride = active;
    notifyAccessibleProbes(active.value_or(false));
}

} // namespace vel

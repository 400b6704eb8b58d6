#include "app/shell/page_unit_warm_up.h"

#include "app/shell/deferred_route.h"

#include <QQmlEngine>
#include <QTimer>

namespace vel {

PageUnitWarmUp::PageUnitWarmUp(QObject *parent) : QObject(parent) {}

void PageUnitWarmUp::setWindow(QQuickWindow *window) {
    if (window == m_window) return;
    m_window = window;
    emit windowChanged();
    watch();
}

void PageUnitWarmUp::componentComplete() {
    m_complete = true;
    watch();
}

void PageUnitWarmUp::watch() {
    QObject::disconnect(m_swapped);
    if (!m_complete || !m_window) return;
    // Swapped where the frame is drawn (the render thread, when there is
    // one); acted on here.
    m_swapped = connect(m_window, &QQuickWindow::frameSwapped, this, &PageUnitWarmUp::frameShown,
                        Qt::QueuedConnection);
}

void PageUnitWarmUp::frameShown() {
    QObject::disconnect(m_swapped);
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) return;
    // After the turn that follows the frame: the start-up's own work queued
    // meanwhile goes first.
    QTimer::singleShot(0, engine, [engine = QPointer<QQmlEngine>(engine)] { startPageUnitWarmUp(engine); });
}

} // namespace vel

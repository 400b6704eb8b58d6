/*
 * Turns raw pointer events of the window into scroll reports for one followed scroll view. Setting
 * the area installs an event filter on its window; a press, wheel turn or touch start then walks
 * the item tree for the outermost flickable under the point and follows it if it scrolls
 * vertically. From there the flickable's own signals drive the reports, measured against the last
 * position stored when following began.
 */
#include "app/shell/shell_scroll_watch.h"

#include <QEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>
#include <QWheelEvent>

#include <optional>

namespace vel {

namespace {

// Flickable's own flags: horizontal 0x1, vertical 0x2; "auto" (0) and "auto
// if needed" (0x7) follow the content's size.
constexpr int kHorizontalFlick = 0x1;
constexpr int kVerticalFlick = 0x2;
constexpr int kAutoFlickIfNeeded = 0x7;

// Matched by class name because Qt keeps QQuickFlickable's header private; subclasses such as
// ListView match too.
bool isFlickable(const QQuickItem *item) { return item->inherits("QQuickFlickable"); }

} // namespace

ShellScrollWatch::ShellScrollWatch(QObject *parent) : QObject(parent) {}

ShellScrollWatch::~ShellScrollWatch() {
    if (m_window) m_window->removeEventFilter(this);
}

void ShellScrollWatch::setArea(QQuickItem *area) {
    if (area == m_area) return;
    if (m_area) disconnect(m_windowChange);
    m_area = area;
    if (m_area) {
        // The area may join a window later or move to another one, so the filter has to move with
        // it.
        m_windowChange = connect(m_area, &QQuickItem::windowChanged, this,
                                 [this](QQuickWindow *window) { attachToWindow(window); });
    }
    attachToWindow(m_area ? m_area->window() : nullptr);
    emit areaChanged();
}

void ShellScrollWatch::attachToWindow(QQuickWindow *window) {
    if (window == m_window) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
}

// An explicit vertical flag decides at once. The two automatic modes compare sizes: content 900
// high in a view of 600 scrolls, 600 in 600 does not.
bool ShellScrollWatch::scrollsVertically(const QQuickItem *flickable) {
    const int direction = flickable->property("flickableDirection").toInt();
    if (direction == kVerticalFlick || direction == (kVerticalFlick | kHorizontalFlick)) return true;
    if (direction != 0 && direction != kAutoFlickIfNeeded) return false;
    return flickable->property("contentHeight").toReal() > flickable->height();
}

QQuickItem *ShellScrollWatch::outermostFlickableAt(QQuickItem *root, QPointF scenePoint) {
    if (!root) return nullptr;
    const auto children = root->childItems();
    // Topmost first, as the pointer would reach them.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        if (!child->isVisible() || !child->isEnabled()) continue;
        if (isFlickable(child)) {
            // Returning here without descending is what makes the result the outermost one. A
            // flickable that misses the point is skipped with its whole subtree, while plain items
            // are searched without a bounds test, since children may lie outside their parent.
            if (child->contains(child->mapFromScene(scenePoint))) return child;
            continue;
        }
        if (QQuickItem *found = outermostFlickableAt(child, scenePoint)) return found;
    }
    return nullptr;
}

bool ShellScrollWatch::eventFilter(QObject *watched, QEvent *event) {
    std::optional<QPointF> at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel: at = static_cast<QSinglePointEvent *>(event)->scenePosition(); break;
    case QEvent::TouchBegin: {
        const auto &points = static_cast<QTouchEvent *>(event)->points();
        if (!points.isEmpty()) at = points.first().scenePosition();
        break;
    }
    default: break;
    }
    // A wheel turns many times a second: while it stays over the page
    // followed, the tree is not walked again.
    const bool stillOverFollowed = event->type() == QEvent::Wheel && at && m_followed && m_followed->isVisible()
                                   && m_followed->contains(m_followed->mapFromScene(*at));
    if (at && !stillOverFollowed && m_area && m_area->isVisible()) {
        QQuickItem *flickable = outermostFlickableAt(m_area, *at);
        // A press over nothing that scrolls vertically ends the following, so reports stop until a
        // later event finds a page.
        follow(flickable && scrollsVertically(flickable) ? flickable : nullptr);
    }
    // The base class returns false, so the event still reaches the page.
    return QObject::eventFilter(watched, event);
}

qreal ShellScrollWatch::offsetOf() const {
    if (!m_followed) return 0;
    // originY can shift in item views as they estimate their content, so the top is not always 0:
    // contentY -120 with originY -200 is an offset of 80.
    return m_followed->property("contentY").toReal() - m_followed->property("originY").toReal();
}

void ShellScrollWatch::follow(QQuickItem *flickable) {
    if (flickable == m_followed) return;
    for (const auto &c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    m_followed = flickable;
    if (m_followed) {
        // Starting from the current position keeps the first delta from being a jump from the
        // previous page's offset.
        m_lastY = m_followed->property("contentY").toReal();
        // String-based connections, because the signals belong to a class known here only as
        // QQuickItem.
        m_connections.append(connect(m_followed, SIGNAL(contentYChanged()), this, SLOT(deliverContentY())));
        m_connections.append(connect(m_followed, SIGNAL(movementEnded()), this, SLOT(deliverMovementEnded())));
    }
    emit followedChanged();
}

void ShellScrollWatch::deliverContentY() {
    if (!m_followed) return;
    const qreal y = m_followed->property("contentY").toReal();
    const qreal delta = y - m_lastY;
    m_lastY = y;
    emit scrolled(delta, offsetOf(), m_followed->property("dragging").toBool());
}

void ShellScrollWatch::deliverMovementEnded() {
    if (m_followed) emit scrollEnded(offsetOf());
}

} // namespace vel

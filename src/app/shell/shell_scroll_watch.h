#pragma once
// Follows the scrolling of the page under the pointer for the shell: the
// outermost scroll view under a press or a wheel turn inside `area`, when it
// scrolls vertically, reports every change of its offset (and whether a drag
// made it) and the end of each movement. A horizontal one there (a rail with
// nothing vertical around it) and scroll views nested inside another report
// nothing. Pages need not know the shell listens.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vel {

class ShellScrollWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *area READ area WRITE setArea NOTIFY areaChanged)
    // The scroll view now followed; null before the first press.
    Q_PROPERTY(QQuickItem *followed READ followed NOTIFY followedChanged)
public:
    explicit ShellScrollWatch(QObject *parent = nullptr);
    ~ShellScrollWatch() override;

    QQuickItem *area() const { return m_area; }
    void setArea(QQuickItem *area);
    QQuickItem *followed() const { return m_followed; }

    // The outermost scroll view under `scenePoint` below `root`, whatever
    // its direction; null when there is none.
    static QQuickItem *outermostFlickableAt(QQuickItem *root, QPointF scenePoint);
    static bool scrollsVertically(const QQuickItem *flickable);

signals:
    void areaChanged();
    void followedChanged();
    // `delta` is the change of the offset since the last report (down the
    // content is positive), `offset` the distance from the top.
    void scrolled(qreal delta, qreal offset, bool byDrag);
    void scrollEnded(qreal offset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void deliverContentY();
    void deliverMovementEnded();

private:
    void attachToWindow(QQuickWindow *window);
    void follow(QQuickItem *flickable);
    qreal offsetOf() const;

    QPointer<QQuickItem> m_area;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_followed;
    qreal m_lastY = 0;
    QMetaObject::Connection m_windowChange;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vel

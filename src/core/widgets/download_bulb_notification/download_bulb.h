#pragma once
// The download bulb: a glowing dot that flies from the control that started a
// download to the shell's Downloads button. Callers capture the control's
// centre when it is pressed and fire once the download has been queued.
// QML singleton `DownloadBulb`.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace vel {

class DownloadBulb : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DownloadBulb &instance();
    static DownloadBulb *create(QQmlEngine *, QJSEngine *);

    // Keeps the centre of a laid-out control attached to a window; otherwise
    // the last origin stays as it was.
    Q_INVOKABLE void captureOrigin(QQuickItem *control);
    // Nothing without an origin, a shell target or a window to draw on.
    Q_INVOKABLE void fireFrom(QQuickItem *context, const QVariant &origin);
    Q_INVOKABLE void fireFromLastOrigin(QQuickItem *context);
    Q_INVOKABLE bool hasLastOrigin() const { return m_lastOrigin.has_value(); }
    // The last origin (a point, or nothing), forgotten as it is taken.
    Q_INVOKABLE QVariant takeLastOrigin();
    // fireFrom for a caller that holds no view of its own, only the window.
    Q_INVOKABLE void fireInWindow(QObject *window, const QVariant &origin);

    // The number of bulbs flying now (tests).
    Q_INVOKABLE int flying() const { return m_flying; }

private:
    DownloadBulb() = default;
    std::optional<QPointF> m_lastOrigin;
    int m_flying = 0;
};

} // namespace vel

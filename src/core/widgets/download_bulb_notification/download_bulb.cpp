/*
 * Puts a flying bulb item on a window's content, starting from a point remembered earlier or
 * passed in. captureOrigin stores a single scene point, the two last-origin methods use it up, and
 * the firing methods all end in fireFrom, which reads the end point through QML and creates the
 * item.
 */
#include "download_bulb.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace vel {

DownloadBulb &DownloadBulb::instance() {
    static auto *bulb = new DownloadBulb;
    return *bulb;
}

DownloadBulb *DownloadBulb::create(QQmlEngine *, QJSEngine *) {
    // An engine deletes the singleton it gets from create() unless C++ keeps ownership; this
    // object must outlive it for callers of instance().
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void DownloadBulb::captureOrigin(QQuickItem *control) {
    if (!control || !control->window() || control->width() <= 0 || control->height() <= 0) return;
    m_lastOrigin = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
}

void DownloadBulb::fireFromLastOrigin(QQuickItem *context) {
    const std::optional<QPointF> origin = m_lastOrigin;
    // Forgotten before firing, so a fire that draws nothing still uses up the origin.
    m_lastOrigin.reset();
    fireFrom(context, origin ? QVariant(*origin) : QVariant());
}

QVariant DownloadBulb::takeLastOrigin() {
    const std::optional<QPointF> origin = std::exchange(m_lastOrigin, std::nullopt);
    return origin ? QVariant(*origin) : QVariant();
}

void DownloadBulb::fireInWindow(QObject *window, const QVariant &origin) {
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    if (!quickWindow) return;
    // The shell's target is read in the scope of a view; the window's own
    // content item belongs to none, its views do.
    const auto views = quickWindow->contentItem()->childItems();
    for (QQuickItem *view : views) {
        if (!qmlContext(view)) continue;
        // Only the first view with a QML context is tried, even if fireFrom then draws nothing.
        fireFrom(view, origin);
        return;
    }
}

void DownloadBulb::fireFrom(QQuickItem *context, const QVariant &origin) {
    if (!origin.isValid() || origin.isNull() || !context || !context->window()) return;
    QQmlEngine *engine = qmlEngine(context);
    if (!engine) return;
    // The shell's scope is a QML singleton of the caller's module.
    QQmlExpression read(qmlContext(context), context, QStringLiteral("AppShellScope.downloadsFabPosition"));
    const QVariant target = read.evaluate();
    if (read.hasError()) return;
    if (!target.isValid() || target.isNull() || !target.canConvert<QPointF>()) return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Velnoria/core/widgets/download_bulb_notification/"
                                                         "DownloadBulbNotification.qml")));
    QQuickItem *overlay = context->window()->contentItem();
    QObject *created = component.createWithInitialProperties(
        {{QStringLiteral("origin"), origin.toPointF()}, {QStringLiteral("target"), target.toPointF()}},
        qmlContext(context));
    auto *bulb = qobject_cast<QQuickItem *>(created);
    if (!bulb) {
        qWarning("download bulb: %s", qPrintable(component.errorString()));
        delete created;
        return;
    }
    // This sets the visual parent only; the item's lifetime is ended by deleteLater below.
    bulb->setParentItem(overlay);
    bulb->setZ(1e6);
    ++m_flying;
    // Counted down on destruction rather than on finished(), so a bulb removed early, with its
    // window for example, is also subtracted.
    connect(bulb, &QObject::destroyed, this, [this] { --m_flying; });
    // finished() comes from the QML type, so it can only be connected by name.
    connect(bulb, SIGNAL(finished()), bulb, SLOT(deleteLater()));
}

} // namespace vel

#pragma once
// Opens the app's real root window at a location, with no start-up gate, and
// waits until it is shown and active: keys then reach it as a person's do.

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

namespace vel::test {

inline QQuickWindow *showAppWindow(QQmlApplicationEngine &engine, const QString &location) {
    engine.addImportPath(QStringLiteral(":/"));
    engine.setInitialProperties({{QStringLiteral("initialLocation"), location}});
    engine.load(QUrl(QStringLiteral("qrc:/Velnoria/app/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window || !QTest::qWaitForWindowExposed(window)) return nullptr;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

} // namespace vel::test

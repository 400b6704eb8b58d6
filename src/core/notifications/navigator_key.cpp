/*
 * Keeps the current root view in one process-wide object shared by QML and C++, and signals both
 * its replacement and its destruction.
 */
#include "core/notifications/navigator_key.h"

#include <QQmlEngine>

namespace vel {

NavigatorKey::NavigatorKey(QString label, QObject *parent) : QObject(parent), m_label(std::move(label)) {}

NavigatorKey *NavigatorKey::create(QQmlEngine *, QJSEngine *) {
    NavigatorKey *key = &pushNotificationNavigatorKey();
    // This is the process-wide object, not one made for the engine, so the engine must not delete
    // it.
    QQmlEngine::setObjectOwnership(key, QQmlEngine::CppOwnership);
    return key;
}

void NavigatorKey::setContext(QObject *context) {
    if (m_context == context) return;
    if (m_context) disconnect(m_context, nullptr, this, nullptr);
    m_context = context;
    // QPointer is already null when destroyed is emitted, so passing the signal on is enough.
    if (context) connect(context, &QObject::destroyed, this, &NavigatorKey::contextChanged);
    emit contextChanged();
}

void NavigatorKey::release(QObject *context) {
    if (m_context == context) setContext(nullptr);
}

NavigatorKey &pushNotificationNavigatorKey() {
    static auto *key = new NavigatorKey(QStringLiteral("pushNotificationNavigatorKey"));
    return *key;
}

} // namespace vel

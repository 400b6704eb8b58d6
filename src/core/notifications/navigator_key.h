#pragma once
// The key of the root navigator: the route host holds it while it is on
// screen, so a notification banner can tell whether there is a window to show
// it in without reaching into any page.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class NavigatorKey : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PushNotificationNavigatorKey)
    QML_SINGLETON
    Q_PROPERTY(QObject *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString label READ label CONSTANT)
public:
    explicit NavigatorKey(QString label, QObject *parent = nullptr);
    static NavigatorKey *create(QQmlEngine *, QJSEngine *);

    QString label() const { return m_label; }
    // The root view holding the key, or null while none is shown.
    QObject *context() const { return m_context; }
    void setContext(QObject *context);
    // Releases the key only when `context` still holds it.
    Q_INVOKABLE void release(QObject *context);
    bool hasContext() const { return !m_context.isNull(); }

signals:
    void contextChanged();

private:
    QString m_label;
    QPointer<QObject> m_context;
};

NavigatorKey &pushNotificationNavigatorKey();

} // namespace vel

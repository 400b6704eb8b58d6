#pragma once
// Short notices for the user ("Added to Road", a push banner): any layer asks
// here, and the shell shows them as toasts; until it does the last one is
// only kept. Every notice has a kind, which the toast's look tells apart: a
// failure must not read like a confirmation.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel::chrome {

class ChromeToasts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString lastText READ lastText NOTIFY requested)
    Q_PROPERTY(Kind lastKind READ lastKind NOTIFY requested)
public:
    enum Kind { Information, Success, Error };
    Q_ENUM(Kind)

    static ChromeToasts &instance();
    static ChromeToasts *create(QQmlEngine *, QJSEngine *);

    QString lastText() const { return m_lastText; }
    Kind lastKind() const { return m_lastKind; }
    Q_INVOKABLE void show(const QString &text, vel::chrome::ChromeToasts::Kind kind = Information);
    void success(const QString &text) { show(text, Success); }
    void error(const QString &text) { show(text, Error); }
    Q_INVOKABLE void clear();

signals:
    void requested(const QString &text);

private:
    ChromeToasts() = default;
    QString m_lastText;
    Kind m_lastKind = Information;
};

} // namespace vel::chrome

#pragma once
// Short notices for the user ("Added to Road", a push banner): any layer asks
// here, and the shell shows them as toasts; until it does the last one is
// only kept.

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
public:
    static ChromeToasts &instance();
    static ChromeToasts *create(QQmlEngine *, QJSEngine *);

    QString lastText() const { return m_lastText; }
    Q_INVOKABLE void show(const QString &text);
    Q_INVOKABLE void clear();

signals:
    void requested(const QString &text);

private:
    ChromeToasts() = default;
    QString m_lastText;
};

} // namespace vel::chrome

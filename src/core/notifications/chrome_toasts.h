#pragma once
// Short notices for the user ("Added to Road", a push banner): any layer asks
// here, and the shell shows them as toasts; until it does the last one is
// only kept. Every notice has a kind, which the toast's look tells apart: a
// failure must not read like a confirmation. Notices show at the top of the
// window unless the asker wants the toast's own place at the bottom.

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
    Q_PROPERTY(Position lastPosition READ lastPosition NOTIFY requested)
public:
    enum Kind { Information, Success, Error };
    Q_ENUM(Kind)
    enum Position { Top, Bottom };
    Q_ENUM(Position)

    static ChromeToasts &instance();
    static ChromeToasts *create(QQmlEngine *, QJSEngine *);

    QString lastText() const { return m_lastText; }
    Kind lastKind() const { return m_lastKind; }
    Position lastPosition() const { return m_lastPosition; }
    Q_INVOKABLE void show(const QString &text, vel::chrome::ChromeToasts::Kind kind = Information,
                          vel::chrome::ChromeToasts::Position position = Top);
    void success(const QString &text) { show(text, Success); }
    void error(const QString &text) { show(text, Error); }
    Q_INVOKABLE void clear();

signals:
    void requested(const QString &text);

private:
    ChromeToasts() = default;
    QString m_lastText;
    Kind m_lastKind = Information;
    Position m_lastPosition = Top;
};

} // namespace vel::chrome

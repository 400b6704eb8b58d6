#pragma once
// The viewing profile in use. The API client sends it with every authenticated
// request; caches, history, the queue and playlists key their data by it.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class ActiveProfileId : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
public:
    static constexpr const char *kInitialId = "p1";

    // The id an account works under while none of its profiles is known on
    // this device (its first start offline): its own, so it reads nothing of
    // another's, and never sent to the service, which has no such profile.
    static QString unlistedIdFor(const QString &userId);
    static bool isUnlisted(const QString &id);
    // What the service is told: nothing for an unlisted id.
    QString sentValue() const { return isUnlisted(m_value) ? QString() : m_value; }

    QString value() const { return m_value; }
    // A switch of profile: runs as every change of identity does (see
    // IdentityChange), which notifies only when the id actually changes.
    void setValue(const QString &id);

    static ActiveProfileId *create(QQmlEngine *, QJSEngine *);

signals:
    void valueChanged(const QString &id);

private:
    friend ActiveProfileId &activeProfileId();
    friend class IdentityChange;
    ActiveProfileId() = default;
    // The change of identity's own steps: the id moves, and is announced once
    // the holders have taken it.
    void assign(const QString &id) { m_value = id; }
    void announce(const QString &previous);
    QString m_value = QString::fromLatin1(kInitialId);
};

ActiveProfileId &activeProfileId();

} // namespace vel

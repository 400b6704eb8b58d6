#pragma once
// The followed artists of the signed-in user and active profile, in memory.
// The set belongs to one scope (user + profile) at a time: a change of either
// empties it, and the next ensureLoaded fills it again.

#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class FollowsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
public:
    static FollowsController *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE bool isFollowing(const QString &artistId) const;
    bool loaded() const;
    // Completes when the set of the current scope is loaded, or its load failed.
    QCoro::Task<> ensureLoaded();
    QCoro::Task<> refresh();
    void clear();
    void setFollowing(const QString &artistId, bool following);

    // "user id|profile id"; the user part is empty for a guest.
    static QString currentScope();
    // Back to a new controller's state, listeners kept (tests).
    void resetForTests();

signals:
    void changed();

private:
    friend FollowsController &appFollowsController();
    FollowsController() = default;
    void attach();
    void onScopeChanged();
    QCoro::Task<> load();

    QSet<QString> m_ids;
    std::optional<QString> m_loadedScope;
    std::optional<SharedFuture<void>> m_pending;
    bool m_attached = false;
    std::optional<QString> m_lastSeenScope;
};

FollowsController &appFollowsController();

} // namespace vel

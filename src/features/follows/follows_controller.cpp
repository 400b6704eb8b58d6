/*
 * Keeps the set of followed artist ids for one scope and tells listeners when it changes.
 * ensureLoaded starts a load, or joins the one under way, and load fills the set from the current
 * repository. Answers count only while m_loadedScope equals the current scope, so isFollowing is
 * false before a load and after a switch. Session and profile signals lead to onScopeChanged,
 * which drops a set that belongs to another scope.
 */
#include "features/follows/follows_controller.h"

#include "core/network/active_profile.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/follows/follows_repository.h"

#include <QQmlEngine>
#include <QPointer>

namespace vel {

FollowsController &appFollowsController() {
    static FollowsController *controller = new FollowsController();
    return *controller;
}

FollowsController *FollowsController::create(QQmlEngine *, QJSEngine *) {
    FollowsController *controller = &appFollowsController();
    // C++ callers share this object, so the QML engine must not take ownership and delete it.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

QString FollowsController::currentScope() {
    const chrome::SessionPort &session = chrome::sessionPort();
    // A session without a known user id still differs from a guest.
    const QString user = session.hasSession() ? session.userId().value_or(QStringLiteral("signed-in")) : QString();
    return user + QLatin1Char('|') + activeProfileId().value();
}

bool FollowsController::loaded() const { return m_loadedScope && *m_loadedScope == currentScope(); }

bool FollowsController::isFollowing(const QString &artistId) const { return loaded() && m_ids.contains(artistId); }

void FollowsController::attach() {
    if (m_attached) return;
    m_attached = true;
    connect(&activeProfileId(), &ActiveProfileId::valueChanged, this, [this] { onScopeChanged(); });
    connect(&chrome::sessionPort(), &chrome::SessionPort::changed, this, [this] { onScopeChanged(); });
}

void FollowsController::onScopeChanged() {
    const QString scope = currentScope();
    // The session can signal a change that leaves user and profile as they were; such a signal
    // must not empty the set.
    if (m_lastSeenScope == scope) return;
    m_lastSeenScope = scope;
    if (m_loadedScope && *m_loadedScope != scope) clear();
}

QCoro::Task<> FollowsController::ensureLoaded() {
    attach();
    if (loaded()) co_return;
    if (!m_pending) {
        m_pending = SharedFuture<void>::start(load());
        // A load that finishes without waiting resets m_pending before this assignment stores it,
        // so the finished future has to be removed here.
        if (m_pending->isDone()) m_pending.reset();
    }
    if (m_pending) {
        // load resets m_pending before it completes; the local copy keeps the future alive for
        // this wait.
        const SharedFuture<void> pending = *m_pending;
        co_await pending;
    }
}

QCoro::Task<> FollowsController::load() {
    const QPointer<FollowsController> self(this);
    const QString scope = currentScope();
    // The service has no follows for a guest, so the empty set counts as loaded without a request.
    if (remoteFollowsRepository() && !chrome::sessionPort().hasSession()) {
        m_ids.clear();
        m_loadedScope = scope;
        m_pending.reset();
        emit changed();
        co_return;
    }
    try {
        const QStringList ids = co_await appFollowsRepository().ids();
        if (!self) co_return;
        m_pending.reset();
        // An answer for a scope that was left during the wait is dropped, so one profile's follows
        // are not recorded as another's.
        if (currentScope() != scope) co_return;
        m_ids = QSet<QString>(ids.cbegin(), ids.cend());
        m_loadedScope = scope;
        emit changed();
    } catch (...) {
        m_pending.reset();
        if (currentScope() != scope) co_return;
        // m_loadedScope is not set here, so the next ensureLoaded tries again; the error itself
        // does not reach the waiters.
        m_ids.clear();
        emit changed();
    }
}

QCoro::Task<> FollowsController::refresh() {
    m_loadedScope.reset();
    co_await ensureLoaded();
}

void FollowsController::clear() {
    m_ids.clear();
    m_loadedScope.reset();
    emit changed();
}

void FollowsController::setFollowing(const QString &artistId, bool following) {
    // Must be worked out before the set is altered, since afterwards the two states can no longer
    // be told apart.
    const bool changedSet = following ? !m_ids.contains(artistId) : m_ids.contains(artistId);
    if (following)
        m_ids.insert(artistId);
    else
        m_ids.remove(artistId);
    const QString scope = currentScope();
    if (m_loadedScope != scope) m_loadedScope = scope;
    if (changedSet) emit changed();
}

// m_attached stays as it is because the connections remain; clearing it would connect the handlers
// a second time.
void FollowsController::resetForTests() {
    m_ids.clear();
    m_loadedScope.reset();
    m_pending.reset();
    m_lastSeenScope.reset();
}

} // namespace vel

/*
 * Holds one id for C++ and QML alike. A write goes through identityChange() instead of setting
 * m_value here; announce() follows once assign() has moved the id.
 */
#include "core/network/active_profile.h"

#include "core/network/identity_change.h"

#include <QQmlEngine>

namespace vel {

void ActiveProfileId::setValue(const QString &id) {
    if (id == m_value) return;
    identityChange().switchProfile(id);
}

// Compares with the id from before assign(), so a change that ends on the same id emits nothing.
void ActiveProfileId::announce(const QString &previous) {
    if (previous != m_value) emit valueChanged(m_value);
}

namespace {
// No profile id of the service has it.
const QString kUnlistedPrefix = QStringLiteral("unlisted:");
} // namespace

QString ActiveProfileId::unlistedIdFor(const QString &userId) { return kUnlistedPrefix + userId; }

bool ActiveProfileId::isUnlisted(const QString &id) { return id.startsWith(kUnlistedPrefix); }

ActiveProfileId *ActiveProfileId::create(QQmlEngine *, QJSEngine *) {
    ActiveProfileId *instance = &activeProfileId();
    // Otherwise the engine would own the singleton and delete it, while activeProfileId() goes on
    // returning it.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

ActiveProfileId &activeProfileId() {
    static ActiveProfileId *instance = new ActiveProfileId();
    return *instance;
}

} // namespace vel

/*
 * Sends the analytics backend a hashed user id and three user properties, and only what changed
 * since the last sync. A sync compares the snapshot with the remembered values, records the new
 * ones and starts the sends without waiting for them. Forgetting clears that memory, so the next
 * sync sends everything again.
 */
#include "core/analytics/analytics_identity.h"

#include "core/analytics/analytics_service.h"

#include "core/utils/async.h"
#include "core/build_config.h"

#include <QCryptographicHash>

#include <string_view>

namespace vel {

namespace {
// A build setting; changing it re-pseudonymises every user.
const std::string_view kPseudonymSalt = build::kAnalyticsIdSalt;

bool gtmInjected = false;
constexpr bool kWebHost = false;
} // namespace

QString hashAnalyticsUserId(const QString &userId) {
    const QByteArray text = QByteArray(kPseudonymSalt.data(), qsizetype(kPseudonymSalt.size())) + ':' + userId.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// The order of the checks matters: a missing session wins over a missing profile, and the kids
// flag wins over the maturity level. An unlisted level gives "unknown", so arbitrary text is not
// passed on.
QString analyticsProfileKind(bool signedIn, bool hasProfile, bool isKids, const QString &maturityLevel) {
    if (!signedIn) return QStringLiteral("guest");
    if (!hasProfile) return QStringLiteral("unknown");
    if (isKids) return QStringLiteral("kids");
    if (maturityLevel == QLatin1String("kids") || maturityLevel == QLatin1String("teen") ||
        maturityLevel == QLatin1String("adult"))
        return maturityLevel;
    return QStringLiteral("unknown");
}

AnalyticsIdentity::AnalyticsIdentity(ServiceGetter service)
    : m_service(service ? std::move(service) : ServiceGetter([] { return appAnalytics(); })) {}

void AnalyticsIdentity::sync(const AnalyticsIdentitySnapshot &snapshot) {
    std::shared_ptr<AnalyticsService> service = m_service();
    // Nothing is recorded without a service, so the first sync that has one still sends
    // everything.
    if (!service) return;
    std::optional<QString> hashed;
    // An empty id counts as no user; otherwise the digest of the bare salt and colon would be sent
    // as if it were a person.
    if (snapshot.userId && !snapshot.userId->isEmpty()) hashed = hashAnalyticsUserId(*snapshot.userId);
    // m_synced tells "nothing sent yet" from "sent no user": without it a first sync while signed
    // out would compare empty with empty and never send the cleared id.
    if (!m_synced || hashed != m_lastHashedId) {
        m_synced = true;
        m_lastHashedId = hashed;
        fireAndForget(service->setUserId(hashed), QStringLiteral("analytics: "));
    }
    const std::pair<QString, QString> properties[] = {{QStringLiteral("tier"), snapshot.tier},
                                                      {QStringLiteral("app_locale"), snapshot.appLocale},
                                                      {QStringLiteral("profile_kind"), snapshot.profileKind}};
    for (const auto &[name, value] : properties) {
        const auto sent = m_sent.constFind(name);
        if (sent != m_sent.constEnd() && *sent == value) continue;
        m_sent.insert(name, value);
        fireAndForget(service->setUserProperty(name, value), QStringLiteral("analytics: "));
    }
}

void AnalyticsIdentity::forget() {
    m_synced = false;
    m_lastHashedId.reset();
    m_sent.clear();
}

AnalyticsIdentity &appAnalyticsIdentity() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static auto *instance = new AnalyticsIdentity;
    return *instance;
}

void GtmService::setOptIn(bool optedIn) {
    if (!kWebHost || !optedIn || gtmInjected) return;
    gtmInjected = true;
}

bool GtmService::injected() { return gtmInjected; }

} // namespace vel

#pragma once
// Keeps the backend's user id and user properties in step with the signed-in
// user, the active profile and the language. The user id only ever leaves as
// a salted SHA-256 digest.

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class AnalyticsService;

struct AnalyticsIdentitySnapshot {
    std::optional<QString> userId;
    QString tier;
    QString appLocale;
    QString profileKind;
};

// Lower-case hex SHA-256 of "<salt>:<user id>"; the salt is the same in
// every build so one person keeps one pseudonym across versions.
QString hashAnalyticsUserId(const QString &userId);

// "guest" without a session, "unknown" without a profile, "kids" for a kids
// profile, else the maturity level when it is one we know.
QString analyticsProfileKind(bool signedIn, bool hasProfile, bool isKids, const QString &maturityLevel);

class AnalyticsIdentity {
public:
    using ServiceGetter = std::function<std::shared_ptr<AnalyticsService>()>;
    explicit AnalyticsIdentity(ServiceGetter service = {});

    void sync(const AnalyticsIdentitySnapshot &snapshot);
    // The next sync sends the user id and every property again.
    void forget();

private:
    ServiceGetter m_service;
    bool m_synced = false;
    std::optional<QString> m_lastHashedId;
    QMap<QString, QString> m_sent;
};

AnalyticsIdentity &appAnalyticsIdentity();

// The tag-manager container only exists in a web host; on the desktop the
// consent is noted and nothing is loaded.
class GtmService {
public:
    static void setOptIn(bool optedIn);
    static bool injected();
};

} // namespace vel

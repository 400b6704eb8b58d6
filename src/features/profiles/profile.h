#pragma once
// The account's viewing profiles: the value, its JSON form and the data source
// (REST over the shared API client, or three sample profiles in memory while
// no REST source is installed). Which profile is active is ActiveProfileId's
// business; profiles are never cached here, consumers ask the source again.

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace vel {

class ApiClient;

struct Profile {
    QString id;
    QString name;
    // 0..9 as drawn; other values are kept as given and clamped by the views.
    int avatarIndex = 0;
    QString maturityLevel;
    bool isKids = false;

    // Non-negative and the same for the same id on every run.
    std::int64_t artSeed() const;

    bool operator==(const Profile &) const = default;
};

size_t qHash(const Profile &profile, size_t seed = 0) noexcept;

// {"id", "name", "avatar_index", "maturity_level", "is_kids"?}; a missing or
// mistyped required key throws JsonError. "avatar_index" must be an integral
// number (7 or 7.0, not 7.5).
Profile profileFromJson(const Json &json);
// The write body: exactly "name", "avatar_index", "maturity_level", "is_kids".
Json profileWriteBody(int avatarIndex, bool isKids, const QString &maturityLevel, const QString &name);

// A refusal of the sample source, as a message key only.
class ProfileException : public std::exception {
public:
    static constexpr const char *kNotFound = "profile.error.notFound";
    static constexpr const char *kLastProfile = "profile.error.lastProfile";
    explicit ProfileException(QString messageKey)
        : m_key(std::move(messageKey)), m_text("ProfileException(" + m_key.toStdString() + ")") {}
    const QString &messageKey() const { return m_key; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    QString m_key;
    std::string m_text;
};

class ProfileRepository {
public:
    virtual ~ProfileRepository() = default;
    virtual QCoro::Task<QList<Profile>> list() = 0;
    virtual QCoro::Task<Profile> create(int avatarIndex, bool isKids, QString maturityLevel, QString name) = 0;
    virtual QCoro::Task<Profile> update(QString id, int avatarIndex, bool isKids, QString maturityLevel,
                                        QString name) = 0;
    // `delete` is a keyword.
    virtual QCoro::Task<> del(QString id) = 0;
};

// Holds only the client: every call goes to the service.
class RemoteProfileRepository final : public ProfileRepository {
public:
    explicit RemoteProfileRepository(ApiClient &client) : m_client(&client) {}
    QCoro::Task<QList<Profile>> list() override;
    QCoro::Task<Profile> create(int avatarIndex, bool isKids, QString maturityLevel, QString name) override;
    QCoro::Task<Profile> update(QString id, int avatarIndex, bool isKids, QString maturityLevel,
                                QString name) override;
    QCoro::Task<> del(QString id) override;

private:
    ApiClient *m_client;
};

// Three sample profiles in memory; every call completes at once.
class DemoProfileRepository final : public ProfileRepository {
public:
    DemoProfileRepository();
    QCoro::Task<QList<Profile>> list() override;
    QCoro::Task<Profile> create(int avatarIndex, bool isKids, QString maturityLevel, QString name) override;
    QCoro::Task<Profile> update(QString id, int avatarIndex, bool isKids, QString maturityLevel,
                                QString name) override;
    QCoro::Task<> del(QString id) override;

    static QList<Profile> initialProfiles();
    // Back to the three sample profiles (tests).
    void reset() { m_profiles = initialProfiles(); }

private:
    QList<Profile> m_profiles;
};

DemoProfileRepository &demoProfileRepository();
// Start-up: installs one REST source over appApiClient(); later calls do nothing.
QCoro::Task<> initAppProfileRepository();
// Tests: install a REST source over their own client (nullptr uninstalls).
void installRemoteProfileRepository(std::unique_ptr<RemoteProfileRepository> repository);
RemoteProfileRepository *installedRemoteProfileRepository();
// The installed REST source, else the sample one. Read it at each use.
ProfileRepository &appProfileRepository();

} // namespace vel

/*
 * Converts profiles from and to JSON and supplies them from one of two sources behind the same
 * interface. The remote source turns each call into a request and parses the answer, while the
 * demo source edits a list in memory and refuses unknown ids and the removal of the last profile.
 * A single process-wide slot decides between them: appProfileRepository() returns the installed
 * remote source, or the demo one while the slot is empty. initAppProfileRepository() fills the
 * slot, so callers that ask before it has run get the demo data.
 */
#include "features/profiles/profile.h"

#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/utils/clock.h"
#include "core/utils/text_hash.h"

#include <QHashFunctions>

#include <cmath>
#include <limits>
#include <memory>

namespace vel {

std::int64_t Profile::artSeed() const {
    const std::int64_t h = stableTextHash(id);
    // std::abs of the lowest value overflows; fold the sign bit away instead.
    return h & std::numeric_limits<std::int64_t>::max();
}

size_t qHash(const Profile &p, size_t seed) noexcept {
    // Covers the same five fields as operator==, so equal profiles hash alike. A field added to
    // Profile belongs here as well if it is to tell hashes apart.
    return qHashMulti(seed, p.id, p.name, p.avatarIndex, p.maturityLevel, p.isKids);
}

namespace {

// Accepts 7 and 7.0 but not 7.5, because a JSON number written with a decimal point is held as a
// floating-point value even when it is whole.
int integralNumber(const Json &json, const char *key) {
    const auto it = json.find(key);
    if (it == json.end()) throw JsonError(JsonError::Kind::Missing, key, std::string("missing \"") + key + "\"");
    if (it->is_number_integer()) return json::as<int>(*it, key);
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // The finite and range checks must precede the cast, since converting a double outside the
        // range of int is undefined behaviour.
        if (std::isfinite(value) && std::floor(value) == value && value >= std::numeric_limits<int>::min()
            && value <= std::numeric_limits<int>::max())
            return static_cast<int>(value);
    }
    throw JsonError(JsonError::Kind::WrongType, key, std::string("\"") + key + "\" is not an integral number");
}

} // namespace

Profile profileFromJson(const Json &json) {
    if (!json.is_object()) throw JsonError(JsonError::Kind::WrongType, "profile", "a profile is not an object");
    Profile p;
    p.id = json::required<QString>(json, "id");
    p.name = json::required<QString>(json, "name");
    p.avatarIndex = integralNumber(json, "avatar_index");
    p.maturityLevel = json::required<QString>(json, "maturity_level");
    // The one key that may be absent; a profile without it is not a kids' profile.
    p.isKids = json::optional<bool>(json, "is_kids").value_or(false);
    return p;
}

// Shared by create and update, so an update sends all four fields, not just the changed ones. The
// id is left out and travels in the path.
Json profileWriteBody(int avatarIndex, bool isKids, const QString &maturityLevel, const QString &name) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["avatar_index"] = avatarIndex;
    body["maturity_level"] = maturityLevel.toStdString();
    body["is_kids"] = isKids;
    return body;
}

QCoro::Task<QList<Profile>> RemoteProfileRepository::list() {
    const Json answer = co_await m_client->get(QStringLiteral("/profiles"));
    QList<Profile> out;
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    // An answer without a "data" array yields an empty list, and elements that are not objects are
    // skipped. An object lacking a required key still throws, which fails the whole call.
    if (answer.is_object() && data != answer.end() && data->is_array()) {
        for (const Json &element : *data)
            if (element.is_object()) out.push_back(profileFromJson(element));
    }
    co_return out;
}

QCoro::Task<Profile> RemoteProfileRepository::create(int avatarIndex, bool isKids, QString maturityLevel,
                                                     QString name) {
    Json body = profileWriteBody(avatarIndex, isKids, maturityLevel, name);
    const Json answer = co_await m_client->post(QStringLiteral("/profiles"), std::move(body), true);
    // The answer here is the profile itself, not wrapped in "data" as in list().
    Profile created = profileFromJson(answer);
    co_return created;
}

QCoro::Task<Profile> RemoteProfileRepository::update(QString id, int avatarIndex, bool isKids, QString maturityLevel,
                                                     QString name) {
    Json body = profileWriteBody(avatarIndex, isKids, maturityLevel, name);
    const Json answer = co_await m_client->put(QStringLiteral("/profiles/") + encodePathSegment(id), std::move(body));
    Profile updated = profileFromJson(answer);
    co_return updated;
}

QCoro::Task<> RemoteProfileRepository::del(QString id) {
    (void)co_await m_client->del(QStringLiteral("/profiles/") + encodePathSegment(id));
}

QList<Profile> DemoProfileRepository::initialProfiles() {
    return {
        Profile{QStringLiteral("p1"), QStringLiteral("Sara"), 7, QStringLiteral("adult"), false},
        Profile{QStringLiteral("p2"), QStringLiteral("Omid"), 3, QStringLiteral("adult"), false},
        Profile{QStringLiteral("p3"), QStringLiteral("Kids"), 1, QStringLiteral("kids"), true},
    };
}

DemoProfileRepository::DemoProfileRepository() : m_profiles(initialProfiles()) {}

QCoro::Task<QList<Profile>> DemoProfileRepository::list() {
    // The caller gets its own list, so changing it leaves the stored profiles alone.
    QList<Profile> copy = m_profiles;
    co_return copy;
}

QCoro::Task<Profile> DemoProfileRepository::create(int avatarIndex, bool isKids, QString maturityLevel, QString name) {
    const auto micros = std::chrono::duration_cast<Micros>(std::chrono::system_clock::now().time_since_epoch());
    // The "p-" prefix with the time in microseconds keeps new ids apart from the samples "p1" to
    // "p3".
    Profile p{QStringLiteral("p-") + QString::number(micros.count()), name, avatarIndex, maturityLevel, isKids};
    m_profiles.push_back(p);
    co_return p;
}

QCoro::Task<Profile> DemoProfileRepository::update(QString id, int avatarIndex, bool isKids, QString maturityLevel,
                                                   QString name) {
    for (Profile &p : m_profiles) {
        if (p.id != id) continue;
        // Replaced in place, so the profile keeps its position in the list.
        p = Profile{id, name, avatarIndex, maturityLevel, isKids};
        Profile updated = p;
        co_return updated;
    }
    throw ProfileException(QString::fromLatin1(ProfileException::kNotFound));
}

QCoro::Task<> DemoProfileRepository::del(QString id) {
    const bool known = std::any_of(m_profiles.cbegin(), m_profiles.cend(), [&](const Profile &p) { return p.id == id; });
    // Checked before the size, so an unknown id reports kNotFound even when one profile is left.
    // From three samples two can be deleted; the third gives kLastProfile.
    if (!known) throw ProfileException(QString::fromLatin1(ProfileException::kNotFound));
    if (m_profiles.size() < 2) throw ProfileException(QString::fromLatin1(ProfileException::kLastProfile));
    m_profiles.removeIf([&](const Profile &p) { return p.id == id; });
    co_return;
}

namespace {
std::unique_ptr<RemoteProfileRepository> &installedSlot() {
    // Created on first use and empty until something is installed; empty selects the demo source.
    static std::unique_ptr<RemoteProfileRepository> slot;
    return slot;
}
} // namespace

DemoProfileRepository &demoProfileRepository() {
    static DemoProfileRepository instance;
    return instance;
}

QCoro::Task<> initAppProfileRepository() {
    // A repository that is already installed, for example by a test, is kept.
    if (!installedSlot()) installedSlot() = std::make_unique<RemoteProfileRepository>(appApiClient());
    co_return;
}

void installRemoteProfileRepository(std::unique_ptr<RemoteProfileRepository> repository) {
    // Destroys the previous repository, so references obtained earlier from appProfileRepository()
    // become invalid.
    installedSlot() = std::move(repository);
}

RemoteProfileRepository *installedRemoteProfileRepository() { return installedSlot().get(); }

ProfileRepository &appProfileRepository() {
    if (auto *remote = installedSlot().get()) return *remote;
    return demoProfileRepository();
}

} // namespace vel

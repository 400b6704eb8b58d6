/*
 * Talks to the service about follows and decides which repository the app uses. One slot holds the
 * service repository; while it is empty, appFollowsRepository falls back to a sample one. The
 * choice is made at each call, so installing a repository takes effect for the next caller.
 * FollowsController also reads the slot to learn whether follows need a session.
 */
#include "features/follows/follows_repository.h"

#include "features/follows/demo_follows_repository.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "features/library/library_store.h"

namespace vel {

// Keeps the first occurrence of each id in the service's order and skips empty or non-text
// entries: ["a", "b", "a", 7, ""] gives a, b. An answer without a "data" list gives no ids.
QCoro::Task<QStringList> RemoteFollowsRepository::ids() {
    const Json answer = co_await m_client.get(QStringLiteral("/follows/ids"));
    QStringList out;
    QSet<QString> seen;
    if (const auto data = answer.find("data"); data != answer.end() && data->is_array())
        for (const Json &id : *data) {
            if (!id.is_string()) continue;
            const QString text = QString::fromStdString(id.get<std::string>());
            if (text.isEmpty() || seen.contains(text)) continue;
            seen.insert(text);
            out.push_back(text);
        }
    co_return out;
}

QCoro::Task<> RemoteFollowsRepository::follow(QString artistId) {
    Json body = Json::object();
    body["artist_id"] = artistId.toStdString();
    co_await m_client.post(QStringLiteral("/follows"), std::move(body), true);
}

QCoro::Task<> RemoteFollowsRepository::unfollow(QString artistId) {
    // The id becomes part of the path, so it is encoded; a raw "/" in it would address another
    // resource.
    const QString path = QStringLiteral("/follows/") + encodePathSegment(artistId);
    co_await m_client.del(path);
}

QCoro::Task<FollowsPage> RemoteFollowsRepository::list(qint64 page) {
    // A page below 1 is asked for as page 1, and the same number serves as the page's fallback
    // when the answer does not name one.
    const qint64 asked = std::max<qint64>(page, 1);
    const QString path = QStringLiteral("/follows?page=%1&page_size=%2").arg(asked).arg(FollowsPage::kPageSize);
    const Json answer = co_await m_client.get(path);
    co_return FollowsPage::fromJson(answer, asked);
}

namespace {
std::unique_ptr<RemoteFollowsRepository> &followsSlot() {
    static std::unique_ptr<RemoteFollowsRepository> s;
    return s;
}
} // namespace

RemoteFollowsRepository *remoteFollowsRepository() { return followsSlot().get(); }
// Destroys the repository held before, so references obtained from appFollowsRepository must not
// be kept across this call. Passing null brings the sample repository back.
void setRemoteFollowsRepository(std::unique_ptr<RemoteFollowsRepository> repository) { followsSlot() = std::move(repository); }

FollowsRepository &appFollowsRepository() {
    if (followsSlot()) return *followsSlot();
    static DemoFollowsRepository demo(nullptr, DemoFollowsRepository::Preferences::Library);
    return demo;
}

QCoro::Task<> initAppFollowsRepository() {
    // A repository that is already installed stays, so a second call changes nothing.
    if (!followsSlot()) followsSlot() = std::make_unique<RemoteFollowsRepository>(appApiClient());
    co_return;
}

QCoro::Task<bool> syncFollowRemote(QString artistId, bool following) {
    try {
        FollowsRepository &repository = appFollowsRepository();
        if (following)
            co_await repository.follow(artistId);
        else
            co_await repository.unfollow(artistId);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace vel

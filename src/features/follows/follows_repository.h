#pragma once
// Followed artists: the service's follows once start-up installed them, else
// the sample repository over the local liked list.

#include "features/follows/followed_artist.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace vel {

class ApiClient;

class FollowsRepository {
public:
    virtual ~FollowsRepository() = default;
    // In the order the source keeps them.
    virtual QCoro::Task<QStringList> ids() = 0;
    virtual QCoro::Task<> follow(QString artistId) = 0;
    virtual QCoro::Task<> unfollow(QString artistId) = 0;
    virtual QCoro::Task<FollowsPage> list(qint64 page = 1) = 0;
};

class RemoteFollowsRepository final : public FollowsRepository {
public:
    explicit RemoteFollowsRepository(ApiClient &client) : m_client(client) {}
    QCoro::Task<QStringList> ids() override;
    QCoro::Task<> follow(QString artistId) override;
    QCoro::Task<> unfollow(QString artistId) override;
    QCoro::Task<FollowsPage> list(qint64 page = 1) override;

private:
    ApiClient &m_client;
};

// The installed service repository, or null.
RemoteFollowsRepository *remoteFollowsRepository();
void setRemoteFollowsRepository(std::unique_ptr<RemoteFollowsRepository> repository);
// The installed one, else one sample repository kept for the process.
FollowsRepository &appFollowsRepository();
QCoro::Task<> initAppFollowsRepository();
// follow or unfollow on appFollowsRepository; false on any failure.
QCoro::Task<bool> syncFollowRemote(QString artistId, bool following);

} // namespace vel

#pragma once
// Named recommendation buckets ("more_like_this", "fans_also_like"), read by
// the detail pages for their related films and series.

#include "core/models/media_item.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace vel {

class ApiClient;

class RecommendationsRepository {
public:
    virtual ~RecommendationsRepository() = default;
    virtual QCoro::Task<QList<MediaItem>> fetchBucket(QString bucket) = 0;
};

class RemoteRecommendationsRepository final : public RecommendationsRepository {
public:
    explicit RemoteRecommendationsRepository(ApiClient &client) : m_client(client) {}
    // One GET of "/recommendations/<bucket>", the bucket one encoded segment;
    // failures reach the caller.
    QCoro::Task<QList<MediaItem>> fetchBucket(QString bucket) override;

private:
    ApiClient &m_client;
};

// Set once by initAppRecommendationsRepository(); null before.
RecommendationsRepository *appRecommendationsRepository();
QCoro::Task<> initAppRecommendationsRepository();

} // namespace vel

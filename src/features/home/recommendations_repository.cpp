/*
 * Fetches a named list of recommended items from the service and holds the app's single repository
 * for it, which stays null until initAppRecommendationsRepository() has run.
 */
#include "features/home/recommendations_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "features/explore/form_encoding.h"
#include "features/home/content_item_mapper.h"

#include <memory>

namespace vel {

QCoro::Task<QList<MediaItem>> RemoteRecommendationsRepository::fetchBucket(QString bucket) {
    // Encoding keeps a slash inside the name from adding a path segment.
    const Json answer = co_await m_client.get(QStringLiteral("/recommendations/") + encodeUriComponent(bucket));
    const auto it = answer.find("items");
    co_return mediaItemListFromJson(it == answer.end() ? Json() : *it);
}

namespace {
std::unique_ptr<RecommendationsRepository> &recommendationsSlot() {
    static std::unique_ptr<RecommendationsRepository> slot;
    return slot;
}
} // namespace

RecommendationsRepository *appRecommendationsRepository() {
    return recommendationsSlot().get();
}

QCoro::Task<> initAppRecommendationsRepository() {
    // A repeated call keeps the first instance, so pointers already handed out stay valid.
    if (!recommendationsSlot()) recommendationsSlot() = std::make_unique<RemoteRecommendationsRepository>(appApiClient());
    co_return;
}

} // namespace vel

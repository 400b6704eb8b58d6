#pragma once
// A playback service whose answers a test scripts: a manifest per id, a
// failure per id, or an answer held back until the test releases it.

#include "core/playback/data/playback_service.h"
#include "core/utils/shared_future.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <stdexcept>

namespace vel::test {

class FakePlaybackService final : public PlaybackService {
public:
    struct Call {
        QString itemId;
        bool fresh = false;
    };

    QHash<QString, PlaybackManifestPtr> manifests;
    QHash<QString, std::exception_ptr> failures;
    // Ids whose answer waits for release().
    QHash<QString, SharedFuture<PlaybackManifestPtr>> held;
    QHash<QString, Micros> throttles;
    QList<Call> calls;
    struct Progress {
        QString itemId;
        Micros position;
        Micros duration;
        bool operator==(const Progress &) const = default;
    };
    QList<Progress> progressPosts;
    QStringList views;

    // An answer still held when the service goes fails, so the call waiting
    // on it ends instead of staying suspended for good.
    ~FakePlaybackService() override {
        for (auto &future : held) future.setError(std::make_exception_ptr(std::runtime_error("the service is gone")));
    }

    void hold(const QString &id) { held.insert(id, SharedFuture<PlaybackManifestPtr>()); }
    void release(const QString &id, PlaybackManifestPtr manifest) {
        auto future = held.take(id);
        future.setValue(std::move(manifest));
    }
    void releaseWithError(const QString &id, std::exception_ptr error) {
        auto future = held.take(id);
        future.setError(std::move(error));
    }

    QCoro::Task<PlaybackManifestPtr> manifest(QString itemId, bool fresh) override {
        calls.push_back({itemId, fresh});
        if (failures.contains(itemId)) std::rethrow_exception(failures.value(itemId));
        if (held.contains(itemId)) {
            const SharedFuture<PlaybackManifestPtr> reply = held.value(itemId);
            co_return co_await reply;
        }
        co_return manifests.value(itemId);
    }
    QCoro::Task<PlaybackManifestBatch> batch(QStringList) override { co_return PlaybackManifestBatch(); }
    QCoro::Task<> postProgress(QString itemId, Micros position, Micros duration) override {
        progressPosts.push_back({itemId, position, duration});
        co_return;
    }
    QCoro::Task<> postView(QString itemId) override {
        views.push_back(itemId);
        co_return;
    }
    QCoro::Task<std::optional<QUrl>> externalPlaybackUrl(QString) override { co_return std::nullopt; }
    Micros throttleRemaining(const QString &itemId) const override { return throttles.value(itemId, Micros(0)); }
    void invalidateManifests() override {}
};

} // namespace vel::test

/*
 * Stands in for the playback service in tests: a test fills the manifest table, runs the code that
 * depends on the service, then reads back the recorded ids in call order. Posts keep only the item
 * id and drop both times, so a test can count them but not check positions. Batch requests are
 * recorded, single manifest lookups are not.
 */
#pragma once
// A playback service that records what it is asked and answers from a table.

#include "core/playback/data/playback_service.h"
#include "core/utils/shared_future.h"

#include <QHash>
#include <QStringList>

namespace vel::test {

class FakePlaybackService final : public PlaybackService {
public:
    QHash<QString, PlaybackManifestPtr> manifests;
    QList<QStringList> batches;
    QStringList progressPosts;
    QStringList viewPosts;
    // When set, batch answers only once the gate opens.
    std::optional<SharedFuture<void>> gate;

    QCoro::Task<PlaybackManifestPtr> manifest(QString itemId, bool) override {
        PlaybackManifestPtr m = manifests.value(itemId);
        co_return m;
    }
    QCoro::Task<PlaybackManifestBatch> batch(QStringList itemIds) override {
        // Recorded ahead of the gate, so a test can see the request while the answer is still held
        // back.
        batches.append(itemIds);
        if (gate) {
            // Copied into the coroutine frame, so a test may reset or replace the member while
            // this call is suspended.
            const SharedFuture<void> wait = *gate;
            co_await wait;
        }
        PlaybackManifestBatch out;
        for (const auto &id : itemIds) {
            // Unknown ids are left out of the answer, whereas manifest returns a default pointer
            // for them.
            if (manifests.contains(id)) out.insert(id, manifests.value(id));
        }
        co_return out;
    }
    QCoro::Task<> postProgress(QString itemId, Micros, Micros) override {
        progressPosts.append(itemId);
        co_return;
    }
    QCoro::Task<> postView(QString itemId) override {
        viewPosts.append(itemId);
        co_return;
    }
    QCoro::Task<std::optional<QUrl>> externalPlaybackUrl(QString) override { co_return std::nullopt; }
    Micros throttleRemaining(const QString &) const override { return Micros(0); }
    void invalidateManifests() override {}
};

} // namespace vel::test

/*
 * Checks finished downloads and clears old ones away. IntegrityRetryCoordinator measures a file,
 * marks a bad one as failed and asks once for a new transfer; StorageEvictionCoordinator deletes
 * finished items until an incoming one fits under the cap; the sweep deletes items watched too
 * long ago. Static functions without side effects make the choices, and the coroutines carry them
 * out through the engine, the hooks or the store. The coordinators and the sweep test that their
 * owner still exists after a suspension, before they touch it again.
 */
#include "core/downloads/download_housekeeping.h"

#include "core/downloads/download_store.h"
#include "core/settings/settings_service.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace vel {

// The wording is read by code as well: downloadFailureErrorCode looks for "checksum" in it to tell
// the two failures apart.
std::optional<QString> integrityErrorText(IntegrityResult result) {
    switch (result) {
    case IntegrityResult::ok: return std::nullopt;
    case IntegrityResult::sizeMismatch: return QStringLiteral("integrity check failed: size mismatch");
    case IntegrityResult::checksumMismatch: return QStringLiteral("integrity check failed: checksum mismatch");
    }
    return std::nullopt;
}

std::optional<QString> IntegrityVerifier::sha256Of(const QString &checksum) {
    QString text = checksum.trimmed();
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // The base64 form passes through untouched, because "sha-256=:" has an equals sign where
    // "sha-256:" has its colon.
    for (const QLatin1StringView prefix : {QLatin1StringView("sha256:"), QLatin1StringView("sha-256:")}) {
        if (text.startsWith(prefix, Qt::CaseInsensitive)) text = text.mid(prefix.size());
    }
    if (hex.match(text).hasMatch()) return text.toLower();
    if (text.startsWith(QLatin1String("sha-256=:"), Qt::CaseInsensitive) && text.endsWith(QLatin1Char(':'))) {
        // The prefix takes 9 characters and the closing colon 1, hence size minus 10: a 32-byte
        // digest is 44 base64 characters, in a text of 54. For the bare prefix the length is -1,
        // which mid() reads as "the rest", here empty, and the size test below turns it away.
        const auto decoded = QByteArray::fromBase64Encoding(text.mid(9, text.size() - 10).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == 32) return QString::fromLatin1(decoded.decoded.toHex());
    }
    return std::nullopt;
}

IntegrityResult IntegrityVerifier::verifyChecksum(const std::optional<QString> &checksum,
                                                  const std::optional<QString> &fileSha256) {
    const auto expected = checksum ? sha256Of(*checksum) : std::nullopt;
    if (!expected || !fileSha256) return IntegrityResult::ok;
    return fileSha256->compare(*expected, Qt::CaseInsensitive) == 0 ? IntegrityResult::ok
                                                                    : IntegrityResult::checksumMismatch;
}

// Goes from size to digest to verdict. The item is fetched again after the awaits, because the
// store may have replaced or removed it meanwhile; a missing item ends the check without a result.
QCoro::Task<> IntegrityRetryCoordinator::verify(QString id) {
    const DownloadItemPtr item = m_hooks.item(id);
    if (!item) co_return;
    const LifeWatch alive = m_life.watch();
    std::optional<std::int64_t> measured = co_await m_engine.statFile(id);
    if (!alive) co_return;
    DownloadItemPtr current = m_hooks.item(id);
    if (!current) co_return;
    // When the engine cannot measure the file, the received count is used: 800 received of 1000
    // expected is a size mismatch. With neither number there is nothing to compare, and the item
    // stays as it is.
    if (!measured && current->receivedBytes >= 1) measured = current->receivedBytes;
    if (!measured) co_return;
    IntegrityResult result = IntegrityVerifier::verify(current->expectedBytes, *measured);
    // A size cannot tell a flipped byte: where the item carries a checksum,
    // the file's digest must match it too.
    if (result == IntegrityResult::ok && current->checksum && IntegrityVerifier::sha256Of(*current->checksum)) {
        const std::optional<QString> digest = co_await m_engine.fileSha256(id);
        if (!alive) co_return;
        current = m_hooks.item(id);
        if (!current) co_return;
        result = IntegrityVerifier::verifyChecksum(current->checksum, digest);
    }
    if (result == IntegrityResult::ok) {
        // Fills in a total that was never known; the storage cap adds up totalBytes and would
        // count this file as 0.
        if (*measured > 0 && current->totalBytes < 1) {
            m_hooks.put(current->copyWith({.receivedBytes = *measured, .totalBytes = *measured}));
            m_hooks.publish();
        }
        co_return;
    }
    const QString transport = co_await m_engine.transportFor(id);
    if (!alive) co_return;
    // One set of changes goes into both the engine's record and the store's item, so the two carry
    // the same verdict.
    const DownloadItem::Changes failed{.status = DownloadItemStatus::integrityFailed,
                                       .error = integrityErrorText(result),
                                       .measuredBytes = *measured,
                                       .transport = transport};
    DownloadItemPtr again = m_hooks.item(id);
    if (!again) co_return;
    // The record and the file say so before anyone is told: from here on a
    // kill, a lost journal or the next start never offers the file as
    // downloaded, nor moves it beside the person's finished ones.
    const QString metaData = again->copyWith(failed).metaDataText();
    co_await m_engine.rejectFile(id, metaData);
    if (!alive) co_return;
    again = m_hooks.item(id);
    if (!again) co_return;
    m_hooks.put(again->copyWith(failed));
    m_hooks.publish();
    // The first failure finds 0, raises it to 1 and resubmits; the next finds 1 and leaves the
    // item failed until reset() clears the id. The count goes up before the await, so another
    // check of this id in the meantime does not resubmit as well.
    if (m_attempts.value(id) < 1) {
        m_attempts[id] += 1;
        co_await m_resubmitWithFreshSource(id);
    }
}

QList<DownloadItemPtr> StorageCapEvictor::selectForEviction(const QList<DownloadItemPtr> &items,
                                                            std::int64_t capBytes, std::int64_t incomingBytes) {
    // A cap of zero or less means no cap.
    if (capBytes <= 0) return {};
    QList<DownloadItemPtr> watched;
    QList<DownloadItemPtr> unwatched;
    // Starts at the incoming size minus the cap, and the loop adds the finished items. With a cap
    // of 100, 30 incoming and finished items of 50 and 40, it ends at 20; evicting the 50 brings
    // it to -30, and the selection stops.
    std::int64_t overflow = incomingBytes - capBytes;
    for (const auto &item : items) {
        // Unfinished items are neither counted against the cap nor chosen.
        if (item->status != DownloadItemStatus::done) continue;
        overflow += item->totalBytes;
        (item->watchedAt ? watched : unwatched).append(item);
    }
    if (overflow <= 0) return {};
    std::stable_sort(watched.begin(), watched.end(), [](const DownloadItemPtr &a, const DownloadItemPtr &b) {
        return a->watchedAt->toEpochMicros() < b->watchedAt->toEpochMicros();
    });
    QList<DownloadItemPtr> out;
    // Watched items go first, the one watched longest ago at the head; unwatched ones follow in
    // list order and are taken only if that was not enough.
    for (const auto &item : watched + unwatched) {
        if (overflow <= 0) break;
        out.append(item);
        overflow -= item->totalBytes;
    }
    return out;
}

QCoro::Task<> StorageEvictionCoordinator::evictForIncoming(DownloadItem item) {
    co_await evictForIncomingBytes(item.totalBytes >= 1 ? item.totalBytes : item.expectedBytes);
}

QCoro::Task<> StorageEvictionCoordinator::evictForIncomingBytes(std::int64_t bytes) {
    const std::int64_t cap = m_hooks.capBytes ? m_hooks.capBytes() : 0;
    if (cap <= 0) co_return;
    const QList<DownloadItemPtr> victims = StorageCapEvictor::selectForEviction(m_hooks.items(), cap, bytes);
    if (victims.isEmpty()) co_return;
    const LifeWatch alive = m_life.watch();
    for (const auto &victim : victims) {
        co_await m_engine.deleteFile(victim->id);
        if (!alive) co_return;
        if (m_hooks.removeChildrenOf) co_await m_hooks.removeChildrenOf(*victim);
        if (!alive) co_return;
        // The item leaves the store only after its file, so a deletion that throws leaves it
        // listed.
        m_hooks.removeItem(victim->id);
        m_hooks.forgetRequest(victim->id);
    }
    m_hooks.publish();
}

QStringList AutoDeleteSweeper::expiredIds(const QList<DownloadItemPtr> &items, std::int64_t days,
                                          std::int64_t nowEpochMicros) {
    // The value -1 switches the sweep off. Zero does not: it expires whatever was watched before
    // this moment.
    if (days == -1) return {};
    const std::int64_t limit = days * 86'400'000'000LL;
    QStringList out;
    for (const auto &item : items) {
        if (item->status != DownloadItemStatus::done || !item->watchedAt) continue;
        // The comparison is strict: with 7 days the limit is 604,800,000,000 microseconds, and an
        // item of exactly that age stays.
        if (nowEpochMicros - item->watchedAt->toEpochMicros() > limit) out.append(item->id);
    }
    return out;
}

QCoro::Task<> runAutoDeleteSweep(DownloadStore &store, SettingsService &settings, std::int64_t nowEpochMicros) {
    // The ids are gathered before the first deletion, so the loop does not walk a list that del()
    // changes.
    const QStringList ids =
        AutoDeleteSweeper::expiredIds(store.items(), settings.downloadAutoDeleteWatchedDays(), nowEpochMicros);
    const QPointer<DownloadStore> alive(&store);
    for (const auto &id : ids) {
        if (!alive) co_return;
        co_await store.del(id);
    }
}

QCoro::Task<> migrateStorageCapDefault(SettingsService &settings, DownloadStore &store) {
    if (!settings.storageCapMigrationPending()) co_return;
    // Needs a restored store: before restore() the list may be empty although downloads exist.
    const bool downloadsExist = !store.items().isEmpty();
    co_await settings.resolveStorageCapMigration(downloadsExist);
}

} // namespace vel

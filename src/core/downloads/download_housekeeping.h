#pragma once
// Rules that keep finished downloads sound and within bounds: the size check
// after a transfer, the storage cap before new ones, the deletion of watched
// items after the user's number of days, and the once-only cap default.

#include "core/downloads/download_engine.h"
#include "core/downloads/download_item.h"
#include "core/downloads/download_source.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vel {

class DownloadStore;
class SettingsService;

enum class IntegrityResult { ok, sizeMismatch, checksumMismatch };

std::optional<QString> integrityErrorText(IntegrityResult result);

struct IntegrityVerifier {
    static IntegrityResult verify(std::int64_t expectedBytes, std::int64_t measuredBytes) {
        return expectedBytes <= 0 || expectedBytes == measuredBytes ? IntegrityResult::ok
                                                                     : IntegrityResult::sizeMismatch;
    }
    // The SHA-256 an item's checksum names, as lower-case hex: 64 hex digits,
    // optionally after "sha256:" or "sha-256:", or "sha-256=:<base64>:".
    // Nothing for any other form, which cannot be compared.
    static std::optional<QString> sha256Of(const QString &checksum);
    // `checksumMismatch` when the item carries a readable checksum and the
    // file's digest differs; `ok` otherwise (also when either is unknown).
    static IntegrityResult verifyChecksum(const std::optional<QString> &checksum,
                                          const std::optional<QString> &fileSha256);
};

class IntegrityRetryCoordinator {
public:
    IntegrityRetryCoordinator(DownloadEngine &engine, DownloadStoreHooks hooks,
                              std::function<QCoro::Task<>(QString id)> resubmitWithFreshSource)
        : m_engine(engine), m_hooks(std::move(hooks)), m_resubmitWithFreshSource(std::move(resubmitWithFreshSource)) {}

    QCoro::Task<> verify(QString id);
    void reset(const QString &id) { m_attempts.remove(id); }

private:
    DownloadEngine &m_engine;
    DownloadStoreHooks m_hooks;
    std::function<QCoro::Task<>(QString id)> m_resubmitWithFreshSource;
    QHash<QString, int> m_attempts;
    LifeToken m_life;
};

struct StorageCapEvictor {
    static QList<DownloadItemPtr> selectForEviction(const QList<DownloadItemPtr> &items, std::int64_t capBytes,
                                                    std::int64_t incomingBytes);
};

class StorageEvictionCoordinator {
public:
    struct Hooks {
        std::function<std::int64_t()> capBytes;
        std::function<QList<DownloadItemPtr>()> items;
        std::function<QCoro::Task<>(DownloadItem item)> removeChildrenOf;
        std::function<void(const QString &id)> removeItem;
        std::function<void(const QString &id)> forgetRequest;
        std::function<void()> publish;
    };
    StorageEvictionCoordinator(DownloadEngine &engine, Hooks hooks) : m_engine(engine), m_hooks(std::move(hooks)) {}

    QCoro::Task<> evictForIncoming(DownloadItem item);
    QCoro::Task<> evictForIncomingBytes(std::int64_t bytes);

private:
    DownloadEngine &m_engine;
    Hooks m_hooks;
    LifeToken m_life;
};

struct AutoDeleteSweeper {
    static QStringList expiredIds(const QList<DownloadItemPtr> &items, std::int64_t days, std::int64_t nowEpochMicros);
};

QCoro::Task<> runAutoDeleteSweep(DownloadStore &store, SettingsService &settings, std::int64_t nowEpochMicros);
QCoro::Task<> migrateStorageCapDefault(SettingsService &settings, DownloadStore &store);

} // namespace vel

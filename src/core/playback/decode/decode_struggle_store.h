#pragma once
// The classes of streams (codec, bit depth, size) this device recently could
// not decode smoothly. The stream choice avoids them for two weeks, long
// enough to matter and short enough that a driver update gets its chance.

#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vel {

class NativeDecodeCapability;
class PreferencesStore;

class DecodeStruggleStore {
public:
    static constexpr const char *kPreferenceKey = "playback.decode_struggles";
    static constexpr int kMaxEntries = 32;
    static constexpr std::chrono::hours kMemory{14 * 24};

    // The saved entry's text, nothing when absent.
    using Read = std::function<std::optional<QString>()>;
    // Writes the entry's text; may throw.
    using Write = std::function<void(const QString &text)>;

    DecodeStruggleStore(Read read, Write write, const Clock &clock = systemClock());
    // Over the preference "playback.decode_struggles".
    static DecodeStruggleStore forPreferences(PreferencesStore &preferences, const Clock &clock = systemClock());

    // Idempotent: every call shares the first load.
    QCoro::Task<> ensureLoaded();
    // Starts the load when needed without waiting for it.
    bool isAvoided(const QString &classKey);
    QCoro::Task<> remember(QString classKey);
    QCoro::Task<> forget(QString classKey);
    // Makes the stream choice avoid the remembered classes; the store must
    // outlive the capability's use of it.
    void installInto(NativeDecodeCapability &capability);

    // Oldest first, for inspection.
    QList<std::pair<QString, QDateTime>> entries() const { return m_entries; }

private:
    QCoro::Task<> load();
    QCoro::Task<> save();
    void startLoad();
    bool isExpired(const QDateTime &rememberedAt) const;
    void removeKey(const QString &key);
    void dropExpired();

    Read m_read;
    Write m_write;
    const Clock *m_clock;
    QList<std::pair<QString, QDateTime>> m_entries;
    QSet<QString> m_forgotten;
    std::optional<SharedFuture<void>> m_load;
};

// The process-wide store; start-up installs it with setDecodeStruggleStore and
// hooks it into the device decode capability.
DecodeStruggleStore *decodeStruggleStore();
void setDecodeStruggleStore(DecodeStruggleStore *store);

} // namespace vel

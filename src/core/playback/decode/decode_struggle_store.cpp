/*
 * Keeps a list of decode classes with the time each was remembered, and saves it as a JSON object
 * of epoch milliseconds. The stored text is loaded once, on first use, and merged with what was
 * remembered or forgotten in the meantime. isAvoided answers at once from memory, while remember
 * and forget change the list first and then save it, which waits for the load. Failures to read or
 * write are logged and go no further.
 */
#include "core/playback/decode/decode_struggle_store.h"

#include "core/playback/data/native_decode_capability.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/json.h"

#include <QDebug>

namespace vel {

namespace {
DecodeStruggleStore *g_store = nullptr;
}

DecodeStruggleStore *decodeStruggleStore() { return g_store; }
void setDecodeStruggleStore(DecodeStruggleStore *store) { g_store = store; }

DecodeStruggleStore::DecodeStruggleStore(Read read, Write write, const Clock &clock)
    : m_read(std::move(read)), m_write(std::move(write)), m_clock(&clock) {}

// The preferences are captured by reference and must outlive the store.
DecodeStruggleStore DecodeStruggleStore::forPreferences(PreferencesStore &preferences, const Clock &clock) {
    const QString key = QString::fromLatin1(kPreferenceKey);
    return DecodeStruggleStore([&preferences, key] { return preferences.getString(key); },
                               [&preferences, key](const QString &text) { preferences.setString(key, text); }, clock);
}

bool DecodeStruggleStore::isExpired(const QDateTime &rememberedAt) const {
    const Micros age = Micros(rememberedAt.msecsTo(m_clock->now()) * 1000);
    // An entry exactly kMemory old has already expired. A clock set back gives a negative age,
    // which keeps the entry.
    return age > Micros(kMemory) - Micros(1);
}

void DecodeStruggleStore::removeKey(const QString &key) {
    m_entries.removeIf([&](const auto &entry) { return entry.first == key; });
}

void DecodeStruggleStore::dropExpired() {
    m_entries.removeIf([&](const auto &entry) { return isExpired(entry.second); });
}

void DecodeStruggleStore::startLoad() {
    // The future is kept after it finishes, so later callers share the one load.
    if (!m_load) m_load = SharedFuture<void>::start(load());
}

QCoro::Task<> DecodeStruggleStore::ensureLoaded() {
    startLoad();
    const SharedFuture<void> pending = *m_load;
    co_await pending;
}

QCoro::Task<> DecodeStruggleStore::load() {
    try {
        const std::optional<QString> text = m_read ? m_read() : std::nullopt;
        if (!text) co_return;
        const std::optional<Json> json = json::tryParse(text->toStdString());
        if (!json || !json->is_object()) co_return;
        QList<std::pair<QString, QDateTime>> loaded;
        for (const auto &[name, value] : json->items()) {
            if (name.empty() || !value.is_number_integer()) continue;
            const QString key = QString::fromStdString(name);
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(value.get<qint64>()).toLocalTime();
            // A class forgotten before the merge must not come back from the stored text.
            if (isExpired(at) || m_forgotten.contains(key)) continue;
            loaded.removeIf([&](const auto &entry) { return entry.first == key; });
            loaded.append({key, at});
        }
        // Entries remembered while the load ran are newer and win.
        for (const auto &entry : m_entries) {
            loaded.removeIf([&](const auto &e) { return e.first == entry.first; });
            loaded.append(entry);
        }
        m_entries = loaded;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("decode struggle store load failed: ") +
                                    describeException(std::current_exception());
    }
}

bool DecodeStruggleStore::isAvoided(const QString &classKey) {
    // Starts the load without waiting for it; until the merge is done, only classes remembered in
    // this run are found.
    startLoad();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first != classKey) continue;
        if (isExpired(m_entries[i].second)) {
            m_entries.removeAt(i);
            return false;
        }
        return true;
    }
    return false;
}

void DecodeStruggleStore::installInto(NativeDecodeCapability &capability) {
    // The lookup holds a bare pointer to this store, which must stay alive as long as the
    // capability may call it.
    capability.setAvoidedLookup([this](const QString &key) { return isAvoided(key); });
}

QCoro::Task<> DecodeStruggleStore::remember(QString classKey) {
    m_forgotten.remove(classKey);
    // Removing and appending renews the time and puts the class at the end, where the trimming
    // from the front reaches it last.
    removeKey(classKey);
    m_entries.append({classKey, m_clock->now()});
    while (m_entries.size() > kMaxEntries) m_entries.removeFirst();
    co_await save();
}

QCoro::Task<> DecodeStruggleStore::forget(QString classKey) {
    // Noted even if the class is not in the list, because a load yet to merge may still hold it.
    m_forgotten.insert(classKey);
    removeKey(classKey);
    co_await save();
}

QCoro::Task<> DecodeStruggleStore::save() {
    try {
        // Writing before the merge would replace the stored entries with only those of this run.
        co_await ensureLoaded();
        dropExpired();
        Json object = Json::object();
        for (const auto &[key, at] : m_entries) object[key.toStdString()] = at.toMSecsSinceEpoch();
        if (m_write) m_write(QString::fromStdString(json::dump(object)));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("decode struggle store save failed: ") +
                                    describeException(std::current_exception());
    }
}

} // namespace vel

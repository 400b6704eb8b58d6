/*
 * Mirrors cache entries into preferences as JSON records and puts them back on request. Each entry
 * has a key of its own, while one manifest key lists the pairs in save order, so the manifest
 * decides what hydrate() looks for and what save() evicts first. attach() hooks the put callbacks
 * of three buckets and queues one save() for each put that has a codec; hydrate() goes the other
 * way and rewrites the manifest if it had to leave pairs out. Both directions look codecs up in
 * the same table, so a pair without one is neither saved nor restored.
 */
#include "core/cache/persistent_cache_store.h"

#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QCoreApplication>

#include <climits>

namespace vel {

namespace {

const QString kPrefix = QStringLiteral("[cache mirror] ");

// Milliseconds whose microseconds still fit the cache's stamp.
constexpr qint64 kMaxStampMs = LLONG_MAX / 1000;

// The bound keeps the conversion to microseconds from overflowing: LLONG_MAX / 1000 is
// 9223372036854775, and one millisecond more would not fit 64 bits. The exception ends in
// hydrate()'s catch, so such a record is dropped like one that does not parse.
EpochMicros stampFromMs(qint64 ms) {
    if (ms > kMaxStampMs || ms < -kMaxStampMs) {
        throw JsonError(JsonError::Kind::BadValue, "t", "\"t\" is outside the representable time range");
    }
    return EpochMicros(std::chrono::milliseconds(ms));
}

// A stamp of 1500 µs gives 1 ms and one of -1 µs gives -1 ms, where plain truncation would give 0.
// A restored stamp is therefore never later than the saved one.
qint64 msFromStamp(EpochMicros stamp) {
    // Rounded down, also before 1970.
    return std::chrono::floor<std::chrono::milliseconds>(stamp).time_since_epoch().count();
}

} // namespace

PersistentCacheStore::PersistentCacheStore(PreferencesStore &preferences, CacheCodecTable codecs)
    : m_preferences(preferences), m_codecs(std::move(codecs)) {}

QString PersistentCacheStore::entryKey(const QString &bucket, const QString &cacheKey) {
    // Bucket "home" with cache key "a" gives "cache.home.a". The manifest's own key has the same
    // prefix, so no bucket may be called "manifest".
    return QStringLiteral("cache.") + bucket + QLatin1Char('.') + cacheKey;
}

QList<PersistentCacheStore::Pair> PersistentCacheStore::manifest() const {
    const auto text = m_preferences.getString(QString::fromLatin1(kManifestKey));
    if (!text) return {};
    const auto doc = json::tryParse(json::toStd(*text));
    if (!doc || !doc->is_array()) return {};
    QList<Pair> out;
    out.reserve(static_cast<qsizetype>(doc->size()));
    for (const auto &element : *doc) {
        // A pair is exactly two texts; anything else means the manifest was not
        // written by us, and none of it is trusted.
        if (!element.is_array() || element.size() != 2 || !element[0].is_string() || !element[1].is_string())
            return {};
        out.push_back({json::toQString(element[0].get<std::string>()), json::toQString(element[1].get<std::string>())});
    }
    return out;
}

void PersistentCacheStore::writeManifest(const QList<Pair> &pairs) {
    Json doc = Json::array();
    for (const auto &[bucket, key] : pairs) doc.push_back(Json::array({json::toStd(bucket), json::toStd(key)}));
    m_preferences.setString(QString::fromLatin1(kManifestKey), QString::fromStdString(json::dump(doc)));
}

void PersistentCacheStore::hydrate(AppCache &cache) {
    const QList<Pair> pairs = manifest();
    QList<Pair> kept;
    kept.reserve(pairs.size());
    for (const auto &pair : pairs) {
        const auto &[bucket, cacheKey] = pair;
        const QString key = entryKey(bucket, cacheKey);
        const auto text = m_preferences.getString(key);
        // The value is gone although the pair is listed; leaving it out of `kept` makes the
        // rewritten manifest forget it.
        if (!text) continue;
        try {
            const Json record = json::parse(json::toStd(*text));
            if (!record.is_object()) json::throwWrongType("(entry)", "object", record);
            auto v = record.find("v");
            if (v == record.end() || v->is_null()) throw JsonError(JsonError::Kind::Missing, "v", "missing \"v\"");
            const CacheCodec *codec = m_codecs.find(bucket, cacheKey);
            AnyCache *target = cache.bucket(bucket);
            // Not ours to read: the pair goes, the value stays until the same
            // key is saved again.
            if (!codec || !target) continue;
            // Value, stamp and version are all read before restore(), so a record that is bad in
            // one of them leaves the cache untouched. A record without "ver" counts as version 0.
            std::any value = codec->decode(*v);
            const EpochMicros storedAt = stampFromMs(json::required<std::int64_t>(record, "t"));
            const int version = json::optional<int>(record, "ver").value_or(0);
            target->restore(cacheKey, std::move(value), storedAt, version);
            kept.push_back(pair);
        } catch (...) {
            qCDebug(lcStorage).noquote() << kPrefix + QStringLiteral("dropping ") + key + QStringLiteral(": ")
                                                + describeException(std::current_exception());
            m_preferences.remove(key);
        }
    }
    // `kept` is filled in the order of `pairs` and only ever lacks some of them, so equal sizes
    // mean equal lists and the write can be skipped.
    if (kept.size() != pairs.size()) writeManifest(kept);
}

void PersistentCacheStore::attach(AppCache &cache) {
    const LifeWatch alive = m_life.watch();
    for (const char *name : {"home", "details", "explore"}) {
        const QString bucket = QString::fromLatin1(name);
        cache.bucket(bucket)->setOnPut([this, alive, bucket](const QString &cacheKey, const CacheEntry<std::any> &entry) {
            // The cache holds this callback and may outlive the store, so `alive` has to be tested
            // before m_codecs is touched. The queued lambda tests it again, because the store can
            // go between the put and the save.
            if (!alive || !m_codecs.find(bucket, cacheKey)) return;
            // Bucket, key and entry are captured by value, since the callback's references need
            // not last until the queued call runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, alive, bucket, cacheKey, entry] {
                    if (alive) save(bucket, cacheKey, entry);
                },
                Qt::QueuedConnection);
        });
    }
}

void PersistentCacheStore::save(const QString &bucket, const QString &cacheKey, const CacheEntry<std::any> &entry) {
    const CacheCodec *codec = m_codecs.find(bucket, cacheKey);
    // attach() has filtered such keys already; this covers direct calls.
    if (!codec) return;
    try {
        Json record = Json::object();
        record["t"] = msFromStamp(entry.storedAt);
        record["ver"] = entry.version;
        record["v"] = codec->encode(entry.value);
        // Encoded in full before anything is written, so a value that cannot
        // be encoded leaves the mirror as it was.
        const QString text = QString::fromStdString(json::dump(record));

        // One synchronous step on the in-memory preferences: no other save can
        // read the manifest between this read and its write.
        m_preferences.setString(entryKey(bucket, cacheKey), text);
        QList<Pair> pairs = manifest();
        // Saving again moves a pair to the end: with [A, B, C] listed, a save of A gives [B, C,
        // A]. Eviction thus goes by the latest save, and a pair is never listed twice.
        const Pair self{bucket, cacheKey};
        pairs.removeAll(self);
        pairs.push_back(self);
        // With 48 pairs listed, a new one makes 49 and the first goes together with its value. The
        // pair just saved is last, so it is not the one evicted.
        while (pairs.size() > kMaxEntries) {
            const Pair oldest = pairs.takeFirst();
            m_preferences.remove(entryKey(oldest.first, oldest.second));
        }
        writeManifest(pairs);
    } catch (...) {
        qCDebug(lcStorage).noquote() << kPrefix + QStringLiteral("not saved: ") + entryKey(bucket, cacheKey)
                                            + QStringLiteral(": ") + describeException(std::current_exception());
    }
}

} // namespace vel

#pragma once
// How the disk mirror turns a cached value into JSON and back. Each row names
// a bucket, a test on the cache key and the value's codec; a key with no row
// is not mirrored. The same row is used in both directions, so whatever is
// written under a key is read back as the same type.

#include "core/utils/json.h"

#include <QString>

#include <any>
#include <functional>
#include <vector>

namespace vel {

struct CacheCodec {
    enum class Match {
        Exact,    // the key equals `pattern`
        Prefix,   // the key begins with `pattern`
        Contains, // `pattern` appears anywhere in the key
        AnyKey,   // every key of the bucket
    };

    QString bucket;
    Match match = Match::Exact;
    QString pattern;
    // Throws when the value is not of the row's type.
    std::function<Json(const std::any &value)> encode;
    // Throws JsonError (or another exception) when the JSON is not a value.
    std::function<std::any(const Json &json)> decode;

    bool matches(const QString &bucketName, const QString &key) const;
};

class CacheCodecTable {
public:
    void add(CacheCodec codec) { m_rows.push_back(std::move(codec)); }

    // The row for a key. Exact and prefix rows win over contains rows, which
    // win over any-key rows, whatever order they were added in: a detail key
    // "track:…" is a bundle even when its id happens to hold "Related:".
    const CacheCodec *find(const QString &bucket, const QString &key) const;

    int size() const { return static_cast<int>(m_rows.size()); }

    // Every codec this client mirrors.
    static CacheCodecTable standard();

private:
    std::vector<CacheCodec> m_rows;
};

// A codec over a type with `Json toJson() const` and `static T fromJson(const Json &)`.
template<typename T>
CacheCodec recordCodec(QString bucket, CacheCodec::Match match, QString pattern) {
    return CacheCodec{std::move(bucket), match, std::move(pattern),
                      [](const std::any &value) { return std::any_cast<const T &>(value).toJson(); },
                      [](const Json &json) { return std::any(T::fromJson(json)); }};
}

// Lists: of MediaItem (QList<MediaItem>), of texts (QStringList) and of
// integers (QList<int>). Every element must be a non-null value of its kind.
CacheCodec itemListCodec(QString bucket, CacheCodec::Match match, QString pattern);
CacheCodec textListCodec(QString bucket, CacheCodec::Match match, QString pattern);
CacheCodec integerListCodec(QString bucket, CacheCodec::Match match, QString pattern);

// The rows over the catalog model: the home feed, films, related lists, search
// and trending lists, categories and years.
void registerModelCacheCodecs(CacheCodecTable &table);
// The rows over the detail bundles and explore pages.
void registerDataCacheCodecs(CacheCodecTable &table);

} // namespace vel

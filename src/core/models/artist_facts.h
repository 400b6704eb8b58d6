#pragma once
// What the artist page shows beside the bundle: identifiers, links, names,
// the life or band span, genres, an English biography and the follower count.
// Travels inside ArtistBundle, so its JSON form is also what the disk mirror
// keeps.

#include "core/utils/json.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vel {

enum class ArtistKind { Person, Group };

// "person", "group".
QString artistKindName(ArtistKind kind);
std::optional<ArtistKind> artistKindFromName(const QString &name);

class ArtistLink {
public:
    ArtistLink(QString type, QString url) : m_type(std::move(type)), m_url(std::move(url)) {}

    const QString &type() const { return m_type; }
    const QString &url() const { return m_url; }

    // An absolute http or https address (scheme in any letter case) with a
    // host: the only links a page may hand to the system's URL opener.
    static bool isSafeUrl(const QString &text);
    // None unless `url` is a text whose trimmed form is safe; the trimmed text
    // is kept as it is. The type is trimmed and lower-cased, "website" when
    // it is empty or not a text.
    static std::optional<ArtistLink> tryParse(const Json &type, const Json &url);

    Json toJson() const;
    bool operator==(const ArtistLink &) const = default;

private:
    QString m_type;
    QString m_url;
};

class ArtistFacts {
public:
    // Sorted by key, so facts that differ only in the order their ids arrived
    // in are equal.
    QMap<QString, QString> externalIds;
    QList<ArtistLink> links;
    QStringList aliases;
    std::optional<QString> country;
    std::optional<QString> realName;
    std::optional<ArtistKind> kind;
    std::optional<QString> born;
    std::optional<QString> died;
    std::optional<QString> formed;
    std::optional<QString> disbanded;
    std::optional<QString> placeOfBirth;
    bool bioGenerated = false;
    QStringList genres;
    std::optional<QString> bioEn;
    std::optional<std::int64_t> followersCount;

    bool isEmpty() const { return *this == ArtistFacts(); }

    // Only what carries information, in field order.
    Json toJson() const;
    // Loose: wrong types read as empty, except a "followersCount" that is
    // present and not a number, which throws JsonError.
    static ArtistFacts fromJson(const Json &json);

    bool operator==(const ArtistFacts &) const = default;
};

size_t qHash(const ArtistLink &value, size_t seed = 0) noexcept;
size_t qHash(const ArtistFacts &value, size_t seed = 0) noexcept;

} // namespace vel

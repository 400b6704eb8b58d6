/*
 * Converts artist facts to and from JSON and hashes them. Writing leaves out empty, absent and
 * false values, and reading starts from empty facts and fills in what has the expected type, so an
 * omitted key comes back as its default. Links read from JSON pass through tryParse, which drops
 * those that isSafeUrl refuses. A new field needs a line in both toJson and fromJson, or it is
 * lost on the way through JSON.
 */
#include "core/models/artist_facts.h"

#include "core/models/json_fields.h"

#include <QHashFunctions>
#include <QUrl>

namespace vel {

QString artistKindName(ArtistKind kind) {
    return kind == ArtistKind::Group ? QStringLiteral("group") : QStringLiteral("person");
}

// The reverse of artistKindName; the match is exact, so "Group" is not recognised.
std::optional<ArtistKind> artistKindFromName(const QString &name) {
    if (name == QLatin1String("person")) return ArtistKind::Person;
    if (name == QLatin1String("group")) return ArtistKind::Group;
    return std::nullopt;
}

bool ArtistLink::isSafeUrl(const QString &text) {
    // Strict mode reports malformed text as invalid, where the default mode would try to repair
    // it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return false;
    // QUrl lower-cases the scheme it reports.
    const QString scheme = url.scheme();
    // A relative path has no scheme and "mailto:" has another one, so both are refused here.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<ArtistLink> ArtistLink::tryParse(const Json &type, const Json &url) {
    if (!url.is_string()) return std::nullopt;
    const QString trimmed = json::toQString(url.get<std::string>()).trimmed();
    if (!isSafeUrl(trimmed)) return std::nullopt;
    // " Official " becomes "official"; a number or a blank text ends up as "website".
    QString kind = type.is_string() ? json::toQString(type.get<std::string>()).trimmed().toLower() : QString();
    if (kind.isEmpty()) kind = QStringLiteral("website");
    return ArtistLink(kind, trimmed);
}

Json ArtistLink::toJson() const {
    Json out = Json::object();
    out["type"] = json::toStd(m_type);
    out["url"] = json::toStd(m_url);
    return out;
}

namespace {

Json stringArray(const QStringList &list) {
    Json out = Json::array();
    for (const QString &s : list) out.push_back(json::toStd(s));
    return out;
}

// Keeps order and duplicates: ["pop", "", 5, "pop"] reads as "pop" twice. Anything but a list
// gives an empty result.
QStringList nonEmptyStrings(const Json &value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const Json &e : value)
        if (e.is_string() && !e.get<std::string>().empty()) out.push_back(json::toQString(e.get<std::string>()));
    return out;
}

// An empty text counts as absent, so an optional filled from here never holds "".
std::optional<QString> nonEmptyString(const Json &object, const char *key) {
    const Json &value = jsonField(object, key);
    if (!value.is_string() || value.get<std::string>().empty()) return std::nullopt;
    return json::toQString(value.get<std::string>());
}

void putText(Json &out, const char *key, const std::optional<QString> &value) {
    if (value) out[key] = json::toStd(*value);
}

} // namespace

Json ArtistFacts::toJson() const {
    Json out = Json::object();
    if (!externalIds.isEmpty()) {
        Json ids = Json::object();
        for (auto it = externalIds.cbegin(); it != externalIds.cend(); ++it) ids[json::toStd(it.key())] = json::toStd(*it);
        out["externalIds"] = std::move(ids);
    }
    if (!links.isEmpty()) {
        Json array = Json::array();
        for (const ArtistLink &link : links) array.push_back(link.toJson());
        out["links"] = std::move(array);
    }
    if (!aliases.isEmpty()) out["aliases"] = stringArray(aliases);
    putText(out, "country", country);
    putText(out, "realName", realName);
    if (kind) out["kind"] = json::toStd(artistKindName(*kind));
    putText(out, "born", born);
    putText(out, "died", died);
    putText(out, "formed", formed);
    putText(out, "disbanded", disbanded);
    putText(out, "placeOfBirth", placeOfBirth);
    if (bioGenerated) out["bioGenerated"] = true;
    if (!genres.isEmpty()) out["genres"] = stringArray(genres);
    putText(out, "bioEn", bioEn);
    // Tests for presence, not for a non-zero value: a count of 0 is information and is written,
    // unlike an unknown one.
    if (followersCount) out["followersCount"] = *followersCount;
    return out;
}

// The parameter shares its name with the json namespace; before "::" the compiler looks only for
// scopes, so json::toQString still finds the namespace.
ArtistFacts ArtistFacts::fromJson(const Json &json) {
    ArtistFacts facts;
    if (!json.is_object()) return facts;
    if (const Json &ids = jsonField(json, "externalIds"); ids.is_object())
        for (auto it = ids.begin(); it != ids.end(); ++it)
            if (it.value().is_string())
                facts.externalIds.insert(json::toQString(it.key()), json::toQString(it.value().get<std::string>()));
    // An element that is not an object or has no acceptable address is skipped, and the other
    // links keep their order.
    if (const Json &links = jsonField(json, "links"); links.is_array())
        for (const Json &e : links)
            if (e.is_object())
                if (auto link = ArtistLink::tryParse(jsonField(e, "type"), jsonField(e, "url"))) facts.links.push_back(*link);
    facts.aliases = nonEmptyStrings(jsonField(json, "aliases"));
    facts.country = nonEmptyString(json, "country");
    facts.realName = nonEmptyString(json, "realName");
    // An unknown name leaves the kind absent, so the next toJson writes no "kind" at all.
    if (const auto kindName = nonEmptyString(json, "kind")) facts.kind = artistKindFromName(*kindName);
    facts.born = nonEmptyString(json, "born");
    facts.died = nonEmptyString(json, "died");
    facts.formed = nonEmptyString(json, "formed");
    facts.disbanded = nonEmptyString(json, "disbanded");
    facts.placeOfBirth = nonEmptyString(json, "placeOfBirth");
    // The type is checked before the value is taken, so the text "true" reads as false.
    facts.bioGenerated = jsonField(json, "bioGenerated").is_boolean() && jsonField(json, "bioGenerated").get<bool>();
    facts.genres = nonEmptyStrings(jsonField(json, "genres"));
    facts.bioEn = nonEmptyString(json, "bioEn");
    // Read as a double, so a count written as 1200.0 is taken like 1200 before it is made an
    // integer.
    if (const auto count = json::optional<double>(json, "followersCount")) facts.followersCount = truncatedInt64(*count);
    return facts;
}

size_t qHash(const ArtistLink &value, size_t seed) noexcept {
    return qHashMulti(seed, value.type(), value.url());
}

namespace {
// Absent gives 0, while a present text is hashed with seed 1.
size_t hashOptional(const std::optional<QString> &value) noexcept {
    return value ? qHash(*value, 1) : 0;
}
} // namespace

size_t qHash(const ArtistFacts &value, size_t seed) noexcept {
    // Order-independent over the ids, so equal maps hash alike however built.
    size_t ids = 0;
    for (auto it = value.externalIds.cbegin(); it != value.externalIds.cend(); ++it) ids += qHashMulti(0, it.key(), *it);
    size_t links = 0;
    // The factor makes order count, as it does in list equality: links a, b give 31·h(a) + h(b),
    // and b, a give 31·h(b) + h(a).
    for (const ArtistLink &link : value.links) links = links * 31 + qHash(link);
    // The shifts keep absent apart from the lowest value: Person, 0 as an integer, enters as 1,
    // and a follower count of 0 enters as 1 and of 5 as 11, while absent is 0. Equality picks up a
    // new field by itself but this list does not; leaving one out only costs more collisions,
    // whereas hashing something equality ignores would break lookups.
    return qHashMulti(seed, ids, links, qHashRange(value.aliases.cbegin(), value.aliases.cend()),
                      hashOptional(value.country), hashOptional(value.realName),
                      value.kind ? static_cast<int>(*value.kind) + 1 : 0, hashOptional(value.born),
                      hashOptional(value.died), hashOptional(value.formed), hashOptional(value.disbanded),
                      hashOptional(value.placeOfBirth), value.bioGenerated,
                      qHashRange(value.genres.cbegin(), value.genres.cend()), hashOptional(value.bioEn),
                      value.followersCount ? static_cast<size_t>(*value.followersCount) * 2 + 1 : size_t(0));
}

} // namespace vel

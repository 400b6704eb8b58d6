/*
 * Finds suggestions for a piece of text, from the sample catalog or from the service. The sample
 * search matches titles first and fills what is left of the limit with genres; the remote one
 * awaits a GET and maps the JSON to the same items. As with the search results, a process-wide
 * slot holds the installed source, and a static sample stands in while it is empty.
 */
#include "features/explore/suggest_repository.h"

#include "core/data/demo_catalog.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "features/explore/form_encoding.h"

#include <memory>

namespace vel {

namespace {

QString suggestKindWord(MediaKind kind) {
    switch (kind) {
    case MediaKind::Song: return QStringLiteral("track");
    case MediaKind::Album: return QStringLiteral("album");
    case MediaKind::Movie: return QStringLiteral("movie");
    case MediaKind::Series: return QStringLiteral("series");
    case MediaKind::Podcast: return QStringLiteral("podcast");
    case MediaKind::Artist: return QStringLiteral("person");
    }
    // Reached only by a value outside the cases above, since each of them returns.
    return QStringLiteral("track");
}

// A missing or unknown word counts as Media, so a new type from the service does not fail the
// whole answer.
SuggestType suggestTypeOf(const std::optional<QString> &word) {
    if (word == QLatin1String("history")) return SuggestType::History;
    if (word == QLatin1String("person")) return SuggestType::Person;
    if (word == QLatin1String("genre")) return SuggestType::Genre;
    return SuggestType::Media;
}

} // namespace

// Blank text matches every title and genre, because an empty needle is contained in any string;
// the minimum length is left to the caller.
QList<SuggestItem> SuggestRepository::suggestNow(const QString &query) {
    const QString needle = query.trimmed().toLower();
    QList<SuggestItem> out;
    for (const MediaItem &item : allCatalogItems()) {
        // Checked before each addition, so the list stops at 8. With 8 matching titles no genre is
        // looked at.
        if (out.size() >= kLimit) return out;
        if (item.title().toLower().contains(needle))
            out.push_back({item.id(), suggestKindWord(item.kind()), item.title(), item.subtitle(), SuggestType::Media});
    }
    QStringList genres;
    // Collects each spelling of a genre once, in the order of the catalog.
    for (const MediaItem &item : allCatalogItems())
        if (item.genre() && !genres.contains(*item.genre())) genres << *item.genre();
    for (const QString &genre : genres) {
        if (out.size() >= kLimit) return out;
        // A genre has no id of its own, so its name serves as both id and title.
        if (genre.toLower().contains(needle))
            out.push_back({genre, QStringLiteral("genre"), genre, QString(), SuggestType::Genre});
    }
    return out;
}

QCoro::Task<QList<SuggestItem>> SuggestRepository::suggest(QString query) {
    co_return suggestNow(query);
}

QList<SuggestItem> RemoteSuggestRepository::suggestionsFromJson(const Json &answer) {
    QList<SuggestItem> out;
    const auto it = answer.find("suggestions");
    // A missing or null list means no suggestions; another type that is not an array throws.
    if (it == answer.end() || it->is_null()) return out;
    if (!it->is_array()) json::throwWrongType("suggestions", "array", *it);
    for (const Json &s : *it) {
        if (!s.is_object()) continue;
        out.push_back({json::optional<QString>(s, "id").value_or(QString()),
                       json::optional<QString>(s, "kind").value_or(QString()),
                       json::optional<QString>(s, "title").value_or(QString()),
                       json::optional<QString>(s, "subtitle").value_or(QString()),
                       suggestTypeOf(json::optional<QString>(s, "suggest_type"))});
    }
    return out;
}

QCoro::Task<QList<SuggestItem>> RemoteSuggestRepository::suggest(QString query) {
    // The limit is only asked of the service: a longer answer is not cut when it is read.
    const Json answer = co_await m_client.get(QStringLiteral("/search/suggest?q=") + formEncode(query) +
                                              QStringLiteral("&limit=%1").arg(kLimit));
    co_return suggestionsFromJson(answer);
}

namespace {
std::unique_ptr<SuggestRepository> &suggestSlot() {
    static std::unique_ptr<SuggestRepository> slot;
    return slot;
}
} // namespace

SuggestRepository *appSuggestRepository() {
    return suggestSlot().get();
}

// Destroys the source held before, so a controller that took its address must not use it
// afterwards.
void installAppSuggestRepository(std::unique_ptr<SuggestRepository> repository) {
    suggestSlot() = std::move(repository);
}

QCoro::Task<> initAppSuggestRepository() {
    // Keeps a source installed earlier.
    if (!suggestSlot()) suggestSlot() = std::make_unique<RemoteSuggestRepository>(appApiClient());
    co_return;
}

SuggestRepository &suggestRepository() {
    static SuggestRepository sample;
    return suggestSlot() ? *suggestSlot() : sample;
}

} // namespace vel

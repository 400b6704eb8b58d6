/*
 * Turns the service's follows answers into artists and pages. A page starts from values that need
 * no "meta" block, and whatever "meta" carries then replaces them; hasMore works from the
 * resulting numbers. Shape errors are mostly passed over, but a count of the wrong type throws
 * through every caller, so one such artist fails the whole page.
 */
#include "features/follows/followed_artist.h"

#include "core/utils/text_hash.h"

#include <limits>

namespace vel {

namespace {

QString textOf(const Json &object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    // 17 significant digits are enough to tell any two doubles apart, so different fractional ids
    // do not merge into one text.
    if (it->is_number()) return QString::number(it->get<double>(), 'g', 17);
    return {};
}

// A whole number when present; none when absent or null; unreadable otherwise.
std::optional<qint64> wholeNumber(const Json &object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (value >= double(std::numeric_limits<qint64>::min()) && value <= double(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(value);
    }
    throw JsonError(JsonError::Kind::WrongType, std::string(key), "follows answer: \"" + std::string(key) + "\" is not a number");
}

} // namespace

FollowedArtist FollowedArtist::fromJson(const Json &json) {
    FollowedArtist artist;
    artist.id = textOf(json, "id");
    artist.name = textOf(json, "name");
    if (const auto it = json.find("image_url"); it != json.end() && it->is_string() && !it->get<std::string>().empty())
        artist.imageUrl = QString::fromStdString(it->get<std::string>());
    artist.followersCount = wholeNumber(json, "followers_count");
    return artist;
}

QList<FollowedArtist> FollowedArtist::listFromJson(const Json &data) {
    QList<FollowedArtist> artists;
    if (!data.is_array()) return artists;
    for (const Json &element : data) {
        if (!element.is_object()) continue;
        FollowedArtist artist = fromJson(element);
        // Without an id an artist could not be unfollowed or matched, so the entry is dropped
        // rather than failing the list.
        if (!artist.id.isEmpty()) artists.push_back(std::move(artist));
    }
    return artists;
}

MediaItem FollowedArtist::toMediaItem() const {
    MediaItem::Extras extras;
    extras.artworkUrl = imageUrl;
    return MediaItem(id, name, QString(), MediaKind::Artist, stableTextHash(id), std::move(extras));
}

FollowsPage FollowsPage::fromJson(const Json &body, qint64 askedPage) {
    FollowsPage page;
    if (body.is_object())
        if (const auto data = body.find("data"); data != body.end()) page.artists = FollowedArtist::listFromJson(*data);
    // Without "meta" the page counts as complete: 50 artists on page 1 give a total of 50, and
    // hasMore finds 50 < 50 false.
    page.total = page.artists.size();
    page.page = askedPage;
    page.pageSize = kPageSize;
    if (body.is_object())
        if (const auto meta = body.find("meta"); meta != body.end() && meta->is_object()) {
            if (const auto v = wholeNumber(*meta, "total")) page.total = *v;
            if (const auto v = wholeNumber(*meta, "page")) page.page = *v;
            if (const auto v = wholeNumber(*meta, "page_size")) page.pageSize = *v;
        }
    return page;
}

// With a total of 120 and 50 a page, page 2 gives 100 < 120 and has a successor, while page 3
// gives 150 and has none.
bool FollowsPage::hasMore() const {
    const qint64 size = pageSize < 1 ? kPageSize : pageSize;
    const qint64 current = std::max<qint64>(page, 1);
    // page × size beyond the range of 64 bits is past any total.
    if (current > std::numeric_limits<qint64>::max() / size) return false;
    return current * size < total;
}

} // namespace vel

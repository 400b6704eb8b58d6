// The detail answer readers, the artist facts and the artist catalog paging:
// tables of service answers and what each reads as.

#include "core/utils/text_hash.h"
#include "features/details/data/artist_catalog.h"
#include "core/models/artist_facts.h"
#include "features/details/data/media_mapper.h"
#include "features/details/data/remote_detail_repository.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {
// Turns a JSON literal into a Json value. The view measures the text up to its terminating zero,
// so a body must not hold an embedded one.
Json parse(const char *text) {
    return json::parse(std::string_view(text));
}

// Builds an item whose id is also its title, so a sort by title can be read off the ids. Views and
// year stay unset unless given, which lets a test make undated or uncounted entries.
MediaItem catalogItem(const QString &id, MediaKind kind, std::optional<std::int64_t> views = std::nullopt,
                      std::optional<int> year = std::nullopt) {
    MediaItem::Extras extras;
    extras.views = views;
    // The year becomes midnight on 1 January in UTC, so the order of dates does not depend on the
    // time zone of the machine. Without a year releasedAt stays unset.
    if (year) extras.releasedAt = QDateTime(QDate(*year, 1, 1), QTime(0, 0), Qt::UTC);
    return MediaItem(id, id, QString(), kind, 0, std::move(extras));
}

// Whether reading `text` with `read` throws JsonError.
template<typename F>
bool failsToRead(F read, const char *text) {
    try {
        // Parsing happens inside the same try as reading, so malformed text would count as a
        // failure too. A body must be well-formed JSON, or the check passes without the reader
        // being reached.
        read(parse(text));
    } catch (const JsonError &) {
        return true;
    }
    // Another kind of exception is not caught here and goes on to the test runner, so a reader
    // that fails in the wrong way does not pass as strict.
    return false;
}

// Keeps the order of the items, so one comparison of string lists checks both which items came
// back and how they were sorted.
QStringList idsOf(const QList<MediaItem> &items) {
    QStringList out;
    for (const MediaItem &i : items) out << i.id();
    return out;
}
} // namespace

// Slots come in pairs: a slot ending in _data fills a table, and Qt Test runs the slot of the same
// name once for each row. A failed check leaves that run at once, so later checks may rely on
// earlier ones.
class TestDetailMappers : public QObject {
    Q_OBJECT

private slots:
    // The id comes from "id" and falls back to "ref_id". A favorite reference exists where both
    // are given and differ: s1 with r1 keeps r1, while s1 with s1 has nothing to add. In the "ref
    // only" row r1 is used up as the id, so no separate reference remains.
    void songIdentity_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("favoriteRef");
        QTest::newRow("ref only") << QByteArray(R"({"ref_id":"r1"})") << "r1" << QString();
        QTest::newRow("id and ref") << QByteArray(R"({"id":"s1","ref_id":"r1"})") << "s1" << "r1";
        QTest::newRow("same id and ref") << QByteArray(R"({"id":"s1","ref_id":"s1"})") << "s1" << QString();
        // An empty object is still a song with an empty id, not an error.
        QTest::newRow("neither") << QByteArray(R"({})") << QString() << QString();
    }
    void songIdentity() {
        QFETCH(QByteArray, body);
        QFETCH(QString, id);
        QFETCH(QString, favoriteRef);
        const MediaItem song = songItemFromJson(json::parse(body));
        QCOMPARE(song.id(), id);
        // value_or folds a missing reference into an empty string, so the table can write "none"
        // as QString().
        QCOMPARE(song.favoriteRefId().value_or(QString()), favoriteRef);
        // The seed is hashed from the id that was chosen. In the "ref only" row that is "r1", not
        // an empty text.
        QCOMPARE(song.artSeed(), stableTextHash(id));
        QVERIFY(song.source()); // a song always has a source, with or without an address
    }

    // Numbers are cut down to whole milliseconds, 1500.7 to 1500, not rounded. A number written as
    // text is not converted but reads as 0, the same as a missing key; contrast strictKeysFail,
    // where a wrong type throws.
    void durations_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("integer") << QByteArray(R"({"duration_ms":1500})") << qint64(1500);
        QTest::newRow("real truncated") << QByteArray(R"({"duration_ms":1500.7})") << qint64(1500);
        QTest::newRow("text is nothing") << QByteArray(R"({"duration_ms":"1500"})") << qint64(0);
        QTest::newRow("absent") << QByteArray(R"({})") << qint64(0);
    }
    void durations() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, ms);
        const MediaItem song = songItemFromJson(json::parse(body));
        // The cast to milliseconds keeps the comparison independent of the unit the source stores.
        // Dereferencing source() works even for the empty body, because songIdentity holds songs
        // to having one.
        QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(song.source()->duration()).count(), ms);
    }

    // The subtitle joins genre and year with a bullet and leaves out whichever is missing, so
    // "year only" gives "2021" with no stray separator.
    void movieSubtitleAndGenre_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("genre");
        QTest::newRow("both") << QByteArray(R"({"genre":"Drama","year":2021})") << QStringLiteral("Drama \u2022 2021")
                              << "Drama";
        QTest::newRow("year only") << QByteArray(R"({"year":2021})") << "2021" << QString();
        QTest::newRow("neither") << QByteArray(R"({})") << QString() << QString();
        // Without "genre" the slug stands in as it is, for both the subtitle and the genre.
        QTest::newRow("slug fallback") << QByteArray(R"({"genre_slug":"sci-fi"})") << "sci-fi" << "sci-fi";
    }
    void movieSubtitleAndGenre() {
        QFETCH(QByteArray, body);
        QFETCH(QString, subtitle);
        QFETCH(QString, genre);
        const MediaItem movie = movieItemFromJson(json::parse(body));
        QCOMPARE(movie.subtitle(), subtitle);
        QCOMPARE(movie.genre().value_or(QString()), genre);
        // The same body goes through the series reader too, so films and series must build their
        // subtitles alike.
        QCOMPARE(seriesItemFromJson(json::parse(body)).subtitle(), subtitle);
    }

    // One answer with several oddities at once. In the JSON text "\/" is just an escaped slash;
    // "&amp;amp;" is treated differently by field, as the checks on title and artwork show.
    void movieDetails() {
        const MediaItem movie = movieItemFromJson(
            parse(R"({"id":"m1","title":"R&amp;B","rating":8,"content_advisory":["violence",3],
                      "artwork_url":"https:\/\/img.example/a?x=1&amp;y=2","content_rating":{"is_for_kids":false,"is_adult_only":true}})"));
        // The title keeps its entity as served, while the artwork address has "&amp;amp;" turned
        // into "&amp;", since otherwise its second query parameter would be named "amp;y".
        QCOMPARE(movie.title(), QStringLiteral("R&amp;B"));
        QCOMPARE(movie.artworkUrl(), QStringLiteral("https://img.example/a?x=1&y=2"));
        QCOMPARE(movie.rating(), 8.0);
        // The number 3 in the list becomes the text "3" rather than being dropped or failing the
        // read.
        QCOMPARE(movie.advisories(), (QStringList{"violence", "3"}));
        // Unlike a song, a film without a stream address has no source at all.
        QVERIFY(!movie.source());
        QVERIFY(movie.contentRating() && movie.contentRating()->isAdultOnly());
        const char *seriesWithStream = R"({"stream_url":"https:\/\/a.example/v"})";
        // A series has no source even when the answer carries a stream address.
        QVERIFY(!seriesItemFromJson(parse(seriesWithStream)).source());
    }

    // For these keys a value of the wrong type fails the whole read, although leaving the key out
    // is allowed, as the empty body in movieSubtitleAndGenre shows. Add a row when another key
    // becomes strict.
    void strictKeysFail_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("title a number") << QByteArray(R"({"title":5})");
        QTest::newRow("id a list") << QByteArray(R"({"id":[]})");
        QTest::newRow("advisories an object") << QByteArray(R"({"content_advisory":{}})");
    }
    void strictKeysFail() {
        QFETCH(QByteArray, body);
        // QByteArray keeps a terminating zero after its data, which parse() needs to find the end.
        QVERIFY(failsToRead(movieItemFromJson, body.constData()));
    }

    // The podcast and its episodes are read from the same answer in two steps: the podcast first,
    // then the episodes, which take their subtitle and art seeds from it.
    void podcastAndEpisodes() {
        const Json answer = parse(R"({"id":"pc1","title":"Pod","author":"Ann","genre":"News","recent_episodes":[
            {"id":"e1","title":"One","stream_url":"https:\/\/a.example/1.mp3","duration_ms":90},
            {"id":"e2","title":"Two"},{"id":"e3","title":"Three"}]})");
        const MediaItem podcast = podcastItemFromJson(answer);
        // The podcast itself has no stream address here, so what it plays is the stream of its
        // first recent episode.
        QCOMPARE(podcast.source()->audioUrl(), QUrl("https://a.example/1.mp3"));
        const QList<MediaItem> episodes = podcastEpisodeItemsFromJson(answer, podcast);
        QCOMPARE(episodes.size(), 3);
        // Seeds count up from the podcast's own, starting at one: the episode at index 2 gets the
        // podcast's seed plus 3.
        QCOMPARE(episodes[2].artSeed(), podcast.artSeed() + 3);
        QVERIFY(episodes[2].isPodcastEpisode());
        QCOMPARE(episodes[2].subtitle(), QStringLiteral("Pod"));
        // The second episode has no stream address and so no source, but it stays in the list.
        QVERIFY(!episodes[1].source());
        // An entry that is not an object fails the podcast read itself, not just the reading of
        // its episodes.
        const char *badEntry = R"({"recent_episodes":[3]})";
        QVERIFY(failsToRead(podcastItemFromJson, badEntry));
    }

    void seasonOverridesEpisodeSeason() {
        // Three different numbers show which key wins. The season's own 2 replaces the episode's
        // "season_number" of 5, and the episode's "number" of 4 stays its episode number.
        const Season season = seasonFromJson(parse(R"({"number":2,"episodes":[{"id":"e","number":4,"season_number":5}]})"));
        QCOMPARE(season.number(), 2);
        QCOMPARE(season.episodes().first().seasonNumber(), 2);
        QCOMPARE(season.episodes().first().episodeNumber(), 4);
        // An episode without a stream address still has a source object; it is the video address
        // inside that is missing.
        QVERIFY(!season.episodes().first().source().videoUrl());
    }

    void artistStub() {
        // An empty artist id gives no stub, so callers must check the result before using it.
        const char *emptyArtist = R"({"artist_id":""})";
        QVERIFY(!artistStubFromJson(parse(emptyArtist)));
        const auto stub = artistStubFromJson(parse(R"({"artist_id":"ar1","artist_name":"Nova"})"));
        QVERIFY(stub);
        QCOMPARE(stub->kind(), MediaKind::Artist);
        // The seed comes from the artist id and not from the name.
        QCOMPARE(stub->artSeed(), stableTextHash(QStringLiteral("ar1")));
    }

    // Bodies use the service's keys, such as "followers_count", while the expected text uses the
    // stored form, such as "followersCount". An expected "{}" means that nothing in the body was
    // worth keeping, since unset facts are left out of the stored form.
    void facts_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected"); // ArtistFacts JSON
        // " rock" is trimmed and then matches "Rock" ignoring case. The first spelling stays, and
        // the empty entry is dropped.
        QTest::newRow("genres deduplicated ignoring case")
            << QByteArray(R"({"genres":["Rock"," rock","Pop",""]})") << QByteArray(R"({"genres":["Rock","Pop"]})");
        // Twelve genres go in and the first eight come out, in the order served.
        QTest::newRow("eight genres at most")
            << QByteArray(R"({"genres":["a","b","c","d","e","f","g","h","i","j","k","l"]})")
            << QByteArray(R"({"genres":["a","b","c","d","e","f","g","h"]})");
        // A country is two letters, stored in capitals. The next two rows, "irn" and "i1", are
        // dropped rather than cut short or failing the read.
        QTest::newRow("country upper-cased") << QByteArray(R"({"country":"ir"})") << QByteArray(R"({"country":"IR"})");
        QTest::newRow("three letters") << QByteArray(R"({"country":"irn"})") << QByteArray("{}");
        QTest::newRow("letter and digit") << QByteArray(R"({"country":"i1"})") << QByteArray("{}");
        // A year, a year with month and a full date are all kept as text. 1990-02-30 passes, so
        // the check covers the shape and the range of the numbers but not the length of the month.
        QTest::newRow("partial dates kept")
            << QByteArray(R"({"born":"1990","died":"1990-02","formed":"1990-02-30"})")
            << QByteArray(R"({"born":"1990","died":"1990-02","formed":"1990-02-30"})");
        // The three dates fail for different reasons: a month of 13, a year of two digits, and
        // slashes in place of hyphens.
        QTest::newRow("bad dates dropped") << QByteArray(R"({"born":"1990-13","died":"90","formed":"1990/02/03"})")
                                           << QByteArray("{}");
        // The artist's own name, the second "N" and the number 5 are removed, which leaves one
        // alias. A wrong type inside this list is skipped, not an error.
        QTest::newRow("aliases") << QByteArray(R"({"name":"Nova","aliases":["Nova","N","N",5]})")
                                 << QByteArray(R"({"aliases":["N"]})");
        // The ftp link and the one without a host are dropped. " Web " is trimmed and lower-cased,
        // an empty type becomes "website", and the last link goes because its address was already
        // seen, although its type differs. Addresses keep their spelling, capitals included.
        QTest::newRow("links")
            << QByteArray(R"({"links":[{"type":"x","url":"ftp:\/\/a.example"},{"url":"https:\/\/"},
                 {"type":" Web ","url":"HTTPS:\/\/a.example/p"},{"type":"","url":"http:\/\/b.example"},
                 {"type":"dup","url":"http:\/\/b.example"}]})")
            << QByteArray(R"({"links":[{"type":"web","url":"HTTPS:\/\/a.example/p"},{"type":"website","url":"http:\/\/b.example"}]})");
        // The text "true" is not the boolean, so the flag stays false and is left out of the
        // stored form. 12.9 followers become 12.
        QTest::newRow("text true is false, count truncated")
            << QByteArray(R"({"bio_generated":"true","followers_count":12.9})") << QByteArray(R"({"followersCount":12})");
        QTest::newRow("known external ids only")
            << QByteArray(R"({"external_ids":{"spotify":"x","wikidata":"Q1"}})")
            << QByteArray(R"({"externalIds":{"wikidata":"Q1"}})");
        // "Group" with a capital is not recognised as a kind, so the kind stays unset.
        QTest::newRow("kind is exact") << QByteArray(R"({"type":"Group"})") << QByteArray("{}");
    }
    void facts() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        const ArtistFacts facts = artistFactsFromJson(json::parse(body));
        // The expected text is parsed and written out again, so its spacing does not matter.
        // Comparing bytes makes a failed row print both texts.
        QCOMPARE(QByteArray::fromStdString(json::dump(facts.toJson())), QByteArray::fromStdString(json::dump(json::parse(expected))));
        QCOMPARE(ArtistFacts::fromJson(facts.toJson()), facts); // the stored form reads back
    }

    // A follower count given as text fails the read in both the served and the stored form. That
    // is stricter than "bio_generated", where text simply counts as false.
    void followersAsTextFails() {
        const char *served = R"({"followers_count":"12"})";
        const char *stored = R"({"followersCount":"12"})";
        QVERIFY(failsToRead(artistFactsFromJson, served));
        QVERIFY(failsToRead(ArtistFacts::fromJson, stored));
    }

    // External ids are equal whatever order their keys were served in, and equal facts must have
    // equal hashes, as Qt's hash containers require. Genres are a list, so there the order counts.
    void factsEqualityAndHash() {
        const ArtistFacts a = artistFactsFromJson(parse(R"({"external_ids":{"wikidata":"Q1","deezer":"7"}})"));
        const ArtistFacts b = ArtistFacts::fromJson(parse(R"({"externalIds":{"deezer":"7","wikidata":"Q1"}})"));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        const char *ab = R"({"genres":["a","b"]})";
        const char *ba = R"({"genres":["b","a"]})";
        QVERIFY(artistFactsFromJson(parse(ab)) != artistFactsFromJson(parse(ba)));
    }

    // The catalog behind these rows has five songs and two albums, 7 entries in all. "total"
    // counts what the type filter lets through, so it stays 7 on a page past the end but is 2 for
    // albums. The type travels as an int and is cast back in the call.
    void catalogPaging_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("first");
        QTest::newRow("all") << 1 << 24 << int(ArtistCatalogType::All) << 7 << 7 << "s0";
        QTest::newRow("albums") << 1 << 24 << int(ArtistCatalogType::Album) << 2 << 2 << "a0";
        // Page 2 with a size of 3 starts at index 3. By popularity that page is s3, s4 and a0, so
        // the first item is s3.
        QTest::newRow("second page") << 2 << 3 << int(ArtistCatalogType::All) << 3 << 7 << "s3";
        QTest::newRow("past the end") << 4 << 3 << int(ArtistCatalogType::All) << 0 << 7 << QString();
        // A page size or a page of zero gives an empty page, not an error and not the first page.
        QTest::newRow("page size zero") << 1 << 0 << int(ArtistCatalogType::All) << 0 << 7 << QString();
        QTest::newRow("page zero") << 0 << 24 << int(ArtistCatalogType::All) << 0 << 7 << QString();
    }
    void catalogPaging() {
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, total);
        QFETCH(QString, first);
        QList<MediaItem> items;
        // Views fall with the index, 100 to 96 for songs and 50 to 49 for albums, so sorting by
        // popularity leaves the items in the order built here and the expected first ids are easy
        // to work out.
        for (int i = 0; i < 5; ++i) items << catalogItem(QStringLiteral("s%1").arg(i), MediaKind::Song, 100 - i);
        for (int i = 0; i < 2; ++i) items << catalogItem(QStringLiteral("a%1").arg(i), MediaKind::Album, 50 - i);
        const ArtistCatalogPage result =
            pageArtistCatalog(items, page, pageSize, ArtistCatalogSort::Popular, ArtistCatalogType(type));
        QCOMPARE(result.items.size(), size);
        QCOMPARE(result.total, total);
        // An empty page has no first item, and first() on an empty list is not allowed.
        if (size) QCOMPARE(result.items.first().id(), first);
        // The counts per type cover the whole catalog, whichever type was asked for. In the
        // "albums" row the total is 2 while the counts still add up to 7.
        QCOMPARE(result.counts, (QMap<ArtistCatalogType, int>{{ArtistCatalogType::Track, 5}, {ArtistCatalogType::Album, 2}}));
        QCOMPARE(result.allCount(), 7);
        QVERIFY(result.pageCount() >= 1);
    }

    void catalogSorts() {
        // Each item lacks something different: "undated" has neither views nor date, "old" has
        // both, and "new" has a date but no views.
        const QList<MediaItem> items{catalogItem("undated", MediaKind::Song), catalogItem("old", MediaKind::Song, 10, 1990),
                                     catalogItem("new", MediaKind::Song, std::nullopt, 2020)};
        const auto order = [&](ArtistCatalogSort sort) {
            return idsOf(pageArtistCatalog(items, 1, 24, sort, ArtistCatalogType::All).items);
        };
        // An entry without a date goes last both ways. Oldest is therefore not just Newest
        // reversed.
        QCOMPARE(order(ArtistCatalogSort::Newest), (QStringList{"new", "old", "undated"}));
        QCOMPARE(order(ArtistCatalogSort::Oldest), (QStringList{"old", "new", "undated"}));
        // "old" is the sole item with views. The other two tie, so their order is not checked
        // here.
        QCOMPARE(order(ArtistCatalogSort::Popular).first(), QStringLiteral("old"));
        QCOMPARE(order(ArtistCatalogSort::Title), (QStringList{"new", "old", "undated"}));
    }

    // The count is total divided by page size, rounded up, and at least 1: 48 by 24 is 2, 49 by 24
    // is 3. An empty catalog still has one page, and a size of zero or less gives 1 instead of
    // dividing by it.
    void pageCount_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("count");
        QTest::newRow("exact") << 48 << 24 << 2;
        QTest::newRow("rounded up") << 49 << 24 << 3;
        QTest::newRow("empty") << 0 << 24 << 1;
        QTest::newRow("zero page size") << 10 << 0 << 1;
        QTest::newRow("negative page size") << 10 << -3 << 1;
    }
    void pageCount() {
        QFETCH(int, total);
        QFETCH(int, pageSize);
        QFETCH(int, count);
        ArtistCatalogPage page;
        page.total = total;
        page.pageSize = pageSize;
        QCOMPARE(page.pageCount(), count);
    }

    // A page with nothing usable in it reads as page 1 of size 24 with a total of 0, and a null
    // list of items is accepted as empty.
    void catalogPageFromJson() {
        const ArtistCatalogPage bare = ArtistCatalogPage::fromJson(parse(R"({"items":null})"));
        QCOMPARE(bare.page, 1);
        QCOMPARE(bare.pageSize, 24);
        QCOMPARE(bare.total, 0);
        // Counts are read leniently: 2.5 becomes 2, and the podcast and movie entries are left out
        // without failing the page.
        const ArtistCatalogPage counted =
            ArtistCatalogPage::fromJson(parse(R"({"counts":{"track":3,"podcast":4,"album":2.5,"movie":"1"}})"));
        QCOMPARE(counted.counts, (QMap<ArtistCatalogType, int>{{ArtistCatalogType::Track, 3}, {ArtistCatalogType::Album, 2}}));
        // The page number and the list of items are strict: a page given as text, or an object in
        // place of the list, throws.
        const char *pageText = R"({"page":"2"})";
        const char *itemsObject = R"({"items":{}})";
        QVERIFY(failsToRead(ArtistCatalogPage::fromJson, pageText));
        QVERIFY(failsToRead(ArtistCatalogPage::fromJson, itemsObject));
    }

    // A location counts when it has exactly two segments, a known type and then a slug; a trailing
    // slash does not add one. Capitals in the slug are refused, and so is the podcast type.
    void launchLocations_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("id"); // empty: none
        QTest::addColumn<QString>("type");
        QTest::newRow("album") << "/album/al1" << "al1" << "album";
        QTest::newRow("trailing slash") << "/track/sg1/" << "sg1" << "track";
        QTest::newRow("artist slug") << "/artist/nova-rey_2" << "nova-rey_2" << "artist";
        QTest::newRow("artist with a capital") << "/artist/Nova" << QString() << QString();
        QTest::newRow("podcast") << "/podcast/pc1" << QString() << QString();
        QTest::newRow("one segment") << "/album" << QString() << QString();
        QTest::newRow("three segments") << "/album/al1/x" << QString() << QString();
    }
    void launchLocations() {
        QFETCH(QString, location);
        QFETCH(QString, id);
        QFETCH(QString, type);
        const auto pair = primaryDetailRequestFor(QUrl(location));
        QCOMPARE(pair.has_value(), !id.isEmpty());
        if (pair) {
            // The pair holds the id first and the type second, the reverse of their order in the
            // address.
            QCOMPARE(pair->first, id);
            QCOMPARE(pair->second, type);
        }
        // Only the REST source prefetches.
        QVERIFY(!prefetchInitialDetail(QUrl(location), nullptr));
    }

    // Spaces around a slug are trimmed, but nothing else is repaired. Capitals are refused rather
    // than lowered, and "%2F" is not decoded into a slash but makes the whole slug invalid.
    void slugs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("trimmed") << "  ar-1_x " << "ar-1_x";
        QTest::newRow("blank") << "   " << QString();
        QTest::newRow("upper case") << "Ar1" << QString();
        QTest::newRow("encoded") << "a%2Fb" << QString();
    }
    void slugs() {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(decodeMediaSlug(text).value_or(QString()), slug);
    }

    void linkSafety_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://a.example/x" << true;
        QTest::newRow("capital scheme") << "HTTP://a.example" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/x" << false;
    }
    void linkSafety() {
        QFETCH(QString, url);
        QFETCH(bool, safe);
        QCOMPARE(ArtistLink::isSafeUrl(url), safe);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestDetailMappers)
#include "tst_detail_mappers.moc"

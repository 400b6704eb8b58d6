// What reading and writing catalog items costs, next to a bare parse of the
// same text: the gap is the price of typed, checked records.
#include "core/models/media_item.h"
#include "core/utils/json.h"

#include <QList>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

using namespace std::chrono_literals;

// Both the size of the generated page and the count reported by SetItemsProcessed in every
// benchmark here, so the items-per-second figures hold only while catalogText() builds exactly
// this many records.
constexpr int kItems = 10000;

// A catalog page as the caches hold it: mostly songs with signed sources, some
// films with ratings, descriptions and trailers, a few artists and podcasts.
vel::MediaItem sampleItem(int i) {
    using vel::MediaItem;
    using vel::MediaKind;
    using vel::MediaSource;
    // The record is a pure function of i, so each run measures the same text. The last digit of i
    // picks the kind: out of every ten records two are films, one an artist, one a podcast and six
    // songs, which makes 2,000, 1,000, 1,000 and 6,000 over the whole page.
    const QString n = QString::number(i);
    // The day stays within 1 to 28, so each month gives a valid date. For i = 29 the remainders
    // are 2, 5, 1 and 5, which gives 2017-06-02 05:00 UTC.
    const QDateTime released(QDate(2015 + i % 9, 1 + i % 12, 1 + i % 28), QTime(i % 24, 0), QTimeZone::utc());
    switch (i % 10) {
    case 0:
    case 1: {
        // The LL suffix matters: the last film has i = 9991, and 1000003 * 9991 is 9,991,029,973,
        // beyond a 32-bit int. The designated initialisers, here and in the other cases, must
        // follow the order in which the fields are declared, or the code does not compile.
        return MediaItem(
            QStringLiteral("movie-") + n, QStringLiteral("A Film Title ") + n, QStringLiteral("Drama · 2019"),
            MediaKind::Movie, 1000003LL * i,
            {.source = MediaSource(std::nullopt,
                                   QUrl(QStringLiteral("https://cdn.velnoria.example/v/") + n +
                                        QStringLiteral("/master.m3u8?X-Amz-Date=20240501T123000Z&X-Amz-Expires=3600"
                                                       "&X-Amz-Signature=9f86d081884c7d659a2feaa0c55ad015")),
                                   std::chrono::milliseconds(5400000 + i)),
             .genre = QStringLiteral("Drama"),
             .year = 2019,
             .rating = 7.4,
             .description = QStringLiteral("A long synopsis of the film that runs to a couple of sentences, as the "
                                           "detail pages show it under the title and the rating."),
             .advisories = {QStringLiteral("violence"), QStringLiteral("language")},
             .trailerSource = MediaSource(std::nullopt, QUrl(QStringLiteral("https://cdn.velnoria.example/t/") + n),
                                          120s),
             .artworkUrl = QStringLiteral("https://img.velnoria.example/p/") + n + QStringLiteral(".jpg"),
             .backdropUrl = QStringLiteral("https://img.velnoria.example/b/") + n + QStringLiteral(".jpg"),
             .contentRating = vel::ContentRating({.ageRating = 15,
                                                  .ratingLabel = QStringLiteral("15+"),
                                                  .contentAdvisory = QStringList{QStringLiteral("violence")}}),
             .views = 120000 + i,
             .releasedAt = released});
    }
    case 2:
        // The sparse case: no source, genre, year or release date, so the benchmarks also cover
        // records with most optional fields left unset.
        return MediaItem(QStringLiteral("artist-") + n, QStringLiteral("Artist ") + n, QStringLiteral("Pop"),
                         MediaKind::Artist, i,
                         {.artworkUrl = QStringLiteral("https://img.velnoria.example/a/") + n + QStringLiteral(".jpg"),
                          .views = 990000 + i});
    case 3:
        // Songs and podcasts pass their address as the first MediaSource argument and leave the
        // second empty; films do the reverse. Both forms therefore go through the writer and the
        // reader.
        return MediaItem(QStringLiteral("podcast-") + n, QStringLiteral("Episode ") + n, QStringLiteral("A Show"),
                         MediaKind::Podcast, i,
                         {.source = MediaSource(QUrl(QStringLiteral("https://cdn.velnoria.example/p/") + n +
                                                     QStringLiteral(".mp3")),
                                                std::nullopt, 3600s),
                          .description = QStringLiteral("Show notes."),
                          .artworkUrl = QStringLiteral("https://img.velnoria.example/c/") + n + QStringLiteral(".jpg"),
                          .releasedAt = released,
                          .isPodcastEpisode = true});
    default:
        // Artists and albums repeat across songs, as i % 500 and i % 2000 wrap. Only last digits 4
        // to 9 reach this case, so the 6,000 songs share 300 artist ids and 1,200 album ids. For i
        // = 1234 the ids are artist-234 and album-1234, the year is 2022 and the views are 49,658.
        return MediaItem(
            QStringLiteral("song-") + n, QStringLiteral("Song Title ") + n, QStringLiteral("Artist ") + n,
            MediaKind::Song, 7919LL * i,
            {.source = MediaSource(QUrl(QStringLiteral("https://cdn.velnoria.example/a/") + n +
                                        QStringLiteral(".m4a?expires=1714570200&signature=e3b0c44298fc1c149afb")),
                                   std::nullopt, std::chrono::milliseconds(180000 + i)),
             .genre = QStringLiteral("Pop"),
             .year = 2020 + i % 4,
             .artistId = QStringLiteral("artist-") + QString::number(i % 500),
             .albumId = QStringLiteral("album-") + QString::number(i % 2000),
             .isExplicit = i % 7 == 0,
             .artworkUrl = QStringLiteral("https://img.velnoria.example/s/") + n + QStringLiteral(".jpg"),
             .artistName = QStringLiteral("Artist ") + QString::number(i % 500),
             .albumName = QStringLiteral("Album ") + QString::number(i % 2000),
             .views = 4000 + 37 * i,
             .releasedAt = released});
    }
}

// Built on the first call and kept for the rest of the process, so the returned reference stays
// valid. The benchmarks call it before their timed loops, which keeps the cost of generating the
// page out of the results.
const std::string &catalogText() {
    static const std::string text = [] {
        vel::Json array = vel::Json::array();
        for (int i = 0; i < kItems; ++i) array.push_back(sampleItem(i).toJson());
        return vel::json::dump(array);
    }();
    return text;
}

// Parses the whole text into one document, then turns each array element into a record, in order.
// The document is destroyed on return, so its teardown is part of whatever time a caller measures.
QList<vel::MediaItem> decode(const std::string &text) {
    const vel::Json doc = vel::json::parse(std::string_view(text));
    QList<vel::MediaItem> items;
    // The element count is known once the text is parsed, so the list is allocated once and no
    // regrowth shows up in the decode time.
    items.reserve(static_cast<qsizetype>(doc.size()));
    for (const vel::Json &element : doc) items.push_back(vel::MediaItem::fromJson(element));
    return items;
}

// Reads the same text as the two bare parses below, so the difference from BM_BareParseOrdered is
// the cost of building records on top of the document.
void BM_DecodeItems(benchmark::State &state) {
    const std::string &text = catalogText();
    // DoNotOptimize keeps the compiler from dropping a result that nothing else uses.
    for (auto _ : state) benchmark::DoNotOptimize(decode(text));
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeItems)->Unit(benchmark::kMillisecond);

// The records are decoded once, outside the loop, so only toJson() and the dump are timed.
// BM_BareDump is its counterpart without the toJson() step.
void BM_EncodeItems(benchmark::State &state) {
    const QList<vel::MediaItem> items = decode(catalogText());
    for (auto _ : state) {
        vel::Json array = vel::Json::array();
        for (const vel::MediaItem &item : items) array.push_back(item.toJson());
        benchmark::DoNotOptimize(vel::json::dump(array));
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_EncodeItems)->Unit(benchmark::kMillisecond);

// Decoding and encoding in one iteration, including the destruction of the records and both
// documents. The list returned by decode() lives until the inner loop ends, so the references into
// it stay valid.
void BM_RoundTripItems(benchmark::State &state) {
    const std::string &text = catalogText();
    for (auto _ : state) {
        vel::Json array = vel::Json::array();
        for (const vel::MediaItem &item : decode(text)) array.push_back(item.toJson());
        benchmark::DoNotOptimize(vel::json::dump(array));
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RoundTripItems)->Unit(benchmark::kMillisecond);

// The floor: nlohmann's own parser into its default (sorted-map) document.
void BM_BareParse(benchmark::State &state) {
    const std::string &text = catalogText();
    // The text comes from our own dump, so it is well formed and parse() has no reason to throw.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

// The same parse into the ordered document the records read from.
void BM_BareParseOrdered(benchmark::State &state) {
    const std::string &text = catalogText();
    // This calls the document type's own parse(), whereas decode() goes through
    // vel::json::parse(), so the gap to BM_DecodeItems includes whatever that helper adds.
    for (auto _ : state) benchmark::DoNotOptimize(vel::Json::parse(text));
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareParseOrdered)->Unit(benchmark::kMillisecond);

void BM_BareDump(benchmark::State &state) {
    // Parsed before the loop, so that only writing the text is timed.
    const vel::Json doc = vel::Json::parse(catalogText());
    for (auto _ : state) benchmark::DoNotOptimize(vel::json::dump(doc));
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareDump)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

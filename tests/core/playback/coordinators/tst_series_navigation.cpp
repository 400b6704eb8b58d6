// Series navigation, episode advance and the completion housekeeping.
#include "app_localizations.h"
#include "core/cache/media_item_registry.h"
#include "core/playback/coordinators/download_store_seam.h"
#include "core/playback/coordinators/episode_advance.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/settings/settings_service.h"
#include "support/plain_text.h"
#include "support/fake_clock.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// Title and source address are both built from the id, so a test can tell from either which
// episode an item was made from.
Episode episode(const QString &id, int season, int number, Episode::Extras extras = {}) {
    return Episode(id, season, number, QStringLiteral("Title ") + id, 40min,
                   MediaSource(std::nullopt, QUrl(QStringLiteral("https://h/") + id), 40min), extras);
}

// Season 2 is empty on purpose.
SeriesDetail gappedSeries(const QString &seriesId) {
    // The number in an id runs on across seasons, so e4 is episode 1 of season 3. Ids start with
    // the series id, which lets tests register several of these series without their episodes
    // clashing.
    return SeriesDetail(seriesId, {Season(1, {episode(seriesId + QStringLiteral("-e1"), 1, 1),
                                              episode(seriesId + QStringLiteral("-e2"), 1, 2),
                                              episode(seriesId + QStringLiteral("-e3"), 1, 3)}),
                                   Season(2, {}),
                                   Season(3, {episode(seriesId + QStringLiteral("-e4"), 3, 1),
                                              episode(seriesId + QStringLiteral("-e5"), 3, 2)})});
}

// The same string serves as item id and media id, so one name is enough to complete a download and
// to look it up afterwards.
DownloadItem download(const QString &id, DownloadItemStatus status, std::optional<DownloadTime> watchedAt = {}) {
    DownloadItem item;
    item.id = id;
    item.mediaId = id;
    item.status = status;
    item.watchedAt = watchedAt;
    return item;
}

} // namespace

class TstSeriesNavigation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The cases that find episodes by id need this series registered first. It must not get an
        // entry in the media item registry, because other cases rely on tsx having none.
        registerLiveSeries(gappedSeries(QStringLiteral("tsx")));
    }

    void steps_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        // An empty string stands for no neighbour on that side.
        QTest::newRow("S1E1") << "tsx-e1" << "tsx-e2" << "";
        QTest::newRow("S1E3 skips the empty season") << "tsx-e3" << "tsx-e4" << "tsx-e2";
        QTest::newRow("S3E1 back over the empty season") << "tsx-e4" << "tsx-e5" << "tsx-e3";
        QTest::newRow("last episode") << "tsx-e5" << "" << "tsx-e4";
    }
    void steps() {
        QFETCH(QString, from);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        const auto here = locateEpisode(from);
        QVERIFY(here);
        const auto n = nextEpisodeLocation(*here);
        const auto p = previousEpisodeLocation(*here);
        // A missing location is turned into an empty id, so it compares equal to the empty cells
        // of the table.
        QCOMPARE(n ? n->episode().id() : QString(), next);
        QCOMPARE(p ? p->episode().id() : QString(), previous);
        QVERIFY(!locateEpisode(QStringLiteral("nowhere")));
    }

    void episodeIdsInOrder() {
        // Works on the detail it is given; the series q is never registered.
        QCOMPARE(seriesEpisodeIdsInOrder(gappedSeries(QStringLiteral("q"))),
                 (QStringList{"q-e1", "q-e2", "q-e3", "q-e4", "q-e5"}));
    }

    void episodeItemWithoutCatalogEntry() {
        const SeriesDetail series = gappedSeries(QStringLiteral("tsx"));
        // Both indexes count from zero, so season 0 and episode 1 give tsx-e2.
        const MediaItem item = episodeMediaItem(series, series.seasons()[0].episodes()[1], AppLocalizationsEn());
        QCOMPARE(item.title(), QStringLiteral("Title tsx-e2"));
        QCOMPARE(item.subtitle(), QStringLiteral("Title tsx-e2"));
        QCOMPARE(item.kind(), MediaKind::Series);
        QVERIFY(item.advisories().isEmpty());
        // Without a catalog entry the seed falls back to a hash of the episode id. The hash
        // multiplies by 31 and adds the next character: for abc, 97 * 31 + 98 = 3105, then 3105 *
        // 31 + 99 = 96354.
        QCOMPARE(item.artSeed(), stableTextHash(QStringLiteral("tsx-e2")));
        // The same value on every run (the 31-multiplier string hash).
        QCOMPARE(stableTextHash(QStringLiteral("abc")), std::int64_t(96354));
    }

    void episodeItemWithCatalogEntry() {
        // With an entry for the series, its title, art seed, advisories and explicit flag are
        // carried over to the episode item. The registry is shared by the whole process, so the
        // entry outlasts this case.
        mediaItemRegistry().registerItem(MediaItem(QStringLiteral("tsh"), QStringLiteral("Harbour"), QString(),
                                                   MediaKind::Series, 77,
                                                   {.advisories = {QStringLiteral("violence")}, .isExplicit = true}));
        const SeriesDetail series = gappedSeries(QStringLiteral("tsh"));
        const Episode &e = series.seasons()[0].episodes()[1];
        const MediaItem en = episodeMediaItem(series, e, AppLocalizationsEn());
        // The title joins the series title from the catalog with season and episode number. The
        // episode's own title is not used.
        QCOMPARE(test::plainText(en.title()), QStringLiteral("Harbour — S1E2"));
        QCOMPARE(en.artSeed(), std::int64_t(77));
        QCOMPARE(en.advisories(), QStringList{QStringLiteral("violence")});
        QVERIFY(en.isExplicit());
        // The source comes from the episode, as the catalog entry has none.
        QCOMPARE(en.source(), std::optional<MediaSource>(e.source()));
        // In Persian the numbers change to Persian digits along with the words.
        QCOMPARE(test::plainText(episodeMediaItem(series, e, AppLocalizationsFa()).title()), QStringLiteral("Harbour — فصل ۱ قسمت ۲"));
    }

    // A held episode item is shown in the language of now; what its maker
    // did not title with the queue title stays as it is.
    void episodeItemInLanguage_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("madeIn");
        // When left empty, the item keeps the title it was made with. Otherwise this text replaces
        // it before the language is switched.
        QTest::addColumn<QString>("titledOtherwise");
        QTest::addColumn<QString>("shownIn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English, shown in Persian") << "tsh-e2" << "en" << "" << "fa" << "Harbour — فصل ۱ قسمت ۲";
        QTest::newRow("Persian, shown in English") << "tsh-e2" << "fa" << "" << "en" << "Harbour — S1E2";
        QTest::newRow("Persian, shown in Persian") << "tsh-e2" << "fa" << "" << "fa" << "Harbour — فصل ۱ قسمت ۲";
        // This title is not the queue title in either language, so it counts as the maker's own
        // and must come back unchanged.
        QTest::newRow("a download's own title") << "tsh-e2" << "en" << "E2 — Title tsh-e2" << "fa"
                                                << "E2 — Title tsh-e2";
        // Without a catalog entry the title is just the episode title, which reads the same in
        // both languages.
        QTest::newRow("no catalog entry") << "tsx-e2" << "en" << "" << "fa" << "Title tsx-e2";
    }
    void episodeItemInLanguage() {
        QFETCH(QString, id);
        QFETCH(QString, madeIn);
        QFETCH(QString, titledOtherwise);
        QFETCH(QString, shownIn);
        QFETCH(QString, shown);
        // Registers the entry and the series again, so the case also passes when it is run alone.
        mediaItemRegistry().registerItem(
            MediaItem(QStringLiteral("tsh"), QStringLiteral("Harbour"), QString(), MediaKind::Series, 77));
        registerLiveSeries(gappedSeries(QStringLiteral("tsh")));
        const auto at = locateEpisode(id);
        QVERIFY(at);
        const AppLocalizationsEn en;
        const AppLocalizationsFa fa;
        // The cast gives both branches of the conditional one type, a reference to the base class,
        // so the chosen language object is passed on without a copy.
        MediaItem item = episodeMediaItem(at->series, at->episode(), madeIn == QLatin1String("fa")
                                                                         ? static_cast<const AppLocalizations &>(fa)
                                                                         : en);
        // Rebuilds the item with another title but the same id, subtitle, kind, seed and source,
        // so the title alone makes the difference.
        if (!titledOtherwise.isEmpty())
            item = MediaItem(item.id(), titledOtherwise, item.subtitle(), item.kind(), item.artSeed(),
                             {.source = item.source()});
        // The namespace is needed: inside this class the bare name would find the test method of
        // the same name.
        const MediaItem now = vel::episodeItemInLanguage(
            item, shownIn == QLatin1String("fa") ? static_cast<const AppLocalizations &>(fa) : en);
        QCOMPARE(test::plainText(now.title()), shown);
        QCOMPARE(now.id(), item.id());
        QCOMPARE(now.subtitle(), item.subtitle());
        QCOMPARE(now.source(), item.source());
        // A film keeps its title whatever the language.
        const MediaItem film(id, QStringLiteral("Harbour — S1E2"), QString(), MediaKind::Movie, 1);
        // The film has the id of a live episode and a title that could pass for a queue title, so
        // its kind is what keeps it unchanged.
        QCOMPARE(vel::episodeItemInLanguage(film, fa), film);
    }

    void endWindow_data() {
        QTest::addColumn<qint64>("durationS");
        QTest::addColumn<qint64>("positionS");
        QTest::addColumn<bool>("inside");
        // The suffix is needed because QTest checks each value against the type of its column, and
        // qint64 is a long long. The window depends on the length: the last 180 s of 40 minutes,
        // but the last 120 s of 10 minutes, with the edge itself inside.
        QTest::newRow("40 min, 180 s left") << 2400LL << 2220LL << true;
        QTest::newRow("40 min, 181 s left") << 2400LL << 2219LL << false;
        QTest::newRow("10 min, 120 s left") << 600LL << 480LL << true;
        QTest::newRow("10 min, 121 s left") << 600LL << 479LL << false;
        // A position beyond the end leaves negative time and still counts as inside.
        QTest::newRow("past the end") << 600LL << 700LL << true;
        // Zero time is left here too, but without a known duration there is no window.
        QTest::newRow("no duration") << 0LL << 0LL << false;
    }
    void endWindow() {
        QFETCH(qint64, durationS);
        QFETCH(qint64, positionS);
        QFETCH(bool, inside);
        QCOMPARE(inEpisodeEndWindow(std::chrono::seconds(durationS), std::chrono::seconds(positionS)), inside);
    }

    void skipSeeks() {
        // The recap ends after the intro, so a skip past both has to aim at the later of the two
        // ends.
        const Episode both = episode(QStringLiteral("sk"), 1, 1, {.introStart = 60s, .introEnd = 90s, .recapEnd = 120s});
        const Episode introOnly = episode(QStringLiteral("sk"), 1, 1, {.introStart = 60s, .introEnd = 90s});
        QList<double> seeks;
        Micros duration = 600s;
        // The port reads the duration through a reference, so setting it to zero further down
        // takes effect without a new port.
        const SeekPort port{.duration = [&] { return duration; }, .seek = [&](double f) { seeks.append(f); }};
        // Wraps the episode in a series of one season, where it sits at index 0 of season index 0.
        const auto at = [](const Episode &e) { return EpisodeLocation{SeriesDetail(QStringLiteral("s"), {Season(1, {e})}), 0, 0}; };
        skipPastIntroAndRecapSeek(port, at(both));
        skipPastIntroAndRecapSeek(port, at(introOnly));
        skipRecapSeek(port, at(introOnly));
        // For both, the later end gives 120 / 600 = 0.2; with the intro alone it is 90 / 600 =
        // 0.15. The third call finds no recap and sends nothing, so there are two seeks for three
        // calls.
        QCOMPARE(seeks, (QList<double>{0.2, 0.15}));
        // With no duration an end time can't become a fraction, so the intro skip sends nothing
        // and the count stays at two.
        duration = 0s;
        skipIntroSeek(port, at(both));
        QCOMPARE(seeks.size(), 2);
        // The window includes its start and excludes its end: 60 s is inside, 90 s is already
        // outside.
        QVERIFY(isInIntroWindow(both, 60s));
        QVERIFY(!isInIntroWindow(both, 90s));
        // No recap start was given, yet 119 s is inside, one second before the end. Without a
        // recap end there is no window at all.
        QVERIFY(isInRecapWindow(both, 119s));
        QVERIFY(!isInRecapWindow(introOnly, 1s));
    }

    void completionAdvance_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("autoplay");
        QTest::addColumn<int>("advance");
        QTest::addColumn<QString>("item");
        QTest::newRow("next episode") << "tsx-e3" << true << int(CompletionAdvance::episode) << "tsx-e4";
        // There is a next episode, but with autoplay off the answer is halt and not queue, so
        // playback does not move on to some other item instead.
        QTest::newRow("autoplay off halts") << "tsx-e3" << false << int(CompletionAdvance::halt) << "";
        // An episode without a successor is treated like a film: the queue decides what comes
        // next, and the decision carries no item.
        QTest::newRow("last episode advances the queue") << "tsx-e5" << true << int(CompletionAdvance::queue) << "";
        QTest::newRow("a film advances the queue") << "film" << true << int(CompletionAdvance::queue) << "";
    }
    void completionAdvance() {
        QFETCH(QString, current);
        QFETCH(bool, autoplay);
        QFETCH(int, advance);
        QFETCH(QString, item);
        // The id film belongs to no registered series, so no episode can be located for it.
        const MediaItem currentItem(current, QString(), QString(),
                                    current == u"film" ? MediaKind::Movie : MediaKind::Series, 1);
        QList<MediaItem> played;
        EpisodeAdvanceCoordinator coordinator(
            {.currentItem = [&] { return std::optional<MediaItem>(currentItem); },
             .play = [&](MediaItem m) -> QCoro::Task<> {
                 played.append(m);
                 co_return;
             },
             .autoplayNext = [&] { return autoplay; }});
        // Deciding only returns an answer and plays nothing, as the count after playNextEpisode
        // shows.
        const CompletionDecision decision = coordinator.decideCompletionAdvance();
        QCOMPARE(int(decision.advance), advance);
        QCOMPARE(decision.item ? decision.item->id() : QString(), item);
        const auto started = test::waitForOrThrow(coordinator.playNextEpisode());
        // Ties the result to the effect: play must have run exactly once if the call reports a
        // start, and not at all otherwise.
        QCOMPARE(played.size(), started ? 1 : 0);
    }

    void completionSweep() {
        test::FakeClock clock;
        // The fake clock is not advanced in this case, so a watched mark set later can be compared
        // with this value exactly.
        const std::int64_t now = epochMicrosOf(clock.now()).time_since_epoch().count();
        test::FakeDownloadEngine engine;
        // The store takes its items from here during restore, so they must be in place first. The
        // item old was watched three days ago, 3 * 86,400,000,000 microseconds, which is past the
        // limit of one day set below.
        engine.restored.items = {
            download(QStringLiteral("done1"), DownloadItemStatus::done),
            download(QStringLiteral("busy"), DownloadItemStatus::downloading),
            download(QStringLiteral("old"), DownloadItemStatus::done,
                     DownloadTime::localFromEpochMicros(now - 3 * 86'400'000'000LL))};
        DownloadStore store(engine, {});
        // The items are looked up right after this, so the restore has to finish first.
        test::waitForOrThrow(store.restore());
        SettingsService settings([] { return QLocale::English; });
        settings.setDownloadAutoDeleteWatchedDays(1);
        QStringList prefetched;
        // The sweeper asks for the store and the settings through hooks that return pointers to
        // these locals, which must therefore outlive it.
        PlaybackCompletionSweeper sweeper({.prefetchAfter = [&](const QString &id) { prefetched.append(id); },
                                           .downloadStore = [&] { return &store; },
                                           .settings = [&] { return &settings; }},
                                          clock);
        // A download still in progress is not marked as watched, and completing it does not clear
        // out old either, although old is already due.
        sweeper.onCompleted(QStringLiteral("busy"));
        QVERIFY(!store.item(QStringLiteral("busy"))->watchedAt);
        QVERIFY(store.item(QStringLiteral("old")));

        // A failing sweep is printed, not passed on; the watched mark stays.
        engine.deleteThrows = true;
        // The mark is written before the sweep, so a delete that throws can't undo it. The item
        // that could not be deleted stays in the store.
        sweeper.onCompleted(QStringLiteral("done1"));
        QCOMPARE(store.item(QStringLiteral("done1"))->watchedAt->toEpochMicros(), now);
        QVERIFY(store.item(QStringLiteral("old")));

        engine.deleteThrows = false;
        // A later completion tries the sweep again and now removes old. The item done1 is marked
        // too, but its mark is newer than one day, so it stays.
        sweeper.onCompleted(QStringLiteral("done1"));
        QCOMPARE(engine.deleted, QStringList{QStringLiteral("old")});
        QVERIFY(!store.item(QStringLiteral("old")));
        QVERIFY(store.item(QStringLiteral("done1")));
        // Prefetching follows every completion here, including the unfinished download and the one
        // whose sweep failed.
        QCOMPARE(prefetched, (QStringList{QStringLiteral("busy"), QStringLiteral("done1"), QStringLiteral("done1")}));
    }
};

VEL_TEST_MAIN_CORE(TstSeriesNavigation)
#include "tst_series_navigation.moc"

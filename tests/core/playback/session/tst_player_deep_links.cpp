// Player locations, deep-link resolution, the overlay switch and the series
// fetch that makes live episodes locatable.
#include "session_rig.h"

#include "core/cache/media_item_registry.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/session/player_deep_link_resolver.h"
#include "core/playback/session/player_location.h"
#include "core/playback/session/player_overlay_controller.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// The id doubles as the title, and the source carries a length of 180 s, which leaves room for the
// 30 s start position used in deepLinkRespectsMaturity.
MediaItem item(const QString &id, MediaKind kind, bool podcastEpisode = false) {
    MediaItem::Extras extras;
    extras.isPodcastEpisode = podcastEpisode;
    extras.source = MediaSource(QUrl(QStringLiteral("https://own.example/%1.m4a").arg(id)), std::nullopt, 180s);
    return MediaItem(id, id, QString(), kind, 1, extras);
}

// Counts requests per kind and answers from a fixed table.
struct FakeDetails {
    // An id without an entry is answered with an empty optional, not with an exception, so "not
    // found" and "failed" stay different cases.
    QHash<QString, MediaItem> answers;
    QStringList requests;
    // The returned lambda is itself a coroutine and holds a raw pointer to this object. The
    // FakeDetails must therefore stay in place and outlive the resolver that receives its
    // fetchers.
    PlayerDeepLinkResolver::Fetch fetch(const QString &kind) {
        return [this, kind](QString id) -> QCoro::Task<std::optional<MediaItem>> {
            // Recorded before the lookup, so a request that finds nothing still counts. A podcast
            // request for "e3" is stored as "podcast:e3".
            requests << kind + u':' + id;
            std::optional<MediaItem> answer;
            if (answers.contains(id)) answer = answers.value(id);
            co_return answer;
        };
    }
    // The position in this list decides which kind each label stands for: song, movie, podcast.
    // The labels exist only in this fake, to show which of the three was called.
    PlayerDeepLinkResolver::DetailFetchers fetchers() { return {fetch("song"), fetch("movie"), fetch("podcast")}; }
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Every test builds its own registry, resolver or rig, so no state passes from one
// to the next.
class TstPlayerDeepLinks : public QObject {
    Q_OBJECT
private slots:
    // An empty itemId stands for "no item", and kind and episode are then not read. The kind
    // travels as an int and is cast back to MediaKind in location().
    void location_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("expected");
        // Without an item, player, kind and t are dropped together, while the page's own q=rain
        // stays.
        QTest::newRow("removes all keys") << "/explore?q=rain&player=m1&kind=movie&t=90" << "" << 0 << false
                                          << "/explore?q=rain";
        // The old player keys are replaced, not merged. The t=90 that belonged to m1 must not
        // carry over, or s7 would start at a position meant for another item.
        QTest::newRow("adds a song") << "/explore?q=rain&player=m1&kind=movie&t=90" << "s7" << int(MediaKind::Song)
                                     << false << "/explore?q=rain&player=s7&kind=song";
        // When the last key goes, the question mark has to go with it.
        QTest::newRow("no query left") << "/library?player=e3&kind=podcast" << "" << 0 << false << "/library";
        // The kind is still Podcast here; the episode flag is what turns the written value into
        // podcast_episode.
        QTest::newRow("podcast episode") << "/home" << "e3" << int(MediaKind::Podcast) << true
                                         << "/home?player=e3&kind=podcast_episode";
        // Keys that do not belong to the player keep their exact escapes, so %C3%A9 and %20 come
        // out as they went in.
        QTest::newRow("encoding kept") << "/explore?q=r%C3%A9%20x&t=1" << "" << 0 << false << "/explore?q=r%C3%A9%20x";
        // Unescaped, the id a&b=c would read back as player=a followed by a separate key b=c.
        QTest::newRow("id with delimiters") << "/home" << "a&b=c" << int(MediaKind::Movie) << false
                                            << "/home?player=a%26b%3Dc&kind=movie";
        QTest::newRow("order kept") << "/a?z=1&player=x&y=2" << "" << 0 << false << "/a?z=1&y=2";
    }
    void location() {
        QFETCH(QString, location);
        QFETCH(QString, itemId);
        QFETCH(int, kind);
        QFETCH(bool, episode);
        QFETCH(QString, expected);
        std::optional<MediaItem> given;
        if (!itemId.isEmpty()) given = item(itemId, MediaKind(kind), episode);
        QCOMPARE(playerLocation(location, given), expected);
    }

    // For rows marked absent the seconds column is only a filler, since startSeconds() compares it
    // just when a value was parsed.
    void startSeconds_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("plain") << "90" << false << qint64(90);
        // A negative start is clamped to the beginning, whereas text that is no whole number gives
        // no value at all.
        QTest::newRow("negative") << "-5" << false << qint64(0);
        // 5,000,000,000 is above the unsigned 32-bit limit of 4,294,967,295, so the parser has to
        // work in 64 bits to return it unchanged.
        QTest::newRow("beyond 32 bits") << "5000000000" << false << qint64(5'000'000'000);
        // A fraction is refused as a whole and not cut down to 1.
        QTest::newRow("unparsable") << "1.5" << true << qint64(0);
        QTest::newRow("words") << "abc" << true << qint64(0);
        QTest::newRow("empty") << "" << true << qint64(0);
    }
    void startSeconds() {
        QFETCH(QString, raw);
        QFETCH(bool, absent);
        QFETCH(qint64, seconds);
        const auto parsed = parsePlayerStart(raw);
        QCOMPARE(!parsed.has_value(), absent);
        if (parsed) QCOMPARE(std::chrono::duration_cast<std::chrono::seconds>(*parsed).count(), seconds);
        // A missing parameter gives the same empty result as an unparsable one. This does not
        // depend on the row.
        QVERIFY(!parsePlayerStart(std::nullopt));
    }

    // None of these kinds has a detail fetcher to turn to. An episode can still be found in the
    // registry, as resolveOrder shows, but here the registry is empty.
    void resolveUnknownWithoutRequest_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("series") << "series";
        QTest::newRow("album") << "album";
        QTest::newRow("podcast_episode") << "podcast_episode";
        QTest::newRow("unknown") << "planet";
    }
    void resolveUnknownWithoutRequest() {
        QFETCH(QString, kind);
        FakeDetails details;
        MediaItemRegistry registry;
        PlayerDeepLinkResolver resolver({&registry, nullptr, details.fetchers(), nullptr});
        QVERIFY(!test::waitForOrThrow(resolver.resolve(QStringLiteral("zz"), kind)));
        // The empty result alone proves little, because FakeDetails has no answers and would
        // return nothing anyway. The empty request list shows that no fetcher was called.
        QVERIFY(details.requests.isEmpty());
    }

    void resolveOrder() {
        FakeDetails details;
        // The registry and the detail source both know e3 but differ in the episode flag, so
        // isPodcastEpisode() reveals which of them answered.
        details.answers.insert("e3", item("e3", MediaKind::Podcast));
        MediaItemRegistry registry;
        registry.registerItem(item("e3", MediaKind::Podcast, true));
        PlayerDeepLinkResolver resolver({&registry, nullptr, details.fetchers(), nullptr});

        // Known as an episode: accepted as one without a request.
        auto found = test::waitForOrThrow(resolver.resolve("e3", QStringLiteral("podcast_episode")));
        QVERIFY(found && found->isPodcastEpisode());
        QVERIFY(details.requests.isEmpty());
        // Asked as a podcast: the registry's episode is refused and the detail fetched.
        found = test::waitForOrThrow(resolver.resolve("e3", QStringLiteral("podcast")));
        QVERIFY(found && !found->isPodcastEpisode());
        QCOMPARE(details.requests, QStringList{"podcast:e3"});
        // The sample catalog answers before the detail source.
        found = test::waitForOrThrow(resolver.resolve("sg1", std::nullopt));
        QVERIFY(found);
        QCOMPARE(found->title(), QStringLiteral("Afterglow"));
        // The list is never cleared, so the one entry is still the podcast request from the
        // previous step.
        QCOMPARE(details.requests.size(), 1);
    }

    // With no detail fetchers, the lookup of a sample item is held back by 250 ms on the
    // scheduler. The test steps to 249 ms and then one further to pin that limit.
    void sampleDetailsWait() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        MediaItemRegistry registry;
        PlayerDeepLinkResolver resolver(
            {&registry, [](const QString &) { return std::optional<MediaItem>(); }, std::nullopt, &scheduler});
        bool done = false;
        std::optional<MediaItem> result;
        // The captures live in this closure, which therefore has to stay alive until the coroutine
        // ends. A blocking wait would not work here, because the fake clock moves only through
        // advance() below.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await resolver.resolve("sg2", QStringLiteral("song"));
            done = true;
        };
        (void)run();
        scheduler.advance(249ms);
        // Gives any continuation that is already due the chance to run; otherwise done could be
        // false merely because the event loop had not turned.
        QCoreApplication::processEvents();
        QVERIFY(!done);
        scheduler.advance(1ms);
        QTRY_VERIFY(done);
        QVERIFY(result && result->id() == "sg2");
    }

    void overlayOpenClose() {
        test::SessionRig rig({item("f1", MediaKind::Movie), item("f2", MediaKind::Movie)});
        PlayerOverlayController overlay(*rig.playback);
        QSignalSpy changed(&overlay, &PlayerOverlayController::changed);
        // An overlay that was never opened already has a finished closing, so code waiting on it
        // does not hang.
        const auto firstClosing = overlay.closing();
        QVERIFY(firstClosing.isDone());

        // Closing a closed overlay changes nothing: no signal, and the same closing handle as
        // before.
        overlay.close();
        QCOMPARE(changed.count(), 0);
        QVERIFY(overlay.closing().sameAs(firstClosing));

        test::waitForOrThrow(overlay.open());
        QVERIFY(overlay.isOpen());
        QCOMPARE(changed.count(), 1);

        // Open again with an item: it plays, nobody is told.
        (void)overlay.open(item("f2", MediaKind::Movie));
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("f2"));
        QCOMPARE(changed.count(), 1);

        overlay.close();
        QVERIFY(!overlay.isOpen());
        QCOMPARE(changed.count(), 2);
        // A real close replaces the handle, so one taken earlier cannot be used to follow a later
        // close.
        QVERIFY(!overlay.closing().sameAs(firstClosing));
        QVERIFY(overlay.closing().isDone());
    }

    // Neither x1 nor f9 is in the rig's list. Both come from the registry, so the links resolve
    // without the detail source. The rig's predicate marks x1 as mature.
    void deepLinkRespectsMaturity() {
        const MediaItem mature = item("x1", MediaKind::Movie);
        test::SessionRig rig({item("f1", MediaKind::Movie)},
                             [](const MediaItem &m) { return m.id() == QStringLiteral("x1"); });
        PlayerOverlayController overlay(*rig.playback);
        MediaItemRegistry registry;
        registry.registerItem(mature);
        registry.registerItem(item("f9", MediaKind::Movie));
        FakeDetails details;
        PlayerDeepLinkResolver resolver({&registry, nullptr, details.fetchers(), nullptr});

        bool opened = false;
        QString refusal;
        // Left empty for the first link, which means no admission check. The lambda below captures
        // it by reference, so assigning it later affects the next call.
        PlayerDeepLinkAdmission admit;
        // The id is taken by value because it must survive the suspension. The two results are
        // written only after the awaited call ends, hence the settle() before they are checked.
        auto open = [&](QString id) -> QCoro::Task<> {
            const PlayerDeepLinkOutcome outcome = co_await openPlayerDeepLink(
                resolver, overlay, id, QStringLiteral("movie"), QStringLiteral("30"), admit);
            opened = outcome.opened;
            refusal = outcome.refusal;
        };
        (void)open("x1");
        rig.settle();
        QVERIFY(opened);
        QVERIFY(rig.current() != QStringLiteral("x1") || !rig.playback->isPlaying());
        // Without an admission check the player does open on the link, but the maturity predicate
        // still keeps playback from running.
        QVERIFY(!rig.playback->isPlaying());
        // Has to be closed first, or the later check that the refused link leaves it closed would
        // say nothing.
        overlay.close();

        // Refused by the profile's verdict: nothing plays, the player stays
        // closed instead of opening on the item that was current, and the
        // caller gets the words to show.
        admit = [](MediaItem m) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> no;
            if (m.id() == QStringLiteral("x1")) no = QStringLiteral("Not available on this profile");
            co_return no;
        };
        (void)open("x1");
        rig.settle();
        QVERIFY(!opened);
        QCOMPARE(refusal, QStringLiteral("Not available on this profile"));
        QVERIFY(!overlay.isOpen());
        QVERIFY(rig.current() != QStringLiteral("x1"));

        (void)open("f9");
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("f9"));
        QVERIFY(rig.playback->isPlaying());
        QVERIFY(rig.playback->position() >= 30s); // from "t"
        QVERIFY(overlay.isOpen());
    }

    void liveEpisodeAdjacency() {
        QSet<QString> known{"local"};
        int fetches = 0;
        // Number of times an id still has to fail. Ids that are not listed read as 0 and do not
        // throw.
        QHash<QString, int> failuresLeft{{"flaky", 1}};
        LiveEpisodeAdjacency adjacency(LiveEpisodeAdjacency::Hooks{
            [&](QString id) -> QCoro::Task<std::optional<SeriesDetail>> {
                ++fetches;
                if (failuresLeft.value(id) > 0) {
                    // Must be lowered before the throw, or the second attempt would fail as well
                    // and the empty answer would never be reached.
                    failuresLeft[id] -= 1;
                    throw std::runtime_error("offline");
                }
                co_return std::nullopt; // no series, or one without seasons
            },
            [&](const QString &id) { return known.contains(id); },
            [&](const SeriesDetail &) {}});

        // An id that is already known is locatable at once, so the fetch hook is not touched.
        QVERIFY(test::waitForOrThrow(adjacency.ensureLocatable("local")));
        QCOMPARE(fetches, 0);
        // The exception ends inside ensureLocatable and comes back as false; if it escaped, the
        // wait would rethrow it. In sequence, call one throws (fetches 1), call two gets an empty
        // answer (fetches 2), and call three relies on that answer.
        QVERIFY(!test::waitForOrThrow(adjacency.ensureLocatable("flaky")));
        QVERIFY(!test::waitForOrThrow(adjacency.ensureLocatable("flaky")));
        QCOMPARE(fetches, 2); // the failed fetch was tried again
        QVERIFY(!test::waitForOrThrow(adjacency.ensureLocatable("flaky")));
        QCOMPARE(fetches, 2); // the empty answer was not
    }
};

VEL_TEST_MAIN_CORE(TstPlayerDeepLinks)
#include "tst_player_deep_links.moc"

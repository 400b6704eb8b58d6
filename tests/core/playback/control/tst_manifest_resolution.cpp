// The resolution rules: signed-address expiry, stream identity, the start on
// an item's own address, the 2 s resolution and the expiry watchdog.
#include "core/playback/control/expiry_watchdog.h"
#include "core/playback/control/manifest_resolution.h"
#include "fake_playback_service.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// Everything is built in UTC, so the expected moments don't shift with the time zone of the
// machine running the tests.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// With both addresses left out the item still has a source, one that holds only the 180 s
// duration.
MediaItem song(const QString &id, std::optional<QUrl> audio = std::nullopt, std::optional<QUrl> video = std::nullopt) {
    return MediaItem(id, id, QString(), MediaKind::Song, 1, {.source = MediaSource(audio, video, 180s)});
}

MediaItem film(const QString &id, std::optional<QUrl> audio = std::nullopt, std::optional<QUrl> video = std::nullopt) {
    return MediaItem(id, id, QString(), MediaKind::Movie, 1, {.source = MediaSource(audio, video, 5400s)});
}

// The type defaults to video, so a variant meant for a song has to pass audio/mp4 explicitly.
PlaybackVariant variant(const QString &url, const QString &quality, const QString &mime = QStringLiteral("video/mp4")) {
    PlaybackVariant v;
    v.url = QUrl(url);
    v.quality = quality;
    v.mimeType = mime;
    return v;
}

// Each call allocates a new manifest, which lets tests compare pointers to tell whether the same
// object came back.
PlaybackManifestPtr manifest(QList<PlaybackVariant> variants, std::optional<QDateTime> expiresAt = std::nullopt) {
    auto m = std::make_shared<PlaybackManifest>();
    m->variants = std::move(variants);
    m->expiresAt = std::move(expiresAt);
    return m;
}

// Alternates the event loop with the scheduler's due work, because a coroutine resumed by one can
// queue work on the other. Eight rounds bound the loop. Tests that need time to pass call
// advance() themselves before settling.
void settle(test::FakeScheduler &scheduler) {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        scheduler.runDue();
    }
}

} // namespace

class TstManifestResolution : public QObject {
    Q_OBJECT

private slots:
    // The rows tell three outcomes apart: a readable expiry gives its moment, a signed address
    // with a missing or unreadable part gives the epoch and so counts as long expired, and an
    // address without a recognised signature gives no expiry at all.
    void signedUrlExpiry_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QDateTime>("expected"); // invalid: no expiry
        const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
        const QString base = QStringLiteral("https://cdn.example/a.mp4");
        // Midnight plus 3600 s gives 01:00.
        QTest::newRow("amz") << base + "?X-Amz-Date=20250101T000000Z&X-Amz-Expires=3600" << utc(2025, 1, 1, 1);
        // The x and Q stand where T and Z belong. The text still has 16 characters and readable
        // digits, so it is accepted: midnight plus 60 s is 00:01.
        QTest::newRow("amz separator and zone not examined")
            << base + "?X-Amz-Date=20250101x000000Q&X-Amz-Expires=60" << utc(2025, 1, 1, 0, 1);
        QTest::newRow("amz without expires") << base + "?X-Amz-Date=20250101T000000Z" << epoch;
        QTest::newRow("amz without date") << base + "?X-Amz-Expires=3600" << epoch;
        // The date must have exactly 16 characters. This row drops the final Z and the next one
        // doubles it, and both fall back to the epoch.
        QTest::newRow("amz date of 15") << base + "?X-Amz-Date=20250101T000000&X-Amz-Expires=3600" << epoch;
        QTest::newRow("amz date of 17") << base + "?X-Amz-Date=20250101T000000ZZ&X-Amz-Expires=3600" << epoch;
        // The length is right but the month is 13, so the failure comes from the date itself.
        QTest::newRow("amz impossible date") << base + "?X-Amz-Date=20251301T000000Z&X-Amz-Expires=3600" << epoch;
        QTest::newRow("amz unreadable expires") << base + "?X-Amz-Date=20250101T000000Z&X-Amz-Expires=1h" << epoch;
        QTest::newRow("expires with signature") << base + "?expires=1700000000&signature=s" << utc(2023, 11, 14, 22, 13, 20);
        QTest::newRow("unreadable expires with signature") << base + "?expires=soon&signature=s" << epoch;
        // Without a signature the parameter isn't taken as an expiry, so the result is empty and
        // not the epoch.
        QTest::newRow("expires without signature") << base + "?expires=1700000000" << QDateTime();
        QTest::newRow("unsigned") << base << QDateTime();
    }
    void signedUrlExpiry() {
        QFETCH(QString, url);
        QFETCH(QDateTime, expected);
        const auto expiry = vel::signedUrlExpiry(QUrl(url));
        // An invalid expected date stands for an empty optional, so this case has to leave before
        // the result is dereferenced below.
        if (!expected.isValid()) {
            QVERIFY(!expiry);
            return;
        }
        QVERIFY(expiry);
        QCOMPARE(expiry->toUTC(), expected);
    }

    void isSameStreamObject_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // Host and path decide the identity. A new signature, scheme or port leaves it the same
        // stream, and the host is compared without regard to case.
        QTest::newRow("host case, query, scheme, port")
            << "https://CDN.example/v/a.mp4?sig=1" << "http://cdn.example:8080/v/a.mp4?sig=2" << true;
        QTest::newRow("path case") << "https://cdn.example/v/A.mp4" << "https://cdn.example/v/a.mp4" << false;
        QTest::newRow("other host") << "https://cdn1.example/v/a.mp4" << "https://cdn2.example/v/a.mp4" << false;
    }
    void isSameStreamObject() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(vel::isSameStreamObject(QUrl(a), QUrl(b)), same);
    }

    void canStartOnEmbeddedSource_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isTrailer");
        QTest::addColumn<int>("startAtS"); // -1: none
        QTest::addColumn<bool>("expected");
        // now = 2026-01-01 12:00 UTC; 1767268800 is that moment.
        const QString valid = QStringLiteral("https://cdn.example/a?expires=%1&signature=s").arg(1767268800 + 301);
        const QString margin = QStringLiteral("https://cdn.example/a?expires=%1&signature=s").arg(1767268800 + 300);
        QTest::newRow("song, no start") << "song" << valid << false << -1 << true;
        // A film needs an explicit start or the trailer flag before it may use its own address; a
        // song needs neither. The next row shows that a start of 0 counts as given.
        QTest::newRow("film, no start") << "movie" << valid << false << -1 << false;
        QTest::newRow("film, start 0") << "movie" << valid << false << 0 << true;
        QTest::newRow("film trailer") << "movie" << valid << true << -1 << true;
        QTest::newRow("exactly 300 s left") << "song" << margin << false << -1 << false;
        // The expiry lies far ahead, so only the missing signature can cause the refusal.
        QTest::newRow("expires without signature")
            << "song" << QStringLiteral("https://cdn.example/a?expires=9999999999") << false << -1 << false;
        // Signed and far from expiry, yet refused because the address is relative.
        QTest::newRow("no scheme") << "song" << QStringLiteral("cdn/a?expires=9999999999&signature=s") << false << -1
                                   << false;
    }
    void canStartOnEmbeddedSource() {
        QFETCH(QString, kind);
        QFETCH(QString, url);
        QFETCH(bool, isTrailer);
        QFETCH(int, startAtS);
        QFETCH(bool, expected);
        // A song carries the address as its audio and a film as its video only, so each kind is
        // judged on the address it would play.
        const MediaItem item = kind == QLatin1String("song") ? song(QStringLiteral("s"), QUrl(url))
                                                               : film(QStringLiteral("f"), std::nullopt, QUrl(url));
        // Only a negative number becomes an empty start; 0 has to stay a real position for the
        // film row that depends on it.
        const std::optional<Micros> startAt = startAtS < 0 ? std::nullopt : std::optional<Micros>(std::chrono::seconds(startAtS));
        QCOMPARE(vel::canStartOnEmbeddedSource(item, isTrailer, utc(2026, 1, 1, 12), startAt), expected);
    }

    void manifestForEmbeddedPlaybackTakesTheEarlierExpiry() {
        const QUrl playing(QStringLiteral("https://cdn.example/a?expires=1700000000&signature=s"));
        const auto later = manifest({}, utc(2030, 1, 1));
        const auto adjusted = vel::manifestForEmbeddedPlayback(later, playing);
        // The playing address runs out in 2023, before the manifest's 2030, so the address sets
        // the expiry.
        QCOMPARE(*adjusted->expiresAt, utc(2023, 11, 14, 22, 13, 20));
        const auto earlier = manifest({}, utc(2020, 1, 1));
        // The manifest's 2020 is already the earlier date, so the very same object is expected
        // back, compared by pointer.
        QVERIFY(vel::manifestForEmbeddedPlayback(earlier, playing) == earlier);
    }

    void resolutionWithoutServiceKeepsTheItem() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        const MediaItem item = song(QStringLiteral("s1"), QUrl(QStringLiteral("https://own.example/s1.m4a")));
        auto result = test::launch(resolveManifestSource(item, StreamQuality::hd, nullptr, scheduler));
        // No time is advanced: without a service there is nothing to wait for, and the result must
        // be ready at once.
        settle(scheduler);
        QVERIFY(result->done);
        QVERIFY(!result->value->manifest);
        QVERIFY(!result->value->substituted);
        QCOMPARE(result->value->item, item);
    }

    // Which address a chosen stream replaces, by the item's shape.
    void resolutionSubstitutesByShape_data() {
        QTest::addColumn<bool>("isFilm");
        QTest::newRow("film keeps its audio") << true;
        QTest::newRow("song keeps its video") << false;
    }
    void resolutionSubstitutesByShape() {
        QFETCH(bool, isFilm);
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        test::FakePlaybackService service;
        const QUrl ownAudio(QStringLiteral("https://own.example/a.m4a"));
        const QUrl ownVideo(QStringLiteral("https://own.example/v.mp4"));
        const MediaItem item = isFilm ? film(QStringLiteral("x"), ownAudio, ownVideo) : song(QStringLiteral("x"), ownAudio, ownVideo);
        // The song's only variant is fhd although hd is requested below, and it must still be
        // chosen. The film's variant replaces the video address, the song's replaces the audio
        // address.
        service.manifests.insert(QStringLiteral("x"),
                                 isFilm ? manifest({variant(QStringLiteral("https://m.example/hd.mp4"), QStringLiteral("hd"))})
                                        : manifest({variant(QStringLiteral("https://m.example/a.m4a"), QStringLiteral("fhd"),
                                                            QStringLiteral("audio/mp4"))}));
        auto result = test::launch(resolveManifestSource(item, StreamQuality::hd, &service, scheduler));
        settle(scheduler);
        QVERIFY(result->done);
        QVERIFY(result->value->substituted);
        const MediaSource source = *result->value->item.source();
        // Only an address is exchanged; the duration still comes from the item's own source.
        QCOMPARE(source.duration(), item.source()->duration());
        if (isFilm) {
            QCOMPARE(*source.audioUrl(), ownAudio);
            QCOMPARE(*source.videoUrl(), QUrl(QStringLiteral("https://m.example/hd.mp4")));
        } else {
            QCOMPARE(*source.audioUrl(), QUrl(QStringLiteral("https://m.example/a.m4a")));
            QCOMPARE(*source.videoUrl(), ownVideo);
        }
        QCOMPARE(service.calls.size(), 1);
        // Resolution asks the service once, and with the fresh flag set.
        QVERIFY(service.calls.first().fresh);
    }

    // The answer must come within 2 s plus the service's throttle wait.
    void resolutionTimeOut_data() {
        QTest::addColumn<int>("throttleMs");
        QTest::addColumn<int>("answerAfterMs");
        QTest::addColumn<bool>("gotManifest");
        QTest::newRow("in time") << 0 << 1999 << true;
        QTest::newRow("too late") << 0 << 2500 << false;
        // The limit here is 2000 + 1000 = 3000 ms, so an answer at 2500 ms arrives in time, while
        // the same answer misses the plain 2000 ms limit in the row above.
        QTest::newRow("throttle extends the wait") << 1000 << 2500 << true;
    }
    void resolutionTimeOut() {
        QFETCH(int, throttleMs);
        QFETCH(int, answerAfterMs);
        QFETCH(bool, gotManifest);
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        test::FakePlaybackService service;
        const QString id = QStringLiteral("s1");
        service.throttles.insert(id, std::chrono::milliseconds(throttleMs));
        // Has to come before the launch, because the fake looks up held answers at the moment
        // manifest() is called.
        service.hold(id);
        const MediaItem item = song(id, QUrl(QStringLiteral("https://own.example/s1.m4a")));
        auto result = test::launch(resolveManifestSource(item, StreamQuality::hd, &service, scheduler));
        // Time passes while the answer is still held, so in the late row the limit has run out
        // before the release below.
        scheduler.advance(Millis(answerAfterMs));
        settle(scheduler);
        if (service.held.contains(id))
            service.release(id, manifest({variant(QStringLiteral("https://m.example/a.m4a"), QStringLiteral("fhd"),
                                                  QStringLiteral("audio/mp4"))}));
        // Lets the released answer reach the waiting call before the clock moves again; otherwise
        // the limit could win in the rows that are in time.
        settle(scheduler);
        // Goes well past both the 2 s and the 3 s limit, so a limit that fires after the answer
        // would show up as a lost manifest.
        scheduler.advance(5s);
        settle(scheduler);
        QVERIFY(result->done);
        QCOMPARE(bool(result->value->manifest), gotManifest);
        QCOMPARE(result->value->substituted, gotManifest);
        if (!gotManifest) QCOMPARE(result->value->item, item);
    }

    // A time source that goes before the limit ends the wait with the item's
    // own source instead of leaving it waiting for good.
    void resolutionEndsWhenItsSchedulerGoes() {
        test::FakeClock clock;
        // Held by pointer so that the test can destroy it while the resolution is still waiting on
        // it.
        auto scheduler = std::make_unique<test::FakeScheduler>(clock);
        test::FakePlaybackService service;
        const QString id = QStringLiteral("s1");
        service.hold(id);
        const MediaItem item = song(id, QUrl(QStringLiteral("https://own.example/s1.m4a")));
        auto result = test::launch(resolveManifestSource(item, StreamQuality::hd, &service, *scheduler));
        settle(*scheduler);
        // Confirms that the call is really suspended, so that its end below can only follow from
        // the scheduler going away.
        QVERIFY(!result->done);
        scheduler.reset();
        // settle() can't be used here, as it needs the scheduler that was just destroyed. The held
        // answer is never released either, so the event loop alone must finish the call.
        for (int i = 0; i < 8 && !result->done; ++i) QCoreApplication::processEvents();
        QVERIFY(result->done);
        QVERIFY(!result->value->manifest);
        QVERIFY(!result->value->substituted);
        QCOMPARE(result->value->item, item);
    }

    void resolutionFailures_data() {
        QTest::addColumn<int>("which"); // 0 limit, 1 age, 2 json, 3 other
        QTest::addColumn<bool>("raised");
        QTest::newRow("stream limit") << 0 << true;
        QTest::newRow("age restriction") << 1 << true;
        QTest::newRow("malformed answer") << 2 << false;
        QTest::newRow("ordinary failure") << 3 << false;
    }
    void resolutionFailures() {
        QFETCH(int, which);
        QFETCH(bool, raised);
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        test::FakePlaybackService service;
        // The order matches the index in the data rows. The fake rethrows the chosen error as soon
        // as manifest() runs, so no time has to pass.
        const std::exception_ptr errors[] = {
            std::make_exception_ptr(PlaybackStreamLimitExceeded()), std::make_exception_ptr(PlaybackAgeRestricted()),
            std::make_exception_ptr(JsonError(JsonError::Kind::WrongType, "variants", "bad")),
            std::make_exception_ptr(std::runtime_error("network down"))};
        service.failures.insert(QStringLiteral("s1"), errors[which]);
        auto result = test::launch(resolveManifestSource(song(QStringLiteral("s1")), StreamQuality::hd, &service, scheduler));
        settle(scheduler);
        QVERIFY(result->done);
        // The stream limit and the age restriction must reach the caller. A malformed answer or an
        // ordinary failure is absorbed and ends as a result without a manifest.
        QCOMPARE(bool(result->error), raised);
        if (which == 0) QVERIFY(result->errorAs<PlaybackStreamLimitExceeded>());
        if (which == 1) QVERIFY(result->errorAs<PlaybackAgeRestricted>());
        // A raised error leaves no value to read, so the manifest is checked only for the absorbed
        // failures.
        if (!raised) QVERIFY(!result->value->manifest);
    }

    // First re-resolution: 12 min to expiry → first tick (5 min); 22 min →
    // third tick (15 min, 7 min before expiry).
    void watchdogFirstReResolve_data() {
        QTest::addColumn<int>("minutesToExpiry");
        QTest::addColumn<int>("firstAtMinute");
        // In this row 7 minutes are left at the first tick. With 22 minutes, 17 and then 12 are
        // left at the first two ticks, which is still too early, and 7 at the third.
        QTest::newRow("12 min") << 12 << 5;
        QTest::newRow("22 min") << 22 << 15;
    }
    void watchdogFirstReResolve() {
        QFETCH(int, minutesToExpiry);
        QFETCH(int, firstAtMinute);
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QList<qint64> calls;
        ExpiryWatchdog watchdog(
            [&]() -> QCoro::Task<PlaybackManifestPtr> {
                // Microseconds divided down to whole minutes, so the record can be compared with
                // the tick's minute.
                calls.push_back(clock.monotonic().count() / 60'000'000);
                co_return PlaybackManifestPtr();
            },
            [](PlaybackManifestPtr) -> QCoro::Task<> { co_return; }, clock, scheduler);
        watchdog.watch(manifest({variant(QStringLiteral("https://m.example/a"), QStringLiteral("fhd"))},
                                clock.now().addSecs(60 * minutesToExpiry)));
        // Moves one minute at a time and stops at the first call, so the recorded minute is the
        // tick that made it. Twenty steps leave room for the latest expected one, minute 15.
        for (int minute = 1; minute <= 20 && calls.isEmpty(); ++minute) {
            scheduler.advance(1min);
            settle(scheduler);
        }
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(), qint64(firstAtMinute));
    }

    void watchdogSwapsOnlyAnotherAddress_data() {
        QTest::addColumn<QString>("newUrl");
        QTest::addColumn<bool>("swapped");
        // The fresh manifest expires later, but its address is unchanged, so no swap may interrupt
        // playback.
        QTest::newRow("same fhd address") << "https://m.example/fhd?sig=1" << false;
        // Only the signature differs. isSameStreamObject() would call these the same stream, but
        // the watchdog compares the full address and must swap.
        QTest::newRow("re-signed address") << "https://m.example/fhd?sig=2" << true;
    }
    void watchdogSwapsOnlyAnotherAddress() {
        QFETCH(QString, newUrl);
        QFETCH(bool, swapped);
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        // Expires after one minute, so the re-resolution is already due at the first tick, 5
        // minutes in.
        const auto old = manifest({variant(QStringLiteral("https://m.example/fhd?sig=1"), QStringLiteral("fhd"))},
                                  clock.now().addSecs(60));
        const auto fresh = manifest({variant(newUrl, QStringLiteral("fhd"))}, clock.now().addSecs(3600));
        QList<PlaybackManifestPtr> swaps;
        ExpiryWatchdog watchdog([&]() -> QCoro::Task<PlaybackManifestPtr> { co_return fresh; },
                                [&](PlaybackManifestPtr m) -> QCoro::Task<> {
                                    swaps.push_back(m);
                                    co_return;
                                },
                                clock, scheduler);
        watchdog.watch(old);
        scheduler.advance(5min);
        settle(scheduler);
        QCOMPARE(swaps.size(), swapped ? 1 : 0);
        // After a swap the watchdog follows the new manifest; without one it stays on the old, and
        // in both cases it keeps watching.
        QVERIFY(watchdog.watched() == (swapped ? fresh : old));
        QVERIFY(watchdog.isWatching());
        watchdog.stop();
        QVERIFY(!watchdog.isWatching());
        // Stopping also lets go of the manifest, so watched() is empty afterwards.
        QVERIFY(!watchdog.watched());
    }
};

VEL_TEST_MAIN_CORE(TstManifestResolution)
#include "tst_manifest_resolution.moc"

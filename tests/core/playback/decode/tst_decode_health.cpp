// Decode health: the bad-window rule, the sampling monitor, the remembered
// struggle classes and the step-down choice.
#include "app_localizations.h"
#include "core/playback/data/native_decode_capability.h"
#include "core/playback/decode/decode_health_monitor.h"
#include "core/playback/decode/decode_step_down_coordinator.h"
#include "core/playback/decode/decode_struggle_store.h"
#include "support/plain_text.h"
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;
using Opt = std::optional<double>;
using OptCount = std::optional<std::int64_t>;

// QTest::addColumn accepts only types known to the meta-type system, so both optionals are
// declared here. The macro has to stand at global scope, and the aliases give it a single plain
// name.
Q_DECLARE_METATYPE(Opt)
Q_DECLARE_METATYPE(OptCount)

namespace {

// Both rates are plain doubles, so neither can be left absent here. With the default count of 0
// two such samples in a row show no new drops, and the ratio of the rates alone decides whether a
// window is bad.
DecodeStatsSample rates(double est, double ctr, std::int64_t dropped = 0) {
    return {.estimatedFps = est, .containerFps = ctr, .droppedFrames = dropped};
}
// 20 of 25 frames a second is a ratio of 0.80, the same numbers as the first bad row of
// badWindow_data.
const DecodeStatsSample kBad = rates(20, 25);
const DecodeStatsSample kGood = rates(25, 25);

// The callbacks capture this, so a rig must stay where it was built and not be copied or moved.
// Member order matters as well: the scheduler needs the clock, the monitor needs the scheduler,
// and the monitor, declared last, is destroyed first.
struct MonitorRig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    QList<DecodeStatsSample> samples;
    bool active = true;
    int struggling = 0;
    int healthy = 0;
    int inert = 0;
    // Each read takes one sample off the front. Once the list has run out, a default sample with
    // no readings is handed over, which is how a test makes the monitor go inert.
    DecodeHealthMonitor monitor{{.read = [this] { return samples.isEmpty() ? DecodeStatsSample{} : samples.takeFirst(); },
                                 .isActive = [this] { return active; },
                                 .onStruggling = [this](const DecodeStatsSample &) { ++struggling; },
                                 .onHealthy = [this] { ++healthy; },
                                 .onInert = [this] { ++inert; }},
                                scheduler};
};

// Keeps the stored text in memory in place of real preferences; nullopt means nothing has been
// written yet. Both lambdas point back at this object, so it has to outlive every store built on
// it, and two stores over one Prefs see the same text.
struct Prefs {
    std::optional<QString> text;
    DecodeStruggleStore::Read read() {
        return [this] { return text; };
    }
    DecodeStruggleStore::Write write() {
        return [this](const QString &t) { text = t; };
    }
};

// Quality and height are set independently, so a test can label a 2160-line stream "fhd". Codec
// and bit depth are what let two variants fall into different decode classes.
PlaybackVariant variant(const char *url, const char *quality, int height, const char *codec, int depth,
                        std::int64_t kbps) {
    PlaybackVariant v;
    v.url = QUrl(QString::fromLatin1(url));
    v.quality = QString::fromLatin1(quality);
    v.mimeType = QStringLiteral("video/mp4");
    v.height = height;
    v.bitrateKbps = kbps;
    v.videoCodec = QString::fromLatin1(codec);
    v.videoBitDepth = depth;
    return v;
}

} // namespace

class TstDecodeHealth : public QObject {
    Q_OBJECT

private slots:
    // The previous sample is fixed at 24 fps in badWindow, so a row varies just its drop count and
    // the whole current sample. An empty OptCount stands for a counter that could not be read.
    void badWindow_data() {
        QTest::addColumn<Opt>("est");
        QTest::addColumn<Opt>("ctr");
        QTest::addColumn<OptCount>("prevDropped");
        QTest::addColumn<OptCount>("dropped");
        QTest::addColumn<bool>("bad");
        // 20/25 is 0.80 and counts as bad, while 22/25 in the next row is 0.88 and does not, so
        // the two rows enclose the limit for the rate rule.
        QTest::newRow("est 20 ctr 25") << Opt(20) << Opt(25) << OptCount() << OptCount() << true;
        QTest::newRow("est 22 ctr 25") << Opt(22) << Opt(25) << OptCount() << OptCount() << false;
        // The counter is cumulative, so the difference is what matters: 15 - 10 = 5 drops out of
        // the 48 frames due in 2 s at 24 fps, about 10.4 %. The next row has 4 of 48, about 8.3 %,
        // and passes as good.
        QTest::newRow("5 drops at 24 fps over 2 s") << Opt(24) << Opt(24) << OptCount(10) << OptCount(15) << true;
        QTest::newRow("4 drops at 24 fps over 2 s") << Opt(24) << Opt(24) << OptCount(10) << OptCount(14) << false;
        // With no container rate the ratio rule has nothing to compare against, but the drop rule
        // can still use the estimated 24 fps: 5 drops of 48 frames is bad.
        QTest::newRow("estimated rate as reference") << Opt(24) << Opt() << OptCount(0) << OptCount(5) << true;
        // A total of 50 says nothing about this window without an earlier count to subtract, so it
        // must not be taken for 50 new drops.
        QTest::newRow("no previous count") << Opt(24) << Opt(24) << OptCount() << OptCount(50) << false;
    }
    void badWindow() {
        QFETCH(Opt, est);
        QFETCH(Opt, ctr);
        QFETCH(OptCount, prevDropped);
        QFETCH(OptCount, dropped);
        QFETCH(bool, bad);
        const DecodeStatsSample previous{.estimatedFps = 24, .containerFps = 24, .droppedFrames = prevDropped};
        const DecodeStatsSample current{.estimatedFps = est, .containerFps = ctr, .droppedFrames = dropped};
        QCOMPARE(DecodeHealthMonitor::isBadWindow(previous, current, 2s), bad);
    }

    // The property reader is injected, so no player is needed. Values arrive as text: "23.9" and
    // "7" are parsed, while "nan" has to become an absent rate, since a NaN would spoil every
    // later comparison.
    void readsMpvProperties() {
        const QHash<QString, QString> props{{QStringLiteral("estimated-vf-fps"), QStringLiteral("23.9")},
                                            {QStringLiteral("container-fps"), QStringLiteral("nan")},
                                            {QStringLiteral("decoder-frame-drop-count"), QStringLiteral("7")}};
        MpvDecodeStatsSource source([&](const QString &name) -> std::optional<QString> {
            // nullopt marks a property that could not be read, as distinct from one holding
            // unusable text.
            if (!props.contains(name)) return std::nullopt;
            return props.value(name);
        });
        QCOMPARE(source.read(), (DecodeStatsSample{.estimatedFps = 23.9, .containerFps = {}, .droppedFrames = 7}));
        // When no property can be read the sample reports itself empty, which is the state the
        // monitor counts towards going inert.
        QVERIFY(MpvDecodeStatsSource([](const QString &) { return std::optional<QString>(); }).read().isEmpty());
    }

    // A struggle takes three bad windows in a row. "gbbgbb" holds four bad samples, but the good
    // one in the middle resets the streak, so it reports nothing.
    void monitorStreaks_data() {
        QTest::addColumn<QString>("pattern"); // b = bad, g = good; the first sample is the baseline
        QTest::addColumn<int>("struggles");
        QTest::newRow("three bad windows") << QStringLiteral("gbbb") << 1;
        QTest::newRow("bad bad good bad bad") << QStringLiteral("gbbgbb") << 0;
        QTest::newRow("two bad") << QStringLiteral("gbb") << 0;
    }
    void monitorStreaks() {
        QFETCH(QString, pattern);
        QFETCH(int, struggles);
        MonitorRig rig;
        for (QChar c : pattern) rig.samples.append(c == u'b' ? kBad : kGood);
        rig.samples.append(kGood); // keeps the run from going inert at the end
        rig.monitor.start();
        // One 2 s step for each letter of the pattern, so every sample in it is consumed.
        for (int i = 0; i < pattern.size(); ++i) rig.scheduler.advance(2s);
        QCOMPARE(rig.struggling, struggles);
        // Reporting a struggle also stops the monitor; with no struggle it carries on sampling.
        QCOMPARE(rig.monitor.isRunning(), struggles == 0);
    }

    void monitorIntervalsAndHealth() {
        MonitorRig rig;
        // More samples than the 19 steps below can use up, so the list cannot run dry and turn the
        // run inert.
        for (int i = 0; i < 40; ++i) rig.samples.append(kGood);
        rig.monitor.start();
        QCOMPARE(rig.scheduler.nextDueIn(), std::optional<Millis>(2s));
        // Fourteen steps of 2 s reach 28 s, by which time health has been reported once.
        for (int i = 0; i < 14; ++i) rig.scheduler.advance(2s);
        QCOMPARE(rig.healthy, 1);
        QCOMPARE(rig.scheduler.nextDueIn(), std::optional<Millis>(2s)); // 28 s of sampling so far
        // This step completes 30 s of sampling, and from there the interval widens from 2 s to 15
        // s.
        rig.scheduler.advance(2s);
        QCOMPARE(rig.scheduler.nextDueIn(), std::optional<Millis>(15s));
        // 60 s at the slow pace is four more good samples. The count staying at 1 shows that
        // health is reported once in a run, not again for each good sample.
        rig.scheduler.advance(60s);
        QCOMPARE(rig.healthy, 1);
    }

    // Covers two different ways of falling silent: parking, which wake() ends, and going inert,
    // which stops the run.
    void monitorParksAndGoesInert() {
        MonitorRig rig;
        rig.active = false;
        rig.monitor.start();
        rig.scheduler.advance(2s);
        QVERIFY(rig.monitor.isParked());
        // A parked monitor leaves no timer behind, so it cannot notice by itself that playback is
        // active again; somebody has to call wake().
        QVERIFY(!rig.scheduler.nextDueIn());
        rig.active = true;
        rig.monitor.wake();
        // The rig has no samples queued, so these three reads are all empty, and that is enough to
        // report inert once and stop.
        for (int i = 0; i < 3; ++i) rig.scheduler.advance(2s);
        QCOMPARE(rig.inert, 1);
        QVERIFY(!rig.monitor.isRunning());
    }

    void storeForgetsAfterFourteenDays() {
        test::FakeClock clock;
        Prefs prefs;
        DecodeStruggleStore store(prefs.read(), prefs.write(), clock);
        test::waitForOrThrow(store.remember(QStringLiteral("hevc:10:uhd")));
        QVERIFY(store.isAvoided(QStringLiteral("hevc:10:uhd")));
        // Stops 1000 micros short of 14 days, where the entry still counts. The next advance lands
        // on exactly 14 days and the entry is gone, so the limit itself is already outside the
        // period.
        clock.advanceBy(Micros(std::chrono::hours(14 * 24)) - Micros(1000));
        QVERIFY(store.isAvoided(QStringLiteral("hevc:10:uhd")));
        clock.advanceBy(Micros(1000));
        QVERIFY(!store.isAvoided(QStringLiteral("hevc:10:uhd")));
    }

    void storePersistsAndCaps() {
        test::FakeClock clock;
        Prefs prefs;
        {
            DecodeStruggleStore store(prefs.read(), prefs.write(), clock);
            // 33 keys go into a store that holds 32. Moving the clock by a second after each gives
            // every entry its own time, which makes k0 plainly the oldest and therefore the one
            // dropped.
            for (int i = 0; i < 33; ++i) {
                test::waitForOrThrow(store.remember(QStringLiteral("k%1").arg(i)));
                clock.advanceBy(1s);
            }
            QCOMPARE(store.entries().size(), 32);
            QVERIFY(!store.isAvoided(QStringLiteral("k0")));
        }
        // The first store has gone out of scope, so whatever this one knows must have come through
        // the text in prefs.
        DecodeStruggleStore reloaded(prefs.read(), prefs.write(), clock);
        // Loading is asynchronous, so it is awaited before the synchronous isAvoided calls are
        // made.
        test::waitForOrThrow(reloaded.ensureLoaded());
        QVERIFY(reloaded.isAvoided(QStringLiteral("k32")));
        QVERIFY(!reloaded.isAvoided(QStringLiteral("k0")));
        test::waitForOrThrow(reloaded.forget(QStringLiteral("k32")));
        QVERIFY(!reloaded.isAvoided(QStringLiteral("k32")));

        prefs.text = QStringLiteral("not json");
        DecodeStruggleStore corrupt(prefs.read(), prefs.write(), clock);
        QVERIFY(!corrupt.isAvoided(QStringLiteral("k5")));
    }

    void stepDownChoice() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        Prefs prefs;
        DecodeStruggleStore store(prefs.read(), prefs.write(), clock);
        NativeDecodeCapability capability;
        // From here on the capability consults the store, which is how a remembered class later
        // influences bestFor.
        store.installInto(capability);

        // The two variants differ in codec, depth and height, so they belong to different decode
        // classes and avoiding the heavy one leaves the light one usable.
        const PlaybackVariant heavy = variant("https://h/uhd.mp4", "fhd", 2160, "hevc", 10, 16000);
        const PlaybackVariant light = variant("https://h/hd.mp4", "hd", 720, "h264", 8, 3000);
        auto manifest = std::make_shared<PlaybackManifest>();
        manifest->variants = {heavy, light};
        PlaybackManifestPtr manifestPtr = manifest;

        PlaybackVariant current = heavy;
        // Builds the item anew from the current variant at each call, so a reload changes the
        // address the coordinator sees, as it would in the player.
        auto item = [&] {
            return MediaItem(QStringLiteral("m1"), QStringLiteral("Film"), QString(), MediaKind::Movie, 1,
                             {.source = MediaSource(std::nullopt, current.url, 100s)});
        };
        QList<PlaybackVariant> reloads;
        int notifications = 0;
        QList<DecodeStatsSample> samples;
        DecodeStepDownCoordinator coordinator(
            {.currentItem = [&] { return std::optional<MediaItem>(item()); },
             .isVideo = [] { return true; },
             .currentManifest = [&] { return manifestPtr; },
             .currentVariant = [&] { return std::optional<PlaybackVariant>(current); },
             .isPlaying = [] { return true; },
             .isBuffering = [] { return false; },
             .reloadVariant = [&](PlaybackVariant v) -> QCoro::Task<> {
                 reloads.append(v);
                 current = v;
                 co_return;
             },
             .notify = [&] { ++notifications; },
             .statsSource = [&] { return samples.isEmpty() ? kGood : samples.takeFirst(); }},
            capability, store, scheduler);

        // A good baseline followed by three bad windows, four samples in all, which the 8 s below
        // consume at 2 s each. After that statsSource answers with good samples.
        samples = {kGood, kBad, kBad, kBad};
        coordinator.sync();
        scheduler.advance(8s);
        QCOMPARE(reloads, QList<PlaybackVariant>{light});
        QVERIFY(coordinator.stepDownNotice().has_value());
        // The notice remembers the variant that was left, since that is what an undo has to go
        // back to.
        QCOMPARE(coordinator.stepDownNotice()->from, heavy);
        QVERIFY(!coordinator.struggleNotice());

        // The new address is a new key: monitoring restarts on the lighter stream.
        coordinator.sync();
        scheduler.advance(10s);
        QVERIFY(!coordinator.stepDownNotice()); // hidden after 10 s
        scheduler.advance(12s);                 // eleven good samples in all
        // 10 s + 12 s at 2 s a sample gives a baseline and ten good windows on the lighter stream.
        // By now the class of the heavy variant is in the store.
        QVERIFY(store.isAvoided(*decodeClassKeyOf(heavy)));
        // fhd is asked for and heavy carries that label, yet the light variant is chosen, because
        // the capability now rules heavy out through the store.
        QCOMPARE(manifestPtr->bestFor(StreamQuality::fhd, false, capability)->url, light.url);

        // A manual pick keeps later struggles from stepping down on their own.
        current = heavy;
        // The variant is put back before this call and the sync, so that monitoring restarts on
        // the heavy address with the manual choice already noted.
        coordinator.onManualQualityChange();
        coordinator.sync();
        samples = {kGood, kBad, kBad, kBad};
        scheduler.advance(8s);
        // Still the single reload from before: the struggle was seen but led to an offer naming
        // the lighter variant instead of a switch.
        QCOMPARE(reloads.size(), 1);
        QVERIFY(coordinator.struggleNotice().has_value());
        QCOMPARE(coordinator.struggleNotice()->lighter, std::optional<PlaybackVariant>(light));
        // Accepting the offer performs the reload that was held back and clears the notice.
        test::waitForOrThrow(coordinator.tryLowerQuality());
        QCOMPARE(reloads.size(), 2);
        QVERIFY(!coordinator.struggleNotice());
    }

    // Follows one item through step-down, undo and a second struggle, then moves to a second item
    // whose reload fails.
    void undoAndFailedStepDown() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        Prefs prefs;
        DecodeStruggleStore store(prefs.read(), prefs.write(), clock);
        NativeDecodeCapability capability;
        const PlaybackVariant heavy = variant("https://h/uhd.mp4", "fhd", 2160, "hevc", 10, 16000);
        const PlaybackVariant light = variant("https://h/hd.mp4", "hd", 720, "h264", 8, 3000);
        auto manifest = std::make_shared<PlaybackManifest>();
        manifest->variants = {heavy, light};
        PlaybackManifestPtr manifestPtr = manifest;
        PlaybackVariant current = heavy;
        QString itemId = QStringLiteral("m1");
        bool failReload = false;
        QList<PlaybackVariant> reloads;
        QList<DecodeStatsSample> samples;
        DecodeStepDownCoordinator coordinator(
            {.currentItem = [&] {
                 return std::optional<MediaItem>(MediaItem(itemId, QString(), QString(), MediaKind::Movie, 1,
                                                           {.source = MediaSource(std::nullopt, current.url, 100s)}));
             },
             .isVideo = [] { return true; },
             .currentManifest = [&] { return manifestPtr; },
             .currentVariant = [&] { return std::optional<PlaybackVariant>(current); },
             .isPlaying = [] { return true; },
             .isBuffering = [] { return false; },
             .reloadVariant = [&](PlaybackVariant v) -> QCoro::Task<> {
                 // The call is recorded before it can throw, so reloads counts failed attempts
                 // too, while current changes on success alone.
                 reloads.append(v);
                 if (failReload) throw std::runtime_error("gone");
                 current = v;
                 co_return;
             },
             .notify = [] {},
             .statsSource = [&] { return samples.isEmpty() ? kGood : samples.takeFirst(); }},
            capability, store, scheduler);

        // Remembered up front so that the check after the undo has something to see disappear.
        test::waitForOrThrow(store.remember(*decodeClassKeyOf(heavy)));
        samples = {kGood, kBad, kBad, kBad};
        coordinator.sync();
        scheduler.advance(8s);
        QVERIFY(coordinator.stepDownNotice());
        coordinator.sync(); // the controller syncs on every change: now on the lighter stream
        // Undoing reloads the variant kept in the notice and also forgets its class; otherwise the
        // next automatic choice would avoid the stream the user has just asked for.
        test::waitForOrThrow(coordinator.undoStepDown());
        QCOMPARE(reloads, (QList<PlaybackVariant>{light, heavy}));
        QVERIFY(!coordinator.stepDownNotice());
        QVERIFY(!store.isAvoided(*decodeClassKeyOf(heavy)));

        // Undone once: the next struggle of this item only offers.
        coordinator.sync();
        samples = {kGood, kBad, kBad, kBad};
        scheduler.advance(8s);
        QCOMPARE(reloads.size(), 2);
        QVERIFY(coordinator.struggleNotice());

        // Notices belong to their item.
        itemId = QStringLiteral("m2");
        // No sync has run since the id changed, so the getter itself must compare the notice with
        // the current item.
        QVERIFY(!coordinator.struggleNotice());

        // A failed step-down turns into a notice without an offer.
        failReload = true;
        coordinator.sync();
        samples = {kGood, kBad, kBad, kBad};
        scheduler.advance(8s);
        // The third entry is the failed attempt for m2. It also shows that the undo on m1 does not
        // hold back an automatic step-down for another item.
        QCOMPARE(reloads.size(), 3);
        QVERIFY(!coordinator.stepDownNotice());
        QVERIFY(coordinator.struggleNotice() && !coordinator.struggleNotice()->lighter);
    }

    void codecLabels() {
        AppLocalizationsEn en;
        AppLocalizationsFa fa;
        const PlaybackVariant hevc = variant("https://h/a", "fhd", 2160, "hevc", 10, 1);
        const PlaybackVariant avc = variant("https://h/b", "hd", 720, "h264", 8, 1);
        // The bit depth is part of the label for the 10-bit stream, with Persian digits in
        // Persian, while the 8-bit H.264 stream shows the codec alone.
        QCOMPARE(test::plainText(*videoCodecLabel(hevc, en)), QStringLiteral("HEVC 10-bit"));
        QCOMPARE(test::plainText(*videoCodecLabel(hevc, fa)), QStringLiteral("HEVC ۱۰ بیتی"));
        QCOMPARE(*videoCodecLabel(avc, en), QStringLiteral("H.264"));
        PlaybackVariant none = avc;
        none.videoCodec.reset();
        // Without a known codec there is no label at all, so callers have to handle an empty
        // result.
        QVERIFY(!videoCodecLabel(none, en));
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
VEL_TEST_MAIN_CORE(TstDecodeHealth)
#include "tst_decode_health.moc"

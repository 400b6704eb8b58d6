// The decode step-down as the controller drives it: the user's quality pick
// and the jumps of the position, on the simulated engine with scripted decode
// statistics and a fake clock.
#include "core/playback/control/playback_controller.h"
#include "core/playback/data/native_decode_capability.h"
#include "core/playback/decode/decode_struggle_store.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

const DecodeStatsSample kBad{.estimatedFps = 20, .containerFps = 25, .droppedFrames = 0};
const DecodeStatsSample kGood{.estimatedFps = 25, .containerFps = 25, .droppedFrames = 0};

PlaybackVariant variant(const char *url, const char *quality, int height, const char *codec, int depth) {
    PlaybackVariant v;
    v.url = QUrl(QString::fromLatin1(url));
    v.quality = QString::fromLatin1(quality);
    v.mimeType = QStringLiteral("video/mp4");
    v.height = height;
    v.videoCodec = QString::fromLatin1(codec);
    v.videoBitDepth = depth;
    return v;
}

const PlaybackVariant kHeavy = variant("https://cdn.example/m-uhd.mp4", "fhd", 2160, "hevc", 10);
const PlaybackVariant kLight = variant("https://cdn.example/m-hd.mp4", "hd", 720, "h264", 8);

// A film playing its heavy stream, with a manifest that offers a lighter one;
// every decode sample is good unless the test queued others.
struct Rig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    SettingsService settings{[] { return QLocale::English; }};
    std::unique_ptr<PreferencesStore> prefs = PreferencesStore::inMemory();
    QList<DecodeStatsSample> samples;
    std::unique_ptr<PlaybackController> playback;

    Rig() {
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.settings = &settings;
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        deps.initialQueue = {MediaItem(QStringLiteral("m"), QStringLiteral("m"), QString(), MediaKind::Movie, 1,
                                       {.source = MediaSource(std::nullopt, kHeavy.url, 5400s)})};
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        deps.preferences = prefs.get();
        deps.decodeStats = [this] { return samples.isEmpty() ? kGood : samples.takeFirst(); };
        playback = std::make_unique<PlaybackController>(std::move(deps));
        auto manifest = std::make_shared<PlaybackManifest>();
        manifest->variants = {kHeavy, kLight};
        playback->setManifest(manifest);
        settle();
    }

    void settle() {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            scheduler.runDue();
        }
    }
    void advance(Millis d) {
        scheduler.advance(d);
        settle();
    }
    QUrl stream() const { return *playback->currentItem().source()->videoUrl(); }
    void pick(const PlaybackVariant &v) {
        fireAndForget(playback->setQuality(v), QStringLiteral("test quality: "));
        settle();
    }
    // A baseline and three bad windows, 2 s apart, from a fresh monitor.
    void struggle() {
        samples = {kGood, kBad, kBad, kBad};
        advance(8s);
    }
    bool heavyRemembered() const {
        const auto text = prefs->getString(QString::fromLatin1(DecodeStruggleStore::kPreferenceKey));
        return text && text->contains(*decodeClassKeyOf(kHeavy));
    }
};

} // namespace

class TstPlaybackDecode : public QObject {
    Q_OBJECT

private slots:
    // After a pick by hand the notices go, and a later struggle of the same
    // item only offers a lower quality instead of overruling the user.
    void pickByHandClearsNoticesAndStopsAutomaticStepDown() {
        Rig rig;
        rig.playback->toggle();
        rig.struggle();
        QCOMPARE(rig.stream(), kLight.url);
        QVERIFY(rig.playback->hasDecodeStepDownNotice());

        QSignalSpy changes(rig.playback.get(), &PlaybackController::changed);
        rig.pick(kHeavy);
        QCOMPARE(rig.stream(), kHeavy.url);
        QVERIFY(!rig.playback->hasDecodeStepDownNotice());
        QVERIFY(!rig.playback->hasDecodeStruggleNotice());
        QVERIFY(!changes.isEmpty());

        rig.struggle();
        QCOMPARE(rig.stream(), kHeavy.url);
        QVERIFY(!rig.playback->hasDecodeStepDownNotice());
        QVERIFY(rig.playback->hasDecodeStruggleNotice());
        QCOMPARE(rig.playback->decodeStruggleNotice()->lighter, std::optional<PlaybackVariant>(kLight));
    }

    // A step-down waits for the lighter stream to play well before the
    // heavier class is avoided; a pick by hand in between ends that wait.
    void pickByHandDropsThePendingConfirmation() {
        Rig rig;
        rig.playback->toggle();
        rig.struggle();
        QCOMPARE(rig.stream(), kLight.url);
        rig.pick(kLight);
        rig.advance(40s); // well over ten good windows on the lighter stream
        QVERIFY(rig.playback->isPlaying());
        QVERIFY(!rig.heavyRemembered());
    }

    // A jump of the position starts the dropped-frame window afresh: two bad
    // windows before it and one after are no struggle.
    void jumpsStartTheWindowAfresh_data() {
        QTest::addColumn<QString>("jump");
        QTest::newRow("seek") << QStringLiteral("seek");
        QTest::newRow("previous without history") << QStringLiteral("previous");
        QTest::newRow("stop with rewind, then play") << QStringLiteral("stop");
    }
    void jumpsStartTheWindowAfresh() {
        QFETCH(QString, jump);
        Rig rig;
        rig.playback->toggle();
        rig.samples = {kGood, kBad, kBad, kBad, kBad, kBad, kBad};
        rig.advance(6s); // baseline and two bad windows
        rig.advance(500ms);
        QVERIFY(rig.playback->position() > Micros(6s));
        if (jump == QLatin1String("seek")) {
            rig.playback->seek(0.0);
        } else if (jump == QLatin1String("previous")) {
            rig.playback->previous();
        } else {
            rig.playback->stop(true);
            rig.playback->toggle();
        }
        rig.settle();
        QVERIFY(rig.playback->isPlaying());
        QVERIFY(rig.playback->position() < Micros(1s));

        rig.advance(1500ms); // the first sample after the jump is the new baseline
        QCOMPARE(rig.stream(), kHeavy.url);
        QVERIFY(!rig.playback->hasDecodeStepDownNotice());
        rig.advance(6s); // three bad windows of its own
        QCOMPARE(rig.stream(), kLight.url);
        QVERIFY(rig.playback->hasDecodeStepDownNotice());
    }
};

VEL_TEST_MAIN_CORE(TstPlaybackDecode)
#include "tst_playback_decode.moc"

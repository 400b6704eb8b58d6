// Where the player may open media from, through the playback gate as a page
// plays an item: the service's addresses (an item's own, a manifest's, its
// subtitle tracks) are http(s); a local file plays only as a finished
// download (its media file or its own subtitle files). A local path, a file
// URL, a relative path or another scheme from the service is refused (a
// stream with the load-failed error) and never reaches the engine. On the
// simulated engine, which would open any of them, and a scripted service.
#include "app_localizations.h"
#include "core/downloads/download_store.h"
#include "core/playback/control/pending_play.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "fake_playback_service.h"
#include "support/fake_clock.h"
#include "support/fake_download_engine.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

const QUrl kHttps(QStringLiteral("https://cdn.example/own.m4a"));

MediaItem song(const QString &id, const QUrl &address) {
    return MediaItem(id, id, QString(), MediaKind::Song, 1, {.source = MediaSource(address, std::nullopt, 180s)});
}

PlaybackManifestPtr manifestWith(const QUrl &address, const QList<ManifestSubtitle> &subtitles = {}) {
    PlaybackVariant variant;
    variant.url = address;
    variant.quality = QStringLiteral("fhd");
    variant.mimeType = QStringLiteral("audio/mp4");
    auto manifest = std::make_shared<PlaybackManifest>();
    manifest->variants = {variant};
    manifest->subtitles = subtitles;
    return manifest;
}

class StillOverlay final : public PlayerOverlaySwitch {
public:
    bool isOpen() const override { return false; }
    QCoro::Task<> open() override { co_return; }
    void close() override {}
};

// A controller as start-up builds it (its own download and offline rules),
// on the simulated engine, a fake clock and a scripted service.
struct Rig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    test::FakePlaybackService service;
    SettingsService settings{[] { return QLocale::English; }};
    StillOverlay overlay;
    SimulatedEngine *engine = nullptr;
    std::unique_ptr<PlaybackController> playback;

    explicit Rig(bool withService) {
        PlaybackController::Dependencies deps;
        auto simulated = std::make_unique<SimulatedEngine>(scheduler);
        engine = simulated.get();
        deps.engine = std::move(simulated);
        deps.service = withService ? &service : nullptr;
        deps.settings = &settings;
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        playback = std::make_unique<PlaybackController>(std::move(deps));
    }

    void play(const MediaItem &item) {
        PlayGateOptions options;
        options.playback = playback.get();
        options.settings = &settings;
        options.overlay = &overlay;
        auto gate = test::launch(playGated({}, {item}, options));
        for (int i = 0; i < 50 && !gate->done; ++i) {
            QCoreApplication::processEvents();
            scheduler.runDue();
        }
        QVERIFY2(gate->done, "the play request did not settle");
    }
};

QString writeFile(const QString &name) {
    const QString path = test::tempRoot() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("media") != 5) qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Runs a subtitle change to its end: nothing, or the failure it raised.
std::exception_ptr applySubtitle(PlaybackController &playback, const ManifestSubtitle &subtitle) {
    auto run = test::launch(playback.setSubtitle(std::nullopt, subtitle));
    for (int i = 0; i < 10 && !run->done; ++i) QCoreApplication::processEvents();
    if (!run->done) qFatal("the subtitle change did not end");
    return run->error;
}

} // namespace

class TstPlaybackAddresses : public QObject {
    Q_OBJECT

    test::FakeDownloadEngine m_downloads;
    std::unique_ptr<DownloadStore> m_store;
    QString m_downloaded; // the finished download's file
    QString m_subtitle;   // that download's own subtitle file
    QString m_loose;      // a file on disk that no download holds

private slots:
    void initTestCase() {
        m_downloaded = writeFile(QStringLiteral("dl-1.m4a"));
        m_subtitle = writeFile(QStringLiteral("dl-1.fa.vtt"));
        m_loose = writeFile(QStringLiteral("loose.m4a"));
        m_store = std::make_unique<DownloadStore>(m_downloads, DownloadStore::Options{});
        DownloadItem record;
        record.id = QStringLiteral("dl-1");
        record.status = DownloadItemStatus::done;
        record.filePath = m_downloaded;
        record.subtitlePaths = {{QStringLiteral("fa"), m_subtitle}};
        m_downloads.restored.items = {record};
        test::waitForOrThrow(m_store->restore());
        installDownloadStore(m_store.get());
    }
    void cleanupTestCase() { installDownloadStore(nullptr); }

    void serviceAddresses_data() {
        QTest::addColumn<bool>("fromManifest");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("plays");
        for (const bool manifest : {false, true}) {
            const char *where = manifest ? "manifest: " : "item: ";
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(where + QString::fromLatin1(name)));
            };
            row("local path") << manifest << QStringLiteral("/etc/passwd") << false;
            row("file URL") << manifest << QStringLiteral("file:///etc/passwd") << false;
            row("a real file that is no download") << manifest << QUrl::fromLocalFile(m_loose).toString() << false;
            row("relative path") << manifest << QStringLiteral("music/song.m4a") << false;
            row("ftp") << manifest << QStringLiteral("ftp://cdn.example/song.m4a") << false;
            row("https") << manifest << QStringLiteral("https://cdn.example/song.m4a") << true;
        }
    }
    void serviceAddresses() {
        QFETCH(bool, fromManifest);
        QFETCH(QString, address);
        QFETCH(bool, plays);
        const QUrl url(address);
        Rig rig(fromManifest);
        // Played from a page: the item as the catalog gave it, and the
        // manifest the service answers for it.
        const MediaItem item = song(QStringLiteral("s1"), fromManifest ? kHttps : url);
        rig.service.manifests.insert(item.id(), manifestWith(url));
        rig.play(item);

        if (plays) {
            QVERIFY(!rig.playback->errorMessage());
            QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
            QCOMPARE(rig.playback->currentItem().source()->audioUrl(), std::optional(url));
            QCOMPARE(rig.engine->durationListenable().value(), Micros(180s));
            return;
        }
        QVERIFY2(rig.playback->errorMessage(), "the address was played");
        QCOMPARE(*rig.playback->errorMessage(), lookupAppLocalizations(QStringLiteral("en"))->playbackErrorLoadFailed());
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::failed);
        QVERIFY(!rig.playback->isPlaying());
        // The engine never took it: nothing was loaded.
        QCOMPARE(rig.engine->durationListenable().value(), Micros(0));
    }

    // A finished download plays from its file, with or without the service;
    // the service naming that file for the download's item changes nothing.
    void downloadsPlayFromTheirFiles_data() {
        QTest::addColumn<bool>("withService");
        QTest::newRow("with the service") << true;
        QTest::newRow("built-in catalog mode") << false;
    }
    void downloadsPlayFromTheirFiles() {
        QFETCH(bool, withService);
        Rig rig(withService);
        rig.service.manifests.insert(QStringLiteral("dl-1"), manifestWith(kHttps));
        rig.play(song(QStringLiteral("dl-1"), kHttps));
        QVERIFY(!rig.playback->errorMessage());
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
        QCOMPARE(rig.playback->currentItem().source()->audioUrl(), std::optional(QUrl::fromLocalFile(m_downloaded)));
        QCOMPARE(rig.engine->durationListenable().value(), Micros(180s));
    }

    // A manifest's subtitle tracks pass the same gate as its streams: a local
    // file named by the service is never opened, the playing stream goes on.
    void subtitleAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loads");
        QTest::newRow("file URL") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("local path") << QStringLiteral("/etc/passwd") << false;
        QTest::newRow("a real file that is no download") << QUrl::fromLocalFile(m_loose).toString() << false;
        QTest::newRow("a download's subtitle, named by the service") << QUrl::fromLocalFile(m_subtitle).toString()
                                                                    << true;
        QTest::newRow("relative path") << QStringLiteral("subs/a.vtt") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://cdn.example/a.vtt") << false;
        QTest::newRow("https") << QStringLiteral("https://cdn.example/a.vtt") << true;
    }
    void subtitleAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, loads);
        Rig rig(true);
        const ManifestSubtitle subtitle{QUrl(address), QStringLiteral("en"), QStringLiteral("vtt")};
        const MediaItem item = song(QStringLiteral("s1"), kHttps);
        rig.service.manifests.insert(item.id(), manifestWith(kHttps, {subtitle}));
        rig.play(item);
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
        QCOMPARE(rig.playback->resolvedManifest()->subtitles.size(), 1);

        const std::exception_ptr error = applySubtitle(*rig.playback, rig.playback->resolvedManifest()->subtitles[0]);
        if (loads) {
            QVERIFY(!error);
            QCOMPARE(rig.engine->subtitleUri(), std::optional(QUrl(address)));
        } else {
            QVERIFY2(error, "the subtitle address was opened");
            try {
                std::rethrow_exception(error);
            } catch (const PlaybackFailure &failure) {
                QCOMPARE(failure.error().code(), PlaybackErrorCode::noUrl);
                // The message names the kind of address, never the path.
                QVERIFY(!failure.error().message().contains(QLatin1String("passwd")));
            } catch (...) {
                QFAIL("not a playback failure");
            }
            QVERIFY(!rig.engine->subtitleUri());
        }
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
    }

    // A finished download plays with its own subtitle file.
    void downloadsKeepTheirSubtitles() {
        Rig rig(true);
        rig.play(song(QStringLiteral("dl-1"), kHttps));
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
        const PlaybackManifestPtr offline = rig.playback->resolvedManifest();
        QVERIFY(offline);
        QCOMPARE(offline->subtitles.size(), 1);
        QCOMPARE(offline->subtitles[0].url, QUrl::fromLocalFile(m_subtitle));
        QVERIFY(!applySubtitle(*rig.playback, offline->subtitles[0]));
        QCOMPARE(rig.engine->subtitleUri(), std::optional(QUrl::fromLocalFile(m_subtitle)));
    }
};

VEL_TEST_MAIN_CORE(TstPlaybackAddresses)
#include "tst_playback_addresses.moc"

// One item's download from a page against the emulator's playback manifests:
// the file the store is given, the sheets asked, and what the user is told.
#include "core/data/demo_catalog.h"
#include "core/downloads/download_actions.h"
#include "core/downloads/download_source.h"
#include "features/details/controllers/fake_detail_repository.h"
#include "features/details/data/detail_repository.h"
#include "core/downloads/external_download.h"
#include "features/details/controllers/quick_download.h"
#include "core/downloads/single_download.h"
#include "app_localizations.h"
#include "core/models/series_models.h"
#include "core/network/api_client.h"
#include "core/platform/external_link_port.h"
#include "core/playback/data/remote_playback_service.h"
#include "core/playback/queue/offline_playback.h"
#include "core/settings/settings_service.h"
#include "support/plain_text.h"
#include "support/playback_emulator.h"
#include "support/fake_download_engine.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using namespace vel;

namespace {

struct FakeLinks final : ExternalLinkPort {
    QStringList opened;
    bool openExternal(const QString &url) override {
        opened.append(url);
        return true;
    }
};

DownloadItemPtr record(const QString &mediaId, DownloadItemStatus status) {
    DownloadItem item;
    item.id = mediaId + QString::number(int(status));
    item.mediaId = mediaId;
    item.status = status;
    return std::make_shared<const DownloadItem>(item);
}

// What the sheets and toasts saw during one download.
struct Ui {
    std::optional<DownloadMethodChoice> method; // the "Download with" answer
    std::optional<int> pick;                    // index picked in the quality sheet
    int methodAsked = 0;
    QList<DownloadQuality> offered;
    QList<std::pair<QString, bool>> toasts;
    int bulbs = 0;
    bool handoffOpenedBeforeClose = false;
    bool mounted = true;

    DownloadPrompts prompts() {
        DownloadPrompts p;
        p.mounted = [this] { return mounted; };
        p.chooseMethod = [this]() -> QCoro::Task<std::optional<DownloadMethodChoice>> {
            ++methodAsked;
            const std::optional<DownloadMethodChoice> answer = method;
            co_return answer;
        };
        p.pickQuality = [this](QList<DownloadQuality> options,
                               std::function<void(const DownloadQuality &)> beforeClose)
            -> QCoro::Task<std::optional<DownloadQuality>> {
            offered = options;
            std::optional<DownloadQuality> picked;
            if (pick) picked = options.at(*pick);
            if (picked && beforeClose) {
                beforeClose(*picked);
                handoffOpenedBeforeClose = true;
            }
            co_return picked;
        };
        p.toast = [this](const QString &text, bool isError) { toasts.append({text, isError}); };
        p.takeOrigin = [] { return std::optional(QPointF(10, 20)); };
        p.fireBulb = [this](std::optional<QPointF> origin) {
            if (origin == QPointF(10, 20)) ++bulbs;
        };
        return p;
    }
};

} // namespace

class TstSingleDownload : public QObject {
    Q_OBJECT

    test::PlaybackEmulator backend;
    ApiClient *client = nullptr;
    RemotePlaybackService *service = nullptr;

    struct Rig {
        test::FakeDownloadEngine engine;
        DownloadStore store{engine, {}};
        SettingsService settings{[] { return QLocale::English; }};
        FakeLinks links;
        ExternalDownloadDispatcher dispatcher{links};
        DownloadGate gate{DownloadGate::Hooks{.isSignedIn = [] { return true; }}};
        Ui ui;
        AppLocalizationsEn texts;

        SingleDownloadDeps deps(PlaybackService *service) {
            return {&store, &settings, service, &dispatcher, &gate, &texts};
        }
    };

    std::optional<SingleDownloadOutcome> start(Rig &rig, const MediaItem &item, SingleDownloadRequest request = {}) {
        return test::waitForOrThrow(startItemDownload(rig.ui.prompts(), item, rig.deps(service), request));
    }

    static MediaItem film(const QString &id) {
        return MediaItem(id, QStringLiteral("Film ") + id, QStringLiteral("Studio"), MediaKind::Movie, 3);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(backend.start(&error), qPrintable(error));
        client = backend.client.get();
        service = backend.service.get();
    }

    void downloadStateOfRecords_data() {
        QTest::addColumn<QList<DownloadItemPtr>>("records");
        QTest::addColumn<int>("state");
        using S = DownloadItemStatus;
        QTest::newRow("nothing") << QList<DownloadItemPtr>{record(QStringLiteral("x"), S::done)}
                                 << int(ItemDownloadState::none);
        QTest::newRow("done beside failed")
            << QList<DownloadItemPtr>{record(QStringLiteral("a"), S::failed), record(QStringLiteral("a"), S::done)}
            << int(ItemDownloadState::downloaded);
        QTest::newRow("paused only") << QList<DownloadItemPtr>{record(QStringLiteral("a"), S::paused)}
                                     << int(ItemDownloadState::inProgress);
        QTest::newRow("live then done")
            << QList<DownloadItemPtr>{record(QStringLiteral("a"), S::resolving), record(QStringLiteral("a"), S::done)}
            << int(ItemDownloadState::downloaded);
        QTest::newRow("failed and canceled")
            << QList<DownloadItemPtr>{record(QStringLiteral("a"), S::failed), record(QStringLiteral("a"), S::canceled)}
            << int(ItemDownloadState::none);
    }
    void downloadStateOfRecords() {
        QFETCH(QList<DownloadItemPtr>, records);
        QFETCH(int, state);
        QCOMPARE(int(itemDownloadStateFor(QStringLiteral("a"), records)), state);
    }

    void episodeItemInBothLanguages() {
        const MediaItem series(QStringLiteral("sr1"), QStringLiteral("The Show"), {}, MediaKind::Series, 40);
        const Episode episode(QStringLiteral("sr1-e12"), 2, 12, QStringLiteral("Pilot"), std::chrono::minutes(40),
                              MediaSource(std::nullopt, QUrl(QStringLiteral("https://cdn.example/e.mp4")), std::chrono::minutes(40)));
        const MediaItem en = episodeDownloadMediaItem(series, episode, AppLocalizationsEn());
        QCOMPARE(en.id(), QStringLiteral("sr1-e12"));
        QCOMPARE(test::plainText(en.title()), QStringLiteral("E12 — Pilot"));
        QCOMPARE(en.subtitle(), QStringLiteral("The Show"));
        QCOMPARE(en.kind(), MediaKind::Series);
        QCOMPARE(en.artSeed(), 52);
        QVERIFY(en.source().has_value());
        const MediaItem fa = episodeDownloadMediaItem(series, episode, AppLocalizationsFa());
        QCOMPARE(test::plainText(fa.title()), QStringLiteral("قسمت ۱۲ — Pilot"));
    }

    // One download file: no sheet, the file lands in the store, the user is told.
    void singleQualityQueues() {
        Rig rig;
        QCOMPARE(start(rig, film(QStringLiteral("m2"))), SingleDownloadOutcome::enqueued);
        QVERIFY(rig.ui.offered.isEmpty());
        QCOMPARE(rig.ui.methodAsked, 0);
        const DownloadItemPtr stored = rig.store.item(QStringLiteral("m2"));
        QVERIFY(stored);
        QCOMPARE(stored->quality, QStringLiteral("sd"));
        QVERIFY(stored->expectedBytes > 0);
        QCOMPARE(rig.engine.enqueued.size(), 1);
        QVERIFY(rig.engine.enqueued.first().url.contains(QStringLiteral("video_480p.mp4")));
        QCOMPARE(rig.ui.toasts.size(), 1);
        QCOMPARE(test::plainText(rig.ui.toasts.first().first), QStringLiteral("Downloading Film m2"));
        QVERIFY(!rig.ui.toasts.first().second);
        QCOMPARE(rig.ui.bulbs, 1);
    }

    // A transfer that fails after the store took it is told where it was
    // started, once, while that page is there; one that ends otherwise says
    // nothing more.
    void transferFailureIsToldOnce_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<int>("told");
        QTest::newRow("fails") << false << true << 1;
        QTest::newRow("fails after the page went") << false << false << 0;
        QTest::newRow("cancelled by the user") << true << true << 0;
    }
    void transferFailureIsToldOnce() {
        QFETCH(bool, cancel);
        QFETCH(bool, mounted);
        QFETCH(int, told);
        Rig rig;
        const QString id = QStringLiteral("m2");
        QCOMPARE(start(rig, film(id)), SingleDownloadOutcome::enqueued);
        const auto errors = [&] {
            return int(std::count_if(rig.ui.toasts.begin(), rig.ui.toasts.end(), [](const auto &t) { return t.second; }));
        };
        QCOMPARE(errors(), 0);
        rig.ui.mounted = mounted;
        if (cancel) test::waitForOrThrow(rig.store.cancel(id));
        // The engine reports what became of the task.
        rig.engine.sendStatus(id, cancel ? EngineTaskStatus::canceled : EngineTaskStatus::failed);
        QTRY_VERIFY(!rig.store.item(id) || rig.store.item(id)->status != DownloadItemStatus::queued);
        // A later failure (an automatic retry) is not told again.
        rig.engine.sendStatus(id, EngineTaskStatus::failed);
        QTRY_COMPARE(errors(), told);
        QCoreApplication::processEvents();
        QCOMPARE(errors(), told);
        if (told) QCOMPARE(test::plainText(rig.ui.toasts.last().first), QStringLiteral("Couldn't download Film m2. Try again."));
    }

    // Several files: the sheet offers them with their labels and sizes, and the
    // picked one is the file queued.
    void qualityPickerChoosesTheFile() {
        Rig rig;
        rig.ui.pick = 1;
        QCOMPARE(start(rig, film(QStringLiteral("m1"))), SingleDownloadOutcome::enqueued);
        QCOMPARE(rig.ui.offered.size(), 3);
        QCOMPARE(rig.ui.offered.at(0).label, QStringLiteral("SD - 480p"));
        QCOMPARE(rig.ui.offered.at(2).label, QStringLiteral("FHD - 1080p"));
        QVERIFY(rig.ui.offered.at(1).sizeBytes.value_or(0) > 0);
        const DownloadItemPtr stored = rig.store.item(QStringLiteral("m1"));
        QVERIFY(stored);
        QCOMPARE(stored->quality, QStringLiteral("hd"));
        QCOMPARE(stored->expectedBytes, *rig.ui.offered.at(1).sizeBytes);
        QVERIFY(rig.engine.enqueued.first().url.contains(QStringLiteral("video_720p.mp4")));
        // The film's two subtitles travel with it.
        QCOMPARE(rig.engine.enqueued.size(), 3);
    }

    void dismissalsAreSilent_data() {
        QTest::addColumn<bool>("askMethod");
        QTest::newRow("quality sheet dismissed") << false;
        QTest::newRow("method sheet dismissed") << true;
    }
    void dismissalsAreSilent() {
        QFETCH(bool, askMethod);
        Rig rig;
        if (askMethod) rig.settings.setDownloadMethod(DownloadMethod::askEveryTime);
        QCOMPARE(start(rig, film(QStringLiteral("m1"))), SingleDownloadOutcome::cancelled);
        QCOMPARE(rig.ui.methodAsked, askMethod ? 1 : 0);
        QVERIFY(rig.ui.toasts.isEmpty());
        QVERIFY(!rig.store.item(QStringLiteral("m1")));
        QCOMPARE(rig.ui.bulbs, 0);
    }

    // The browser takes the picked file; a remembered choice becomes the setting.
    void browserGetsThePickedFile() {
        Rig rig;
        rig.settings.setDownloadMethod(DownloadMethod::askEveryTime);
        rig.ui.method = DownloadMethodChoice{DownloadMethod::browser, true};
        rig.ui.pick = 2;
        QCOMPARE(start(rig, film(QStringLiteral("m1"))), SingleDownloadOutcome::external);
        QCOMPARE(rig.settings.downloadMethod(), DownloadMethod::browser);
        QVERIFY(rig.ui.handoffOpenedBeforeClose);
        QCOMPARE(rig.links.opened.size(), 1);
        QVERIFY(rig.links.opened.first().contains(QStringLiteral("video_1080p.mp4")));
        QVERIFY(rig.ui.toasts.isEmpty());
        QVERIFY(!rig.store.item(QStringLiteral("m1")));
    }

    // A series episode keeps its series, season and number and its subtitle.
    void episodeFromTheSeries() {
        Rig rig;
        const SeriesDetail series = demoSeriesDetails().value(QStringLiteral("sr1"), SeriesDetail({}, {}));
        QVERIFY(!series.seasons().isEmpty());
        const Episode episode = series.seasons().first().episodes().first();
        const MediaItem show(QStringLiteral("sr1"), QStringLiteral("Show"), {}, MediaKind::Series, 7);
        const MediaItem item = episodeDownloadMediaItem(show, episode, rig.texts);
        SingleDownloadRequest request;
        request.seriesId = QStringLiteral("sr1");
        request.seasonNumber = episode.seasonNumber();
        request.episodeNumber = episode.episodeNumber();
        QCOMPARE(start(rig, item, request), SingleDownloadOutcome::enqueued);
        const DownloadItemPtr stored = rig.store.item(episode.id());
        QVERIFY(stored);
        QCOMPARE(stored->seriesId, std::optional(QStringLiteral("sr1")));
        QCOMPARE(stored->episodeNumber, std::optional(episode.episodeNumber()));
        QCOMPARE(stored->seasonNumber, std::optional(episode.seasonNumber()));
        QCOMPARE(stored->title, item.title());
        QCOMPARE(rig.engine.enqueued.size(), 2); // the episode and its English subtitle
        QCOMPARE(test::plainText(rig.ui.toasts.first().first), QStringLiteral("Downloading ") + test::plainText(item.title()));
    }

    // A film of the catalog, as a detail page starts it: its file is offered,
    // queued, and the address handed to the transfer serves the whole file.
    void aCatalogFilmDownloads() {
        Rig rig;
        const MediaItem film = demoCatalogById().value(QStringLiteral("mv2"));
        QCOMPARE(film.title(), QStringLiteral("The Last Lighthouse"));
        QCOMPARE(start(rig, film), SingleDownloadOutcome::enqueued);
        const DownloadItemPtr stored = rig.store.item(QStringLiteral("mv2"));
        QVERIFY(stored);
        QVERIFY(stored->expectedBytes > 0);
        QCOMPARE(rig.engine.enqueued.size(), 1);
        QCOMPARE(rig.ui.toasts.size(), 1);
        QCOMPARE(test::plainText(rig.ui.toasts.first().first), QStringLiteral("Downloading The Last Lighthouse"));
        QVERIFY(!rig.ui.toasts.first().second);
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(rig.engine.enqueued.first().url)));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, test::kRealWaitMs));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(qint64(reply->readAll().size()), stored->expectedBytes);
        reply->deleteLater();
    }

    // The service offers no file of the item: a failure the user is told of
    // with the error alone, in either language; the built-in downloader's
    // list keeps it as failed, where a retry asks the service again.
    void noFileOfferedFailsWithTheErrorAlone_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("told");
        QTest::newRow("built in") << int(DownloadMethod::builtIn) << "en" << "Couldn't download Film short-1. Try again.";
        QTest::newRow("browser") << int(DownloadMethod::browser) << "en" << "Couldn't download Film short-1. Try again.";
        QTest::newRow("built in, Persian") << int(DownloadMethod::builtIn) << "fa"
                                           << "دانلود «Film short-1» انجام نشد. دوباره تلاش کنید.";
    }
    void noFileOfferedFailsWithTheErrorAlone() {
        QFETCH(int, method);
        QFETCH(QString, language);
        QFETCH(QString, told);
        Rig rig;
        rig.settings.setDownloadMethod(DownloadMethod(method));
        AppLocalizationsFa persian;
        auto deps = rig.deps(service);
        if (language == QLatin1String("fa")) deps.texts = &persian;
        QCOMPARE(test::waitForOrThrow(startItemDownload(rig.ui.prompts(), film(QStringLiteral("short-1")), deps)),
                 SingleDownloadOutcome::failed);
        QVERIFY(rig.engine.enqueued.isEmpty());
        QVERIFY(rig.links.opened.isEmpty());
        if (DownloadMethod(method) == DownloadMethod::builtIn)
            QCOMPARE(rig.store.item(QStringLiteral("short-1"))->status, DownloadItemStatus::failed);
        else
            QVERIFY(rig.store.items().isEmpty());
        QCOMPARE(rig.ui.toasts.size(), 1);
        QCOMPARE(test::plainText(rig.ui.toasts.first().first), told);
        QVERIFY(rig.ui.toasts.first().second);
        QCOMPARE(rig.ui.bulbs, 0);
    }

    // A refused manifest (here the stream limit) is a failure to try again.
    void refusedManifestFailsWithTheError() {
        Rig rig;
        QCOMPARE(start(rig, film(QStringLiteral("limit-1"))), SingleDownloadOutcome::failed);
        QCOMPARE(rig.ui.toasts.size(), 1);
        QCOMPARE(test::plainText(rig.ui.toasts.first().first), QStringLiteral("Couldn't download Film limit-1. Try again."));
        QVERIFY(rig.ui.toasts.first().second);
    }

    // A signed-out user is sent to sign in, after the player was asked to go.
    void signedOutNeverStarts() {
        Rig rig;
        QStringList visited;
        rig.gate.setHooks({.isSignedIn = [] { return false; },
                           .currentLocation = [] { return QStringLiteral("/movie/m2"); },
                           .setResumeLocation = {},
                           .showInfoToast = {},
                           .navigate = [&](const QString &to) { visited.append(to); }});
        bool redirected = false;
        SingleDownloadRequest request;
        request.beforeRedirect = [&] { redirected = true; };
        QCOMPARE(start(rig, film(QStringLiteral("m2")), request), std::nullopt);
        QVERIFY(redirected);
        QCOMPARE(visited, QStringList{QStringLiteral("/auth")});
        QVERIFY(!rig.store.item(QStringLiteral("m2")));
    }

    // A card's album download over a sample source that answers without
    // delay: every track with a file in one batch of the album.
    void quickDownloadOfAnAlbum() {
        Rig rig;
        DetailRepository repository(Millis(0));
        const MediaItem album = [] {
            for (const MediaItem &item : demoAlbumItems())
                if (item.id() == QStringLiteral("al1")) return item;
            return MediaItem();
        }();
        QCOMPARE(album.id(), QStringLiteral("al1"));
        int visible = 0;
        const int count = test::waitForOrThrow(
            quickDownload(rig.store, album, [&] { ++visible; }, service, rig.settings,
                          {.repository = &repository, .signedIn = [] { return true; }}));
        QVERIFY(count > 0);
        QCOMPARE(visible, 1);
        int inAlbum = 0;
        for (const DownloadItemPtr &item : rig.store.items())
            if (item->albumId == QStringLiteral("al1")) ++inAlbum;
        QCOMPARE(inAlbum, count);
    }

    // The same over a source whose answers never wait.
    void quickDownloadOverAnInstantSource() {
        Rig rig;
        test::FakeDetailRepository repository;
        DetailRepository sample(Millis(0));
        repository.album = test::waitForOrThrow(sample.fetchAlbumBundle(QStringLiteral("al1")));
        const MediaItem album = repository.album->album();
        const int count = test::waitForOrThrow(quickDownload(rig.store, album, {}, service, rig.settings,
                                                             {.repository = &repository, .signedIn = [] { return true; }}));
        QCOMPARE(count, int(repository.album->tracklist().size()));
    }

    // Leaving the page while the sheet was up: nothing is told to a page that
    // is gone, and the download is given up.
    void leavingDuringTheChoiceCancels() {
        Rig rig;
        rig.settings.setDownloadMethod(DownloadMethod::askEveryTime);
        rig.ui.method = DownloadMethodChoice{DownloadMethod::builtIn, false};
        rig.ui.mounted = false;
        QCOMPARE(start(rig, film(QStringLiteral("m2"))), SingleDownloadOutcome::cancelled);
        QVERIFY(rig.ui.toasts.isEmpty());
        QVERIFY(!rig.store.item(QStringLiteral("m2")));
    }

    static DownloadItem built(const MediaItem &item, std::int64_t bytes) {
        return mediaItemToDownloadItem(item, {.expectedBytes = bytes});
    }

    // The second item's manifest cannot be read: every placeholder the
    // batch put up goes, the failed record it replaced comes back, and the
    // batch answers 0 instead of leaving records "resolving" for good.
    void batchThatThrowsPutsRecordsBack() {
        Rig rig;
        test::waitForOrThrow(rig.store.enqueue(built(film(QStringLiteral("badtype-1")), 0), false, {}, QString()));
        QCOMPARE(rig.store.item(QStringLiteral("badtype-1"))->status, DownloadItemStatus::failed);
        const QList<MediaItem> items{film(QStringLiteral("mv1")), film(QStringLiteral("badtype-1")),
                                     film(QStringLiteral("m2"))};
        const int started = test::waitForOrThrow(
            resolveAndEnqueueBatch(rig.store, items, std::nullopt, built, StreamQuality::hd, service, rig.settings));
        QCOMPARE(started, 0);
        QVERIFY(!rig.store.item(QStringLiteral("mv1")));
        QVERIFY(!rig.store.item(QStringLiteral("m2")));
        QCOMPARE(rig.store.item(QStringLiteral("badtype-1"))->status, DownloadItemStatus::failed);
        QVERIFY(rig.engine.enqueued.isEmpty());

        // One item alone: failed, and no placeholder left behind. A service
        // of its own, as the shared one now spaces out requests for this id.
        RemotePlaybackService fresh(*client, [] {});
        QVERIFY(!test::waitForOrThrow(resolveAndEnqueueDownload(rig.store, film(QStringLiteral("badtype-1")),
                                                                StreamQuality::hd, &fresh, rig.settings, {})));
        QCOMPARE(rig.store.item(QStringLiteral("badtype-1"))->status, DownloadItemStatus::failed);
    }

    // The store goes while its item is being resolved (the page closed, a
    // test gave up): the resolution ends quietly without touching it.
    void aStoreGoneMidResolutionIsLeftAlone_data() {
        QTest::addColumn<bool>("batch");
        QTest::newRow("one item") << false;
        QTest::newRow("a batch") << true;
    }
    void aStoreGoneMidResolutionIsLeftAlone() {
        QFETCH(bool, batch);
        // A service of its own: nothing cached, so the answer must travel.
        RemotePlaybackService fresh(*client, [] {});
        auto rig = std::make_unique<Rig>();
        const QList<MediaItem> items{film(QStringLiteral("m2")), film(QStringLiteral("mv1"))};
        std::shared_ptr<test::Pending<int>> pending;
        if (batch) {
            pending = test::launch(resolveAndEnqueueBatch(rig->store, items, std::nullopt, built, StreamQuality::hd,
                                                          &fresh, rig->settings));
        } else {
            auto one = [](QCoro::Task<bool> task) -> QCoro::Task<int> { co_return (co_await std::move(task)) ? 1 : 0; };
            pending = test::launch(one(resolveAndEnqueueDownload(rig->store, items.first(), StreamQuality::hd, &fresh,
                                                                 rig->settings, {})));
        }
        QVERIFY2(!pending->done, "the source answered without waiting");
        QVERIFY(rig->store.item(QStringLiteral("m2")));
        rig.reset();
        QVERIFY2(test::waitUntil([&] { return pending->done; }), "the resolution never ended");
        QVERIFY(!pending->error);
        QCOMPARE(*pending->value, 0);
    }

    // A film's record as it stands when the download is started again: its
    // finished file failed the size check twice (the second time after the
    // store's own retry), or it is queued, running, paused or done.
    void bringToStatus(Rig &rig, const QString &id, DownloadItemStatus status) {
        QVERIFY(test::waitForOrThrow(
            resolveAndEnqueueDownload(rig.store, film(id), StreamQuality::hd, service, rig.settings, {})));
        const auto statusIs = [&](DownloadItemStatus wanted) {
            return test::waitUntil([&] { return rig.store.item(id) && rig.store.item(id)->status == wanted; });
        };
        switch (status) {
        case DownloadItemStatus::integrityFailed:
            QVERIFY2(rig.store.item(id)->expectedBytes > 7, "the service gave no size to check");
            rig.engine.fileSizes.insert(id, 7);
            {
                // The first mismatch is sent again at once; the second stays.
                const qsizetype sent = rig.engine.enqueued.size();
                rig.engine.sendStatus(id, EngineTaskStatus::complete);
                QVERIFY(test::waitUntil([&] { return rig.engine.enqueued.size() > sent; }));
                QVERIFY(statusIs(DownloadItemStatus::queued));
                rig.engine.sendStatus(id, EngineTaskStatus::complete);
            }
            break;
        case DownloadItemStatus::downloading:
            rig.engine.sendStatus(id, EngineTaskStatus::running);
            break;
        case DownloadItemStatus::paused:
            test::waitForOrThrow(rig.store.pause(id));
            rig.engine.sendStatus(id, EngineTaskStatus::paused);
            break;
        case DownloadItemStatus::done:
            rig.engine.fileSizes.insert(id, rig.store.item(id)->expectedBytes);
            rig.engine.sendStatus(id, EngineTaskStatus::complete);
            break;
        default:
            break;
        }
        QVERIFY(statusIs(status));
    }

    // A film whose finished file failed its size check is resolved and queued
    // again when it is downloaded anew, alone (a card's quick download) or in
    // a batch; one that is queued, running, paused or done is left standing.
    void onlyARecordThatFailedItsSizeCheckStartsAgain_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("startsAgain");
        using S = DownloadItemStatus;
        QTest::newRow("size check failed") << int(S::integrityFailed) << false << true;
        QTest::newRow("size check failed, batch") << int(S::integrityFailed) << true << true;
        QTest::newRow("queued") << int(S::queued) << false << false;
        QTest::newRow("downloading, batch") << int(S::downloading) << true << false;
        QTest::newRow("paused") << int(S::paused) << false << false;
        QTest::newRow("done, batch") << int(S::done) << true << false;
    }
    void onlyARecordThatFailedItsSizeCheckStartsAgain() {
        QFETCH(int, status);
        QFETCH(bool, batch);
        QFETCH(bool, startsAgain);
        Rig rig;
        const QString id = QStringLiteral("m2");
        bringToStatus(rig, id, DownloadItemStatus(status));
        if (QTest::currentTestFailed()) return;
        const qsizetype tasks = rig.engine.enqueued.size();
        if (batch) {
            const QList<MediaItem> items{film(id), film(QStringLiteral("mv2"))};
            QCOMPARE(test::waitForOrThrow(resolveAndEnqueueBatch(rig.store, items, std::nullopt, built,
                                                                 StreamQuality::hd, service, rig.settings)),
                     2);
        } else {
            // A press the store refuses says so: nothing was queued.
            QCOMPARE(test::waitForOrThrow(
                         resolveAndEnqueueDownload(rig.store, film(id), StreamQuality::hd, service, rig.settings, {})),
                     startsAgain);
        }
        const auto tasksOf = [&](const QString &of) {
            return std::count_if(rig.engine.enqueued.begin() + tasks, rig.engine.enqueued.end(),
                                 [&](const EngineDownloadRequest &r) { return r.taskId == of; });
        };
        QCOMPARE(tasksOf(id), startsAgain ? 1 : 0);
        QCOMPARE(rig.store.item(id)->status, startsAgain ? DownloadItemStatus::queued : DownloadItemStatus(status));
        if (batch) QCOMPARE(tasksOf(QStringLiteral("mv2")), 1);
    }

    // An item already queued is not resolved or queued again: a press on it
    // answers that nothing was queued and shows nothing flying; a batch
    // counts it as started, and one without a file is withdrawn.
    void queuedItemsAreNotStartedTwice() {
        Rig rig;
        QVERIFY(test::waitForOrThrow(resolveAndEnqueueDownload(rig.store, film(QStringLiteral("mv1")),
                                                               StreamQuality::hd, service, rig.settings, {})));
        const qsizetype tasks = rig.engine.enqueued.size();
        QVERIFY(tasks >= 1);
        int shown = 0;
        QVERIFY(!test::waitForOrThrow(resolveAndEnqueueDownload(rig.store, film(QStringLiteral("mv1")), StreamQuality::hd,
                                                                service, rig.settings, {}, [&] { ++shown; })));
        QCOMPARE(shown, 0);
        const QList<MediaItem> items{film(QStringLiteral("mv1")), film(QStringLiteral("short-1"))};
        const int started = test::waitForOrThrow(
            resolveAndEnqueueBatch(rig.store, items, std::nullopt, built, StreamQuality::hd, service, rig.settings));
        QCOMPARE(started, 1);
        QCOMPARE(rig.engine.enqueued.size(), tasks);
        QVERIFY(!rig.store.item(QStringLiteral("short-1")));
    }
};

VEL_TEST_MAIN_CORE(TstSingleDownload)
#include "tst_single_download.moc"

// Queueing catalog items from the emulator: a whole season in one batch lands
// in one series group and downloads with its subtitles.
#include "core/data/demo_catalog.h"
#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_actions.h"
#include "core/downloads/download_source.h"
#include "core/downloads/external_download.h"
#include "core/data/detail_bundles.h"
#include "core/platform/external_link_port.h"
#include "features/details/data/detail_repository.h"
#include "support/fake_download_engine.h"
#include "core/models/series_models.h"
#include "core/network/api_client.h"
#include "core/playback/data/remote_playback_service.h"
#include "core/settings/settings_service.h"
#include "features/downloads/downloads_controller.h"
#include "support/emulator.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// Records each address and reports success, so an empty list shows that the dispatcher turned an
// address down itself, before the port was reached.
struct FakeLinks final : ExternalLinkPort {
    QStringList opened;
    bool openExternal(const QString &url) override {
        opened.append(url);
        return true;
    }
};

} // namespace

// The batch case runs a real engine, store and playback client against the emulator, while the
// external case needs only a recording link port and no network.
class TstDownloadActions : public QObject {
    Q_OBJECT

private slots:
    void seasonInOneBatch() {
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start(&error), qPrintable(error));
        ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); },
                         emulator.apiBase(), {}, {}, [] { return QStringLiteral("p1"); });
        RemotePlaybackService service(client, [] {});
        QTemporaryDir state;
        // Both directories lie inside the temporary one. It is declared first and so destroyed
        // last, after the component, engine and store that work in it.
        TransferService component({.baseDir = state.filePath(QStringLiteral("docs")),
                                   .downloadLocation = state.filePath(QStringLiteral("Downloads"))});
        BackgroundDownloaderEngine engine(component);
        DownloadStore store(engine, {});
        test::waitForOrThrow(engine.boot(3));
        SettingsService settings([] { return QLocale::English; });

        // An absent series falls back to an empty detail, so the check below fails before first()
        // is called on an empty list.
        const SeriesDetail series = demoSeriesDetails().value(QStringLiteral("sr1"), SeriesDetail({}, {}));
        QVERIFY(!series.seasons().isEmpty());
        const Season &season = series.seasons().first();
        QList<MediaItem> episodes;
        QHash<QString, int> numbers;
        for (const Episode &e : season.episodes()) {
            episodes.append(MediaItem(e.id(), e.title(), QStringLiteral("Series"), MediaKind::Series, 1));
            // The size is read before the insertion, so the first episode gets 1, the second 2, in
            // season order.
            numbers.insert(e.id(), int(numbers.size()) + 1);
        }
        // With a single episode, the one group and the one callback checked below would say
        // nothing about batching.
        QVERIFY(episodes.size() >= 2);
        QStringList progressed;
        // Connected before anything is queued, so early progress is not missed. Events with no
        // bytes yet do not count, and a task is listed once however often it reports.
        connect(&engine, &DownloadEngine::progressUpdate, this, [&](const EngineProgressEvent &e) {
            if (e.receivedBytes > 0 && !progressed.contains(e.taskId)) progressed.append(e.taskId);
        });
        int visible = 0;
        const int handed = test::waitForOrThrow(resolveAndEnqueueBatch(
            store, episodes, QStringLiteral("sr1"),
            [&](const MediaItem &item, std::int64_t bytes) {
                // Every episode carries the same series id, which is what puts them in one group
                // on the page. The number is looked up by id, so it does not depend on the order
                // in which the batch calls this builder.
                return mediaItemToDownloadItem(item, {.seriesId = QStringLiteral("sr1"),
                                                      .seasonNumber = 1,
                                                      .episodeNumber = numbers.value(item.id()),
                                                      .expectedBytes = bytes});
            },
            StreamQuality::hd, &service, settings, [&] { ++visible; }));
        QCOMPARE(handed, int(episodes.size()));
        // The callback runs once for the whole batch, not once per episode.
        QCOMPARE(visible, 1);
        for (const auto &e : episodes) {
            // The item is looked up again on each poll, and the dereference relies on the batch
            // having put every episode in the store.
            QTRY_COMPARE_WITH_TIMEOUT(store.item(e.id())->status, DownloadItemStatus::done, test::kRealWaitMs);
            // Waited for separately, because the subtitle file need not be there at the moment the
            // status turns to done.
            QTRY_COMPARE_WITH_TIMEOUT(store.item(e.id())->subtitlePaths.size(), 1, test::kRealWaitMs);
            // Not polled: a finished episode must already have reported received bytes.
            QVERIFY(progressed.contains(e.id()));
        }
        // The page is given the store alone, so the groups below are built from the store's
        // records.
        DownloadsController page(DownloadsController::Deps{.store = &store,
                                                           .wifiProbe = {},
                                                           .offlineItems = {},
                                                           .watchProgress = {},
                                                           .texts = {}});
        QCOMPARE(page.seriesGroups().size(), 1);
        QCOMPARE(page.seriesGroups().first().items.size(), episodes.size());
    }

    void externalManagers() {
        FakeLinks links;
        ExternalDownloadDispatcher dispatcher(links);
        QCOMPARE(dispatcher.launchBrowser(QStringLiteral("file:///etc/passwd")), ExternalDownloadOutcome::failed);
        // The scheme is accepted here but the host is empty, so this covers a different refusal
        // from the file address above.
        QCOMPARE(dispatcher.launchBrowser(QStringLiteral("https:///nohost")), ExternalDownloadOutcome::failed);
        QVERIFY(links.opened.isEmpty());
        QCOMPARE(dispatcher.launchBrowser(QStringLiteral("https://cdn.example/f.mp4")), ExternalDownloadOutcome::openedBrowser);
        // The fallback is told apart by its outcome and by the last address opened, which is the
        // store page and not the film.
        QCOMPARE(dispatcher.launchAdm(QStringLiteral("https://cdn.example/f.mp4")), ExternalDownloadOutcome::openedFallback);
        QCOMPARE(links.opened.last(), ExternalDownloadDispatcher::admStorePage());
    }
};

VEL_TEST_MAIN_CORE(TstDownloadActions)
#include "tst_download_actions.moc"

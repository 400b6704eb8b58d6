// The player's save, download and Telegram actions: the save shows at once
// and rolls back when the service refuses (end to end against the emulator),
// a refresh that loses the race with a toggle is dropped, the download action
// follows the store, and which items offer what.

#include "core/data/demo_catalog.h"
#include "core/network/active_profile.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/player/controls/player_media_actions.h"
#include "features/library/favorites.h"
#include "features/library/library_store.h"
#include "features/library/watchlist.h"
#include "features/support/home_emulator.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {

// Exercises PlayerMediaActions over in-memory preferences, a session port held in memory, a fake
// download engine and a started emulator. The emulator and its token are set up once, while init
// sends a DELETE to the emulator's library endpoint and builds new preferences and a new
// DownloadStore for each case. A case hands an item to update and then reads the save, download
// and Telegram action maps, or launches a coroutine and waits for it. Cases that need the remote
// favourites service install it themselves and take it out before their HomeApi goes.
void failNext(const Emulator &emulator, const QString &path, int status, const QString &method) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(emulator.apiBase() + QStringLiteral("/_test/library/failures")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A count of 1 arms a single refusal, so the second toggle in the rollback case, which sends
    // the same method to the same path, goes through.
    const Json body{{"path", path.toStdString()}, {"status", status}, {"count", 1}, {"method", method.toStdString()}};
    QNetworkReply *reply = network.sendCustomRequest(request, "PUT", json::dumpBytes(body));
    // qFatal ends the run, whereas a QVERIFY would only return from this helper and let the case
    // continue without its failure armed. The wait also has to finish before network leaves scope,
    // because a reply is a child of its manager and is destroyed with it.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kLoopbackWaitMs)) qFatal("emulator hook timed out");
    reply->deleteLater();
}

MediaItem catalogItem(const char *id) { return demoCatalogById().value(QString::fromLatin1(id)); }

} // namespace

class TestPlayerMediaActions : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    // init passes the raw pointer to setLibraryPreferences straight after replacing this object,
    // and cleanupTestCase resets that registration while the object still exists.
    std::unique_ptr<PreferencesStore> m_prefs;
    chrome::InMemorySessionPort m_session;
    FakeDownloadEngine m_engine;
    // Built on m_engine and declared after it, so that the store is destroyed first.
    std::unique_ptr<DownloadStore> m_store;
    QString m_token; // the emulator's sample listener

    // Built anew on each call because init replaces m_store; a copy kept between cases would point
    // at a deleted store.
    PlayerMediaActions::Deps deps() { return {.downloads = m_store.get()}; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_token = sampleAccessToken(m_emulator);
        // The port is a member of this object, so cleanupTestCase has to uninstall it before the
        // object is destroyed.
        chrome::installSessionPort(&m_session);
    }
    void init() {
        QNetworkAccessManager network;
        // The emulator outlives the cases, so what one case saved in its library would otherwise
        // be found by the next.
        QNetworkReply *reply = network.sendCustomRequest(
            QNetworkRequest(QUrl(m_emulator.apiBase() + QStringLiteral("/_test/library"))), "DELETE");
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kLoopbackWaitMs));
        reply->deleteLater();
        m_prefs = PreferencesStore::inMemory();
        setLibraryPreferences(m_prefs.get());
        // The profile id has to match the one the cases pass to FavoritesService when they look
        // into the local store.
        activeProfileId().setValue(QStringLiteral("p1"));
        m_session.setSignedIn(true);
        // The toast object is shared by the whole process, unlike the store and the preferences,
        // so it is cleared and not rebuilt.
        chrome::ChromeToasts::instance().clear();
        m_store = std::make_unique<DownloadStore>(m_engine, DownloadStore::Options{});
    }
    // Each case keeps its PlayerMediaActions as a local, so they are gone by the time the store
    // they point at is dropped here.
    void cleanup() { m_store.reset(); }
    void cleanupTestCase() {
        chrome::installSessionPort(nullptr);
        resetLibraryPreferences();
    }

    // saveIcon holds the glyph name without its Filled ending, and an empty string means that no
    // save is offered. The same episode appears twice, with and without its location, to show that
    // the location is what makes it savable.
    void targetsAndOffers_data() {
        QTest::addColumn<MediaItem>("item");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("saveIcon");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("telegram");
        const MediaItem song = catalogItem("sg1");
        const MediaItem film = catalogItem("mv1");
        const auto location = locateEpisode(QStringLiteral("sr1-s1e2"));
        const MediaItem episode = episodeMediaItem(location->series, location->episode());
        const MediaItem artist(QStringLiteral("ar1"), QStringLiteral("A"), {}, MediaKind::Artist, 1);
        // The extras carry the episode flag but no media source, which is why this row expects no
        // download.
        const MediaItem podcastEpisode(QStringLiteral("pe1"), QStringLiteral("E"), {}, MediaKind::Podcast, 1,
                                       {.isPodcastEpisode = true});
        QTest::newRow("song") << song << false << "heart" << true << true;
        QTest::newRow("film") << film << false << "bookmark" << true << false;
        QTest::newRow("located episode") << episode << true << "bookmark" << true << false;
        // Still offers a download of the item itself.
        QTest::newRow("unlocated episode") << episode << false << "" << true << false;
        QTest::newRow("artist") << artist << false << "" << false << false;
        QTest::newRow("podcast episode without source") << podcastEpisode << false << "" << false << false;
    }
    void targetsAndOffers() {
        QFETCH(MediaItem, item);
        QFETCH(bool, episode);
        QFETCH(QString, saveIcon);
        QFETCH(bool, download);
        QFETCH(bool, telegram);
        PlayerMediaActions media(deps());
        // The episode column decides whether a location goes in; without one the item stands for
        // itself.
        media.update(item, episode ? locateEpisode(item.id()) : std::nullopt);
        // The sample song is liked by default; only the glyph family matters here.
        QCOMPARE(media.saveAction().value(QStringLiteral("icon")).toString().remove(QStringLiteral("Filled")), saveIcon);
        // A missing id reads as an empty string, so one comparison covers both the offered and the
        // absent action.
        QCOMPARE(media.downloadAction().value(QStringLiteral("id")).toString(), download ? QStringLiteral("download") : QString());
        QCOMPARE(media.telegramAction().isEmpty(), !telegram);
    }

    // A download from the player answers only the player that asked: once
    // its view goes with the closed player, or the actions are torn down,
    // the start reads it gone.
    void downloadAnswersOnlyAnOpenPlayer() {
        PlayerMediaActions media(deps());
        media.update(catalogItem("mv1"), std::nullopt);
        QList<std::function<bool()>> asked;
        // The hook is one shared variable, so the earlier value is kept and put back for the cases
        // that follow.
        const PlayerDownloadHook saved = playerDownloadHook();
        playerDownloadHook() = [&](DownloadStore &, MediaItem, DownloadPlacement, std::function<void()>,
                                   std::function<bool()> shown) -> QCoro::Task<bool> {
            // Keeps the callback beyond the download itself, so the case can ask it again after
            // each owner has gone.
            asked.append(shown);
            co_return true;
        };
        // Held on the heap so it can be destroyed in the middle of the case, as a closing view
        // would be.
        auto closing = std::make_unique<QObject>();
        QObject staying;
        QVERIFY(waitForOrThrow(media.download(closing.get())));
        QVERIFY(waitForOrThrow(media.download(&staying)));
        // Both downloads have finished by now, which matters because a running coroutine still
        // reads asked through the lambda stored in the hook.
        playerDownloadHook() = saved;
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked.at(0)() && asked.at(1)());
        // Destroying one view turns only its own answer false; the other stays true until dispose
        // ends the actions as a whole.
        closing.reset();
        QVERIFY(!asked.at(0)());
        QVERIFY(asked.at(1)());
        media.dispose();
        QVERIFY(!asked.at(1)());
    }

    void seriesSavesTheSeriesAndDownloadsTheEpisode() {
        const auto location = locateEpisode(QStringLiteral("sr1-s1e2"));
        QVERIFY(location);
        PlayerMediaActions media(deps());
        media.update(episodeMediaItem(location->series, location->episode()), location);
        // The save target is the series, while the hook below must receive the episode with its
        // season and episode numbers.
        QCOMPARE(media.target()->id, location->series.seriesId());
        std::optional<DownloadPlacement> placement;
        QString downloaded;
        const PlayerDownloadHook saved = playerDownloadHook();
        playerDownloadHook() = [&](DownloadStore &, MediaItem item, DownloadPlacement where,
                                   std::function<void()>, std::function<bool()>) -> QCoro::Task<bool> {
            downloaded = item.id();
            placement = where;
            co_return true;
        };
        QVERIFY(waitForOrThrow(media.download(&media)));
        playerDownloadHook() = saved;
        // Compared first because the hook sets both values: if it did not run, the case stops here
        // before the empty optional is read.
        QCOMPARE(downloaded, QStringLiteral("sr1-s1e2"));
        QCOMPARE(placement->seriesId, location->series.seriesId());
        QCOMPARE(placement->seasonNumber, location->episode().seasonNumber());
        QCOMPARE(placement->episodeNumber, location->episode().episodeNumber());
    }

    void sameItemDoesNotNotifyAndNewItemResetsSaved() {
        FavoritesService(m_prefs.get()).add(QStringLiteral("p1"), QStringLiteral("sg1"));
        PlayerMediaActions media(deps());
        media.update(catalogItem("sg1"));
        // update starts the lookup of the saved state without waiting for it, so the result has to
        // be awaited here.
        QVERIFY(QTest::qWaitFor([&] { return media.saved(); }, kLoopbackWaitMs));
        QSignalSpy changed(&media, &PlayerMediaActions::changed);
        media.update(catalogItem("sg1"));
        // Gives a queued notification the chance to arrive before the count of zero is checked.
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);
        media.update(catalogItem("mv1"));
        QVERIFY(!media.saved());
        // The item and the saved flag both change, yet listeners hear of it once, and without the
        // event loop having run.
        QCOMPARE(changed.size(), 1);
    }

    void toggleShowsAtOnceAndRollsBackWhenRefused() {
        HomeApi api(m_emulator);
        api.accessToken = m_token;
        setRemoteFavoritesService(std::make_unique<RemoteFavoritesService>(api.client));
        failNext(m_emulator, QStringLiteral("/library"), 500, QStringLiteral("POST"));
        QSignalSpy toasts(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested);
        PlayerMediaActions media(deps());
        media.update(catalogItem("sg1"));
        // Lets the service's first answer land before recording starts; arriving later, it could
        // add an entry of its own to shown.
        waitForOrThrow(media.refreshSaved());
        QList<bool> shown;
        connect(&media, &PlayerMediaActions::changed, this, [&] { shown << media.saved(); });
        // The coroutine runs up to its first wait and then returns here. No event loop has turned
        // since, so the filled heart below is shown before the service could reply.
        auto toggle = launch(media.toggleSaved(&media));
        QVERIFY(media.saved());
        QCOMPARE(media.saveAction().value(QStringLiteral("icon")).toString(), QStringLiteral("heartFilled"));
        QVERIFY(api.finish(toggle));
        // One notification for the immediate change and one for the rollback.
        QCOMPARE(shown, (QList<bool>{true, false}));
        QVERIFY(!media.saved());
        QCOMPARE(toasts.size(), 1);
        // The rollback has to reach the local store as well as the flag on screen, or the next
        // refresh could bring the refused save back.
        QVERIFY(!FavoritesService(m_prefs.get()).contains(QStringLiteral("p1"), QStringLiteral("sg1")));
        // Accepted the second time: it stays.
        QVERIFY(api.finish(launch(media.toggleSaved(&media))));
        QVERIFY(media.saved());
        QVERIFY(FavoritesService(m_prefs.get()).contains(QStringLiteral("p1"), QStringLiteral("sg1")));
        // The service was built over api.client, and api is a local, so it is taken out before api
        // goes.
        setRemoteFavoritesService(nullptr);
    }

    void refreshThatLosesToAToggleIsDropped() {
        HomeApi api(m_emulator);
        api.accessToken = m_token;
        setRemoteFavoritesService(std::make_unique<RemoteFavoritesService>(api.client));
        PlayerMediaActions media(deps());
        // The refresh started here waits for the service's answer (not liked);
        // the toggle lands first and must not be overwritten by it.
        media.update(catalogItem("sg1"));
        auto toggle = launch(media.toggleSaved(&media));
        QVERIFY(media.saved());
        QVERIFY(api.finish(toggle));
        // Leaves time for the late refresh to arrive; without the pause the last check could pass
        // simply because the answer was still under way.
        QTest::qWait(50);
        QVERIFY(media.saved());
        setRemoteFavoritesService(nullptr);
    }

    void downloadFollowsTheStore() {
        const MediaItem song = catalogItem("sg1");
        PlayerMediaActions media(deps());
        media.update(song);
        QCOMPARE(media.downloadAction().value(QStringLiteral("icon")).toString(), QStringLiteral("arrowDownCircle"));
        // While nothing is downloading the key is left out altogether and not set to false.
        QVERIFY(!media.downloadAction().contains(QStringLiteral("selected")));
        QSignalSpy changed(&media, &PlayerMediaActions::changed);
        DownloadItem record;
        record.id = song.id();
        record.mediaId = song.id();
        record.title = song.title();
        waitForOrThrow(m_store->enqueue(record, false, {}, QStringLiteral("https://cdn.example/s1.mp3")));
        QVERIFY(QTest::qWaitFor([&] { return media.downloadState() == ItemDownloadState::inProgress; }, kLoopbackWaitMs));
        QVERIFY(changed.size() >= 1);
        QCOMPARE(media.downloadAction().value(QStringLiteral("selected")).toBool(), true);
        // Pressing it now only says so.
        QSignalSpy toasts(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested);
        media.pressDownload(&media);
        QCOMPARE(toasts.size(), 1);
        // Still the one task from the enqueue above: the press raised a toast and started no
        // second download.
        QCOMPARE(m_engine.enqueued.size(), 1);
        m_engine.fileSizes.insert(song.id(), 100);
        m_engine.sendStatus(song.id(), EngineTaskStatus::complete);
        QVERIFY(QTest::qWaitFor([&] { return media.downloadState() == ItemDownloadState::downloaded; }, kLoopbackWaitMs));
        QCOMPARE(media.downloadAction().value(QStringLiteral("icon")).toString(), QStringLiteral("downloadDone"));
        // A new item reads its own state at once, without waiting for the store.
        media.update(catalogItem("mv1"));
        QCOMPARE(media.downloadState(), ItemDownloadState::none);
        // After dispose the store's updates change nothing.
        media.update(song);
        media.dispose();
        waitForOrThrow(m_store->del(song.id()));
        QTest::qWait(20);
        // The record has been deleted, so a live listener would read none; keeping downloaded
        // shows that dispose cut the connection. The short wait before this gives a stray update
        // time to arrive.
        QCOMPARE(media.downloadState(), ItemDownloadState::downloaded);
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, so that include has
// to stay at the end.
VEL_TEST_MAIN_CORE(TestPlayerMediaActions)
#include "tst_player_media_actions.moc"

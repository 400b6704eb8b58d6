// What the cards and the action bar decide without a view: where Play and the
// round buttons go, a card's quick download against the emulator's playback
// manifests, the pages' list filter for the active profile and their local
// lists over a preferences store that may be missing.
#include "app_localizations.h"
#include "core/data/demo_catalog.h"
#include "core/downloads/download_store.h"
#include "core/l10n/app_language.h"
#include "core/network/api_client.h"
#include "core/playback/data/remote_playback_service.h"
#include "core/playback/queue/offline_playback.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "features/details/controllers/action_bar_layout.h"
#include "features/details/controllers/card_play.h"
#include "features/details/controllers/detail_ports.h"
#include "features/details/data/detail_repository.h"
#include "features/library/favorites.h"
#include "features/library/library_store.h"
#include "support/plain_text.h"
#include "support/playback_emulator.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {

MediaItem item(const QString &id, MediaKind kind, std::optional<ContentRating> rating = std::nullopt) {
    MediaItem::Extras extras;
    extras.contentRating = rating;
    return MediaItem(id, QStringLiteral("Title ") + id, QStringLiteral("Artist"), kind, 1, std::move(extras));
}

} // namespace

class TstCardActions : public QObject {
    Q_OBJECT

    test::PlaybackEmulator backend;
    RemotePlaybackService *service = nullptr;

    // One card on one page: the store it fills, what the card saw.
    struct Rig {
        test::FakeDownloadEngine engine;
        DownloadStore store{engine, {}};
        SettingsService settings{[] { return QLocale::English; }};
        DownloadGate gate{DownloadGate::Hooks{.isSignedIn = [] { return true; }}};
        bool mounted = true;
        int captured = 0;
        int fired = 0;
        QStringList toasts;

        CardDownloadContext context(PlaybackService *service) {
            CardDownloadContext c;
            c.isMounted = [this] { return mounted; };
            c.captureOrigin = [this] { ++captured; };
            c.fireFromLastOrigin = [this] { ++fired; };
            c.errorToast = [this](const QString &text) { toasts << text; };
            c.store = &store;
            c.gate = &gate;
            c.settings = &settings;
            c.service = service;
            return c;
        }
    };

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(backend.start(&error), qPrintable(error));
        service = backend.service.get();
        appLanguage().setCode(QStringLiteral("en"));
    }

    // The service goes first: a download still waiting on it is released,
    // and ends on the turns that follow rather than being left suspended.
    void cleanupTestCase() {
        service = nullptr;
        backend.service.reset();
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void actionBarLayout_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("oneRow");
        QTest::addColumn<double>("playWidth");
        // Four round buttons take 4 × 54.
        QTest::newRow("600 wide: one row") << 600.0 << 1.0 << true << 170.0;
        QTest::newRow("300 wide: a column") << 300.0 << 1.0 << false << 300.0;
        QTest::newRow("text twice as large") << 600.0 << 2.0 << true << 340.0;
        QTest::newRow("wide column stops at 400") << 500.0 << 3.0 << false << 400.0;
        QTest::newRow("scale below 1 counts as 1") << 340.0 << 0.5 << true << 124.0;
    }
    void actionBarLayout() {
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(bool, oneRow);
        QFETCH(double, playWidth);
        const ActionBarLayout layout = vel::actionBarLayout(width, 4, 44, scale);
        QCOMPARE(layout.oneRow, oneRow);
        QCOMPARE(layout.playWidth, playWidth);
        QCOMPARE(layout.slot, 54.0);
        QCOMPARE(vel::actionBarLayout(600, 4, 48, 1).slot, 58.0);
    }

    void onlySongsAlbumsAndPodcastsDownload_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("offered");
        QTest::newRow("song") << int(MediaKind::Song) << true;
        QTest::newRow("album") << int(MediaKind::Album) << true;
        QTest::newRow("podcast") << int(MediaKind::Podcast) << true;
        QTest::newRow("film") << int(MediaKind::Movie) << false;
        QTest::newRow("series") << int(MediaKind::Series) << false;
        QTest::newRow("artist") << int(MediaKind::Artist) << false;
    }
    void onlySongsAlbumsAndPodcastsDownload() {
        QFETCH(int, kind);
        QFETCH(bool, offered);
        QCOMPARE(cardDownloadAction(item(QStringLiteral("x"), MediaKind(kind))).has_value(), offered);
    }

    // The song's file lands in the store once, and the dot flies from the
    // card that was pressed.
    void aSongIsQueuedOnce() {
        Rig rig;
        auto action = cardDownloadAction(item(QStringLiteral("song-1"), MediaKind::Song), rig.context(service));
        QVERIFY(action);
        (*action)();
        QCOMPARE(rig.captured, 1);
        QVERIFY(QTest::qWaitFor([&] { return rig.fired == 1; }, test::kRealWaitMs));
        // The engine hears of the file a moment after the dot flies; on a
        // busy machine that moment is long.
        QVERIFY2(QTest::qWaitFor([&] { return !rig.engine.enqueued.isEmpty(); }, test::kRealWaitMs), "the file never reached the engine");
        QTest::qWait(20);
        QCOMPARE(rig.engine.enqueued.size(), 1);
        QVERIFY(rig.store.item(QStringLiteral("song-1")));
        QCOMPARE(rig.fired, 1);
        QVERIFY(rig.toasts.isEmpty());
    }

    // A second press on a song already queued is refused: nothing queued
    // again, no dot flies, and the card says it did not download.
    void aSecondPressOnAQueuedSongFliesNoDot() {
        Rig rig;
        auto action = cardDownloadAction(item(QStringLiteral("song-1"), MediaKind::Song), rig.context(service));
        (*action)();
        QVERIFY2(QTest::qWaitFor([&] { return rig.fired == 1 && !rig.engine.enqueued.isEmpty(); }, test::kRealWaitMs),
                 "the first press queued nothing");
        (*action)();
        QVERIFY2(QTest::qWaitFor([&] { return !rig.toasts.isEmpty(); }, test::kRealWaitMs), "the second press said nothing");
        QCOMPARE(rig.fired, 1);
        QCOMPARE(rig.engine.enqueued.size(), 1);
        QCOMPARE(rig.store.item(QStringLiteral("song-1"))->status, DownloadItemStatus::queued);
    }

    // An album card queues every track with a file in one batch of the
    // album, over the sample source answering without delay.
    void anAlbumQueuesItsTracks() {
        Rig rig;
        DetailRepository repository(Millis(0));
        CardDownloadContext context = rig.context(service);
        context.quick = {.repository = &repository, .signedIn = [] { return true; }};
        const MediaItem album = demoCatalogById().value(QStringLiteral("al1"));
        QCOMPARE(album.kind(), MediaKind::Album);
        (*cardDownloadAction(album, context))();
        QVERIFY(QTest::qWaitFor([&] { return !rig.engine.enqueued.isEmpty(); }, test::kRealWaitMs));
        QTest::qWait(50);
        int inAlbum = 0;
        for (const DownloadItemPtr &record : rig.store.items())
            if (record->albumId == QStringLiteral("al1")) ++inAlbum;
        QVERIFY(inAlbum > 0);
        QCOMPARE(rig.fired, 1);
        QVERIFY(rig.toasts.isEmpty());
    }

    // A signed-out user is sent to sign in by the gate; nothing is queued and
    // no origin is taken.
    void aRefusingGateQueuesNothing() {
        Rig rig;
        QStringList visited;
        rig.gate.setHooks({.isSignedIn = [] { return false; },
                           .currentLocation = [] { return QStringLiteral("/home"); },
                           .setResumeLocation = {},
                           .showInfoToast = {},
                           .navigate = [&](const QString &to) { visited << to; }});
        (*cardDownloadAction(item(QStringLiteral("song-1"), MediaKind::Song), rig.context(service)))();
        QTest::qWait(50);
        QCOMPARE(visited, QStringList{QStringLiteral("/auth")});
        QCOMPARE(rig.captured, 0);
        QVERIFY(rig.engine.enqueued.isEmpty());
        QVERIFY(!rig.store.item(QStringLiteral("song-1")));
    }

    // The service knows no such song: one error toast with the title. (The
    // dot has flown already: the item showed in the downloads list while it
    // was being resolved.)
    void aFailedDownloadSaysSo() {
        Rig rig;
        (*cardDownloadAction(item(QStringLiteral("song-missing"), MediaKind::Song), rig.context(service)))();
        QVERIFY(QTest::qWaitFor([&] { return !rig.toasts.isEmpty(); }, test::kRealWaitMs));
        QTest::qWait(20);
        QCOMPARE(rig.toasts.size(), 1);
        QCOMPARE(test::plainText(rig.toasts.first()), QStringLiteral("Couldn't download Title song-missing. Try again."));
        QVERIFY(rig.engine.enqueued.isEmpty());
    }

    // The card's page went away meanwhile: the failure is not told.
    void aGonePageHearsNothing() {
        Rig rig;
        auto action = cardDownloadAction(item(QStringLiteral("song-missing"), MediaKind::Song), rig.context(service));
        (*action)();
        rig.mounted = false;
        QTest::qWait(300);
        QVERIFY(rig.toasts.isEmpty());
        (*action)();
        QCOMPARE(rig.captured, 1);
    }

    // Local likes exist only where there is a preferences store.
    void prefsBackedServiceNeedsTheStore() {
        const auto create = [](PreferencesStore *p) { return FavoritesService(p); };
        auto store = PreferencesStore::inMemory();
        setLibraryPreferences(store.get());
        auto made = test::waitForOrThrow(initPrefsBackedService<FavoritesService>(create));
        QVERIFY(made);
        made->add(QStringLiteral("p1"), QStringLiteral("song-1"));
        QVERIFY(FavoritesService(store.get()).contains(QStringLiteral("p1"), QStringLiteral("song-1")));
        setLibraryPreferences(nullptr);
        QVERIFY(!test::waitForOrThrow(initPrefsBackedService<FavoritesService>(create)));
        resetLibraryPreferences();
    }
};

VEL_TEST_MAIN_CORE(TstCardActions)
#include "tst_card_actions.moc"

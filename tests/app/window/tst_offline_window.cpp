// What was downloaded plays with the service gone, on the real root window
// driven by keys, as after a restart chosen to go on offline: the detail
// pages seen before come back from the cache mirror, the downloads page lists
// them as available offline, a finished song's row opens its page, which
// plays the file, and the film in Continue Watching plays on from where it
// was left, pauses on Space and stays on the rail; once the member signs out,
// none of what the member opened is offered, yet the device's download rows
// still open their items; a sign-in on the downloads page shows the member's
// own at once. English and Persian.

#include "core/bootstrap/app_preferences.h"
#include "core/cache/app_cache.h"
#include "core/cache/persistent_cache_store.h"
#include "core/downloads/download_store.h"
#include "core/history/watch_history.h"
#include "core/network/active_profile.h"
#include "core/network/api_client.h"
#include "core/network/identity_change.h"
#include "core/storage/preferences_store.h"
#include "core/utils/json.h"
#include "features/details/data/detail_repository.h"
#include "features/details/data/remote_detail_repository.h"
#include "features/support/home_emulator.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "features/profiles/session_follow.h"
#include "member_window_fixture.h"
#include "support/emulator.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <chrono>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

DownloadItem finished(const QString &id, const QString &title, MediaKind kind, const QString &media) {
    const QString path = tempRoot() + QStringLiteral("/downloads/") + id + QLatin1Char('.') + QFileInfo(media).suffix();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFile::copy(mediaPath(media), path)) qFatal("could not copy the sample media");
    DownloadItem item;
    item.id = item.mediaId = id;
    item.title = title;
    item.kind = kind;
    item.status = DownloadItemStatus::done;
    item.totalBytes = item.receivedBytes = QFileInfo(path).size();
    item.filePath = path;
    return item;
}

// Songs the app's own catalog lacks: the service sent them once, to the
// member, and only the member's cached details say what they are. One per
// language, since opening one makes it known to the rest of the run.
QString unlistedSong(const QString &language) {
    return language == QLatin1String("fa") ? QStringLiteral("sg-unlisted-2") : QStringLiteral("sg-unlisted-1");
}

} // namespace

class TestOfflineWindow : public QObject, public MemberWindowFixture {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<ApiClient> m_client;
    FakeDownloadEngine m_engine;
    std::unique_ptr<DownloadStore> m_store;
    std::unique_ptr<WatchHistoryStore> m_history;
    // Accounts whose viewing profile was settled since the start.
    int m_settled = 0;

    static MediaItem playing() { return demoPlayback().currentItem(); }
    static QString address() {
        const MediaItem current = playing();
        const auto &source = current.source();
        if (!source) return QStringLiteral("(none)");
        const auto a = source->videoUrl() ? source->videoUrl() : source->audioUrl();
        return a ? a->toString() : QStringLiteral("(none)");
    }
    static bool playsLocalFile() {
        const MediaItem current = playing();
        const auto &source = current.source();
        if (!source) return false;
        const auto address = source->videoUrl() ? source->videoUrl() : source->audioUrl();
        return address && address->isLocalFile();
    }
    // Signed in, on the profile the account settles on.
    bool signInSettled() {
        if (demoAuthController().signedIn()) return true;
        const int before = m_settled;
        return signIn() && waitFor([&] { return m_settled > before; });
    }
    // The row's bar of the watched part is shown.
    bool showsWatched(const char *id) const {
        QQuickItem *row = item(QStringLiteral("download-row-") + QLatin1String(id));
        return row && findShown(row, QStringLiteral("download-progress"));
    }
    static double seconds() { return std::chrono::duration<double>(demoPlayback().position()).count(); }

    // The pages were seen while the service answered; the cache mirror
    // kept them. The restart comes back with what it kept, older than the
    // cache's freshness, and the service is gone.
    void seeOnlineThenRestartOffline() {
        PersistentCacheStore mirror(appPreferences());
        mirror.attach(appCache());
        HomeHooks hooks(m_emulator);
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("fa")}) {
            const QString id = unlistedSong(language);
            QVERIFY2(!resolveHistoryItem(id), qPrintable(id));
            const Json song{{"id", id.toStdString()}, {"title", "Harbour Lights " + language.toStdString()},
                            {"subtitle", "Tidewater"}, {"duration_ms", 220000},
                            {"stream_url", (m_emulator.baseUrl() + QStringLiteral("/media/song1.m4a")).toStdString()}};
            hooks.send("PUT", QStringLiteral("/_test/details/failures"),
                       Json{{"path", "/media/" + id.toStdString()}, {"status", 200},
                            {"body", json::dump(song)}});
            (void)waitForOrThrow(detailRepository().fetchTrackBundle(id));
        }
        (void)waitForOrThrow(detailRepository().fetchTrackBundle(QStringLiteral("sg1")));
        (void)waitForOrThrow(detailRepository().fetchMovie(QStringLiteral("mv1")));
        const SeriesBundle series = waitForOrThrow(detailRepository().fetchSeriesBundle(QStringLiteral("sr1")));
        (void)waitForOrThrow(detailRepository().fetchVideoRelated(series.series()));
        QVERIFY(QTest::qWaitFor([&] { return mirror.manifest().size() >= 6; }, kRealWaitMs));
        QTest::qWait(50); // the manifest is written after the entries
        const qint64 hourAgo = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
        for (const auto &[bucket, key] : mirror.manifest()) {
            const QString entryKey = PersistentCacheStore::entryKey(bucket, key);
            Json record = json::parse(json::toStd(*appPreferences().getString(entryKey)));
            record["t"] = hourAgo;
            appPreferences().setString(entryKey, json::toQString(json::dump(record)));
        }
        appCache().details().clear();
        m_emulator.stop();
        PersistentCacheStore(appPreferences()).hydrate(appCache());
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_client = std::make_unique<ApiClient>(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(), [] {},
            [] { return std::optional<QString>(); }, [] { return activeProfileId().value(); });
        installAppDetailRepository(std::make_unique<RemoteDetailRepository>(*m_client));

        m_engine.restored.items = {finished(QStringLiteral("sg1"), QStringLiteral("Afterglow"), MediaKind::Song,
                                            QStringLiteral("song1.m4a")),
                                   finished(QStringLiteral("mv1"), QStringLiteral("Midnight Circuit"), MediaKind::Movie,
                                            QStringLiteral("film.mp4")),
                                   finished(unlistedSong(QStringLiteral("en")), QStringLiteral("Harbour Lights"),
                                            MediaKind::Song, QStringLiteral("song1.m4a")),
                                   finished(unlistedSong(QStringLiteral("fa")), QStringLiteral("Harbour Lights"),
                                            MediaKind::Song, QStringLiteral("song1.m4a")),
                                   finished(QStringLiteral("sr1-s1e1"), QStringLiteral("Pilot"), MediaKind::Series,
                                            QStringLiteral("film.mp4"))};
        DownloadItem &episode = m_engine.restored.items.last();
        episode.seriesId = QStringLiteral("sr1");
        episode.seasonNumber = 1;
        episode.episodeNumber = 1;
        m_store = std::make_unique<DownloadStore>(m_engine, DownloadStore::Options{});
        QCoro::waitFor(m_store->restore());
        installDownloadStore(m_store.get());

        QVERIFY2(openMemberWindow(true), "the app window did not open, show, take the keys and draw");
        // The account is followed from profile to profile as start-up
        // follows it: the guest has an id of its own.
        SessionFollowDeps follow;
        follow.settled = [this] { ++m_settled; };
        (void)followSignedInAccount(follow);
        QVERIFY(signInSettled());
        // As the app starts: the pages' list filter over the profile cache,
        // which knows from an earlier run that this profile is not
        // restricted, and cannot look it up now.
        (void)startProfileMaturity(appPreferences());
        appActiveProfileCache().noteSaved(Profile{activeProfileId().value(), QStringLiteral("Keys"), 0,
                                                  QStringLiteral("adult"), false});
        m_history = std::make_unique<WatchHistoryStore>(appPreferences());
        demoPlayback().wireHistory(m_history.get(), activeProfileId().value());
        followIdentityChanges(demoPlayback(), identityChange(), m_history.get());
        seeOnlineThenRestartOffline();
    }
    void cleanupTestCase() {
        closeMemberWindow();
        demoPlayback().wireHistory(nullptr, activeProfileId().value());
        installDownloadStore(nullptr);
        installAppDetailRepository(nullptr);
    }
    void init() { m_guard->clear(); }
    void cleanup() {
        closePlayer();
        settle();
    }

    // Both downloads are listed as available offline; the song's row opens
    // its page, whose Play plays the downloaded file.
    void songRowPlaysItsFile_data() { WindowKeys::addLanguageRows(false); }
    void songRowPlaysItsFile() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(m_keys.start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("offline-sg1")) && item(QStringLiteral("offline-mv1")); }),
                 "the downloads page has no Available offline section");
        // The row opens by pointer; its buttons take the keys.
        QQuickItem *row = item(QStringLiteral("download-row-sg1"));
        QVERIFY(row);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(row).center().toPoint() - QPoint(int(row->width()) / 4, 0));
        const bool shown = waitFor([this] { return item(QStringLiteral("detail-play")) != nullptr; });
        m_keys.keepScreenshot(QStringLiteral("offline-song-page"));
        QVERIFY2(shown, where());
        m_keys.keepScreenshot(QStringLiteral("offline-song"));
        QVERIFY2(tabToName("detail-play"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoPlayback().isPlaying() && playing().id() == QStringLiteral("sg1"); }),
                 "the song did not play");
        QVERIFY2(playsLocalFile(), qPrintable(address()));
        const double from = seconds();
        QVERIFY2(waitFor([from] { return seconds() > from + 1; }), "the song does not play on");
    }

    // Return on the finished episode's row opens the episode's page, its
    // series from the cache at the episode's season, with the service gone.
    void episodeRowOpensItsPage_data() { WindowKeys::addLanguageRows(false); }
    void episodeRowOpensItsPage() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(m_keys.start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("download-row-sr1-s1e1"); }),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/series/sr1-s1e1"); }),
                 qPrintable(QStringLiteral("Return left the page at %1; %2").arg(appRouter().path(), m_keys.where())));
        const bool listed = waitFor([this] { return item(QStringLiteral("episode-sr1-s1e1")) != nullptr; });
        m_keys.keepScreenshot(QStringLiteral("offline-episode-page"));
        QVERIFY2(listed, "the episode's page does not list the episode");
    }

    // The film in Continue Watching starts where it was left (0:19 of 4:00)
    // and plays on from its file; Space pauses it; it stays on the rail.
    void continueWatchingFilmPlaysOn_data() { WindowKeys::addLanguageRows(false); }
    void continueWatchingFilmPlaysOn() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        waitForOrThrow(m_history->recordProgress({.duration = 240180ms, .kind = MediaKind::Movie,
                                                  .mediaId = QStringLiteral("mv1"), .position = 19567ms,
                                                  .profileId = activeProfileId().value()}));
        QVERIFY(m_keys.start(language, size, QStringLiteral("/library")));
        const bool rail = waitFor([this] { return item(QStringLiteral("library-hub-continue")) != nullptr; });
        m_keys.keepScreenshot(QStringLiteral("offline-library"));
        QVERIFY2(rail, "Library has no Continue Watching rail");
        QVERIFY2(tabToName("library-hub-continue"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoPlayback().isPlaying() && playing().id() == QStringLiteral("mv1") && seconds() > 18; }),
                 "the film did not start where it was left");
        QVERIFY2(playsLocalFile(), qPrintable(address()));
        const double from = seconds();
        QVERIFY2(waitFor([from] { return seconds() > from + 2; }), "the film does not play on");
        QVERIFY2(seconds() < 60 && demoPlayback().isPlaying(), qPrintable(QStringLiteral("at %1 s").arg(seconds())));
        m_keys.keepScreenshot(QStringLiteral("offline-film"));
        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        closePlayer();
        QVERIFY(m_keys.start(language, size, QStringLiteral("/library")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("library-hub-continue")) != nullptr; }),
                 "the film left the Continue Watching rail");
    }

    // Once the member has signed out, the next person's downloads page lists
    // the device's downloads, reached by keys, and none of the titles the
    // member opened as available offline; Return on a download the app knows
    // only from the member's cached details still opens its page, since the
    // downloads are the device's.
    void theNextPersonSeesNoneOfTheMembersTitles_data() { WindowKeys::addLanguageRows(false); }
    void theNextPersonSeesNoneOfTheMembersTitles() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString song = unlistedSong(language);
        signOut();
        QVERIFY(m_keys.start(language, size, QStringLiteral("/downloads")));
        const QString row = QStringLiteral("download-row-") + song;
        QVERIFY2(m_keys.tabTo([&row](QQuickItem *f) { return f->objectName() == row; }), where());
        m_keys.keepScreenshot(QStringLiteral("offline-downloads-after-sign-out"));
        for (const QString &id : {QStringLiteral("sg1"), QStringLiteral("mv1"), QStringLiteral("sr1"), song})
            QVERIFY2(!item(QStringLiteral("offline-") + id), qPrintable(id));
        QVERIFY(item(QStringLiteral("download-row-mv1")));
        QVERIFY(item(QStringLiteral("download-row-sg1")));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&song] { return appRouter().path() == QStringLiteral("/track/") + song; }),
                 qPrintable(QStringLiteral("Return left the page at %1; %2").arg(appRouter().path(), m_keys.where())));
        m_keys.keepScreenshot(QStringLiteral("offline-unlisted-song-after-sign-out"));
    }

    // The guest is on the downloads page, where the member signs in: without
    // the page opened again, Available offline lists what the member kept
    // and the film's row shows how far the member watched it; signing out
    // there takes both away again. The guest never sees the member's part.
    void signingInOnThePageShowsTheMembersOwn_data() { WindowKeys::addLanguageRows(false); }
    void signingInOnThePageShowsTheMembersOwn() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signInSettled());
        waitForOrThrow(m_history->recordProgress({.duration = 240180ms, .kind = MediaKind::Movie,
                                                  .mediaId = QStringLiteral("mv1"), .position = 60000ms,
                                                  .profileId = activeProfileId().value()}));
        signOut();
        QVERIFY(m_keys.start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("download-row-mv1"); }),
                 where());
        QVERIFY2(!item(QStringLiteral("offline-mv1")), "the guest is offered the member's film");
        QVERIFY2(!showsWatched("mv1"), "the guest sees how far the member watched the film");

        QVERIFY(signInSettled());
        const bool members = waitFor([this] {
            return item(QStringLiteral("offline-mv1")) && item(QStringLiteral("offline-sg1")) && showsWatched("mv1");
        });
        m_keys.keepScreenshot(QStringLiteral("offline-downloads-signed-in-on-the-page"));
        QVERIFY2(members, "the page kept the guest's list after the sign-in");
        QCOMPARE(appRouter().path(), QStringLiteral("/downloads"));

        signOut();
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("offline-mv1")) && !showsWatched("mv1"); }),
                 "the page kept the member's list after the sign-out");
        QVERIFY(item(QStringLiteral("download-row-mv1")));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestOfflineWindow)
#include "tst_offline_window.moc"

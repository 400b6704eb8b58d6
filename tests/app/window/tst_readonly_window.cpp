// A data folder that cannot be written (remounted read-only), with the
// service gone, on the real root window driven by keys: what an earlier run
// kept there is what this run starts from. The detail page of a downloaded
// song comes back from the cache mirror and plays the file kept in that
// folder, Library shows Continue Watching and My List as they were left, and
// nothing in the folder changes; the notice that nothing is kept stands clear
// of every title, control and the video. English and Persian.

#include "core/bootstrap/app_preferences.h"
#include "core/cache/app_cache.h"
#include "core/cache/persistent_cache_store.h"
#include "core/downloads/download_store.h"
#include "core/history/watch_history.h"
#include "core/network/active_profile.h"
#include "core/network/api_client.h"
#include "core/storage/preferences_store.h"
#include "core/utils/json.h"
#include "features/auth/auth_repository.h"
#include "features/details/data/detail_repository.h"
#include "features/details/data/remote_detail_repository.h"
#include "features/library/watchlist.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "member_window_fixture.h"
#include "support/emulator.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/test_paths.h"
#include "support/unwritable_folder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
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

// The profile the emulator gives the account signed in below.
const QString kProfile = QStringLiteral("p1");

const QString kNoticeEn = QStringLiteral("This profile can't be saved to. Nothing you change here will be kept.");
const QString kNoticeFa =
    QStringLiteral("در این پروفایل نمی‌توان چیزی ذخیره کرد. هیچ تغییری در اینجا نگه داشته نمی‌شود.");

QString dataFolder() {
    return QFileInfo(PreferencesStore::defaultPath()).absolutePath();
}

DownloadItem finished(const QString &id, const QString &title, MediaKind kind, const QString &media) {
    const QString path = dataFolder() + QStringLiteral("/downloads/") + id + QLatin1Char('.') + QFileInfo(media).suffix();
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

// Every file under `dir`: its path, size and content.
QStringList contentsOf(const QString &dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray hash =
            file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : "?";
        out << QStringLiteral("%1 %2 %3").arg(path).arg(QFileInfo(path).size()).arg(QString::fromLatin1(hash.toHex()));
    }
    out.sort();
    return out;
}

// The first item below `root` whose property `name` is `value`.
QQuickItem *withProperty(QQuickItem *root, const char *name, const QVariant &value) {
    if (!root) return nullptr;
    if (root->isVisible() && root->property(name) == value) return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *hit = withProperty(child, name, value)) return hit;
    return nullptr;
}

// How many cards a grid shows, and whether one of them is `id`'s.
bool showsOnly(QQuickItem *grid, const QString &id) {
    return grid && grid->property("shownCount").toInt() == 1 && withProperty(grid, "itemKey", id);
}

} // namespace

class TestReadOnlyWindow : public QObject, public MemberWindowFixture {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<ApiClient> m_client;
    FakeDownloadEngine m_engine;
    std::unique_ptr<DownloadStore> m_store;
    std::unique_ptr<WatchHistoryStore> m_history;
    UnwritableFolder m_unwritable;
    QStringList m_before;

    static MediaItem playing() { return demoPlayback().currentItem(); }
    static QString address() {
        const MediaItem current = playing();
        const auto &source = current.source();
        if (!source) return QStringLiteral("(none)");
        const auto a = source->videoUrl() ? source->videoUrl() : source->audioUrl();
        return a ? a->toString() : QStringLiteral("(none)");
    }
    // The file playing, or nothing when what plays is no local file.
    static QString playingFile() {
        const MediaItem current = playing();
        const auto &source = current.source();
        if (!source) return QString();
        const auto a = source->videoUrl() ? source->videoUrl() : source->audioUrl();
        return a && a->isLocalFile() ? a->toLocalFile() : QString();
    }
    static double seconds() { return std::chrono::duration<double>(demoPlayback().position()).count(); }

    // An earlier run of the member, online and with a folder it could
    // write: the detail pages it saw went to the cache mirror, the film was
    // watched to 0:19 and a film was added to My List. It ended, and its
    // pages are older than the cache's freshness by now.
    void earlierRun() {
        auto earlier = PreferencesStore::open(PreferencesStore::defaultPath());
        QVERIFY(earlier->isPersistent());
        // The member who signs in below was signed in then too: what the
        // pages kept is theirs.
        chrome::InMemorySessionPort member;
        member.setUserId(DemoAuthRepository::demoSession(QStringLiteral("keys@example.com"), std::nullopt).userId);
        member.setSignedIn(true);
        chrome::installSessionPort(&member);
        const auto uninstall = qScopeGuard([] { chrome::installSessionPort(nullptr); });
        {
            PersistentCacheStore mirror(*earlier);
            mirror.attach(appCache());
            (void)waitForOrThrow(detailRepository().fetchTrackBundle(QStringLiteral("sg1")));
            (void)waitForOrThrow(detailRepository().fetchMovie(QStringLiteral("mv1")));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const auto manifest = mirror.manifest();
                    if (manifest.size() < 2) return false;
                    for (const auto &[bucket, key] : manifest)
                        if (!earlier->contains(PersistentCacheStore::entryKey(bucket, key))) return false;
                    return true;
                },
                kRealWaitMs));
            const qint64 hourAgo = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
            for (const auto &[bucket, key] : mirror.manifest()) {
                const QString entryKey = PersistentCacheStore::entryKey(bucket, key);
                Json record = json::parse(json::toStd(*earlier->getString(entryKey)));
                record["t"] = hourAgo;
                earlier->setString(entryKey, json::toQString(json::dump(record)));
            }
        }
        waitForOrThrow(WatchHistoryStore(*earlier).recordProgress({.duration = 240180ms, .kind = MediaKind::Movie,
                                                                   .mediaId = QStringLiteral("mv1"),
                                                                   .position = 19567ms, .profileId = kProfile}));
        WatchlistService(earlier.get()).add(kProfile, QStringLiteral("mv2"));
        QVERIFY(earlier->flush());
        appCache().details().clear();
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
                                            QStringLiteral("film.mp4"))};
        earlierRun();
        if (QTest::currentTestFailed()) return;

        // This run: nothing in the data folder can be written, from before
        // the app's preferences are first opened.
        m_before = contentsOf(dataFolder());
        if (const QString why = m_unwritable.make(dataFolder()); !why.isEmpty()) QSKIP(qPrintable(why));
        QVERIFY(!QFileInfo(dataFolder()).isWritable());
        QVERIFY2(appPreferences().contains(WatchHistoryStore::recordKey(kProfile)),
                 "the app's preferences do not hold what the earlier run kept");

        m_store = std::make_unique<DownloadStore>(m_engine, DownloadStore::Options{});
        QCoro::waitFor(m_store->restore());
        installDownloadStore(m_store.get());
        QVERIFY2(openMemberWindow(true), "the app window did not open, show, take the keys and draw");
        QVERIFY(signIn());
        QCOMPARE(activeProfileId().value(), kProfile);
        (void)startProfileMaturity(appPreferences());
        appActiveProfileCache().noteSaved(Profile{kProfile, QStringLiteral("Keys"), 0, QStringLiteral("adult"), false});
        m_history = std::make_unique<WatchHistoryStore>(appPreferences());
        demoPlayback().wireHistory(m_history.get(), kProfile);
        // The service is gone; the pages come back from the mirror as at a start.
        m_emulator.stop();
        PersistentCacheStore(appPreferences()).hydrate(appCache());
    }
    void cleanupTestCase() {
        closeMemberWindow();
        demoPlayback().wireHistory(nullptr, activeProfileId().value());
        installDownloadStore(nullptr);
        installAppDetailRepository(nullptr);
        // Whatever this run changed stayed in memory.
        QVERIFY(appPreferences().flush());
        QCOMPARE(contentsOf(dataFolder()), m_before);
    }
    void init() { m_guard->clear(); }
    void cleanup() {
        closePlayer();
        settle();
    }

    // The song's row on the downloads page opens its page, whose Play plays
    // the file in the read-only folder.
    void songPagePlaysItsFile_data() { WindowKeys::addLanguageRows(false); }
    void songPagePlaysItsFile() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(m_keys.start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("offline-sg1")) && item(QStringLiteral("offline-mv1")); }),
                 "the downloads page has no Available offline section");
        QQuickItem *row = item(QStringLiteral("download-row-sg1"));
        QVERIFY(row);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(row).center().toPoint() - QPoint(int(row->width()) / 4, 0));
        const bool shown = waitFor([this] { return item(QStringLiteral("detail-play")) != nullptr; });
        m_keys.keepScreenshot(QStringLiteral("readonly-song"));
        QVERIFY2(shown, where());
        QVERIFY2(tabToName("detail-play"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoPlayback().isPlaying() && playing().id() == QStringLiteral("sg1"); }),
                 "the song did not play");
        QVERIFY2(playingFile() == dataFolder() + QStringLiteral("/downloads/sg1.m4a"), qPrintable(address()));
        const double from = seconds();
        QVERIFY2(waitFor([from] { return seconds() > from + 1; }), "the song does not play on");
    }

    // Library shows the film in Continue Watching and the film added to My
    // List, as the earlier run left them; Enter on the rail's card resumes
    // the film from its file where it was left.
    void libraryShowsWhatWasKept_data() { WindowKeys::addLanguageRows(false); }
    void libraryShowsWhatWasKept() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(m_keys.start(language, size, QStringLiteral("/library")));
        const bool rail = waitFor([this] { return item(QStringLiteral("library-hub-continue")) != nullptr; });
        const bool myList = waitFor([this] {
            return showsOnly(withProperty(m_window->contentItem(), "sectionId", QStringLiteral("library-hub:my-list")),
                             QStringLiteral("mv2"));
        });
        m_keys.keepScreenshot(QStringLiteral("readonly-library"));
        QVERIFY2(rail, "Library has no Continue Watching rail");
        QVERIFY2(myList, "Library does not show My List as it was kept");
        QVERIFY(!item(QStringLiteral("library-hub:my-list-error")));
        QVERIFY2(tabToName("library-hub-continue"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoPlayback().isPlaying() && playing().id() == QStringLiteral("mv1") && seconds() > 18; }),
                 "the film did not start where it was left");
        QVERIFY2(playingFile() == dataFolder() + QStringLiteral("/downloads/mv1.mp4"), qPrintable(address()));
    }

    // The notice that nothing done here lasts stands in a band of its own
    // above the app: no title, control or video of Library, Downloads or the
    // full player lies under it, wide and narrow, in both languages.
    void noticeCoversNothing_data() { WindowKeys::addLanguageRows(true); }
    void noticeCoversNothing() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QQuickItem *notice = nullptr;
        auto covered = [&](const QString &shot) {
            notice = item(QStringLiteral("profile-read-only-notice"));
            if (!notice) return QStringLiteral("no notice shows");
            QQuickItem *text = item(QStringLiteral("profile-read-only-text"));
            const QString wording = language == QLatin1String("fa") ? kNoticeFa : kNoticeEn;
            if (!text || text->property("text").toString() != wording)
                return QStringLiteral("the notice reads \"%1\"").arg(text ? text->property("text").toString() : QString());
            m_keys.keepScreenshot(shot);
            const QString hit = overlappedBy(m_window->contentItem(), sceneRect(notice), notice);
            return hit.isEmpty() ? QString() : QStringLiteral("the notice covers ") + hit;
        };

        QVERIFY(m_keys.start(language, size, QStringLiteral("/library")));
        QVERIFY2(waitFor([this] {
                     return item(QStringLiteral("library-hub-continue")) &&
                            showsOnly(withProperty(m_window->contentItem(), "sectionId", QStringLiteral("library-hub:my-list")),
                                      QStringLiteral("mv2"));
                 }),
                 "Library does not show what was kept");
        QString hit = covered(QStringLiteral("readonly-notice-library"));
        QVERIFY2(hit.isEmpty(), qPrintable(QStringLiteral("Library: ") + hit));

        QVERIFY(m_keys.start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("downloads-total")) && item(QStringLiteral("offline-mv1")); }),
                 "the downloads page has no storage line or Available offline section");
        hit = covered(QStringLiteral("readonly-notice-downloads"));
        QVERIFY2(hit.isEmpty(), qPrintable(QStringLiteral("Downloads: ") + hit));

        // The film, in the full player, once it has slid over the page.
        QVERIFY(m_keys.start(language, size, QStringLiteral("/library")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("library-hub-continue")) != nullptr; }), where());
        QVERIFY2(tabToName("library-hub-continue"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] {
                     return demoPlayback().isPlaying() && item(QStringLiteral("video-view")) &&
                            !item(QStringLiteral("library-hub-continue"));
                 }),
                 "the film's player did not open over the page");
        QVERIFY(settle());
        hit = covered(QStringLiteral("readonly-notice-player"));
        QVERIFY2(hit.isEmpty(), qPrintable(QStringLiteral("the player: ") + hit));
        QVERIFY(sceneRect(item(QStringLiteral("video-view"))).top() >= sceneRect(notice).bottom());
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestReadOnlyWindow)
#include "tst_readonly_window.moc"

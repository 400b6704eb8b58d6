// Downloads listed again from their files alone, after the records that
// named them were lost: the app gives them the titles, artists and art of
// their items, from the service over HTTP or from the details it cached
// while online, and keeps them for the next start. What it cannot learn
// leaves the file's name.
#include "app/bootstrap/detail_download_hooks.h"
#include "app_localizations.h"
#include "core/cache/app_cache.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/download_store.h"
#include "core/downloads/found_downloads.h"
#include "core/l10n/app_language.h"
#include "core/network/api_client.h"
#include "features/details/data/detail_repository.h"
#include "features/details/data/remote_detail_repository.h"
#include "support/emulator.h"
#include "support/fake_download_engine.h"
#include "support/plain_text.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {

// The record the transfer component makes of a file found in the downloads
// folder that no record names.
DownloadItem foundFile(const QString &relativePath) {
    const QString text = foundDownloadMetaData(relativePath);
    QString malformed;
    const auto meta = decodeTaskMetaData(text, &malformed);
    const QString id = QFileInfo(relativePath).completeBaseName();
    return DownloadItem::fromMetaData(id, id, meta, DownloadItemStatus::done, 10, 10, QStringLiteral("/x/") + relativePath);
}

ApiClient *clientOver(const QString &apiBase) {
    return new ApiClient([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, apiBase, [] {},
                         [] { return std::optional<QString>(); }, [] { return QString(); });
}

} // namespace

class TstFoundDownloads : public QObject {
    Q_OBJECT

    test::Emulator m_emulator;
    std::unique_ptr<ApiClient> m_online;
    std::unique_ptr<ApiClient> m_offline;

    struct Rig {
        test::FakeDownloadEngine engine;
        std::unique_ptr<DownloadStore> store;
        explicit Rig(const QList<DownloadItem> &restored) {
            engine.restored.items = restored;
            store = std::make_unique<DownloadStore>(engine, DownloadStore::Options{});
            test::waitForOrThrow(store->restore());
        }
        QString titleOf(const char *id) const { return test::plainText(store->item(QString::fromLatin1(id))->title); }
        // The record written for the next start reads as the item does now.
        bool kept(const char *id) const {
            return std::any_of(engine.metaWrites.begin(), engine.metaWrites.end(), [&](const auto &write) {
                if (write.first != QLatin1String(id)) return false;
                const DownloadItem next = DownloadItem::fromMetaData(write.first, write.first, decodeTaskMetaData(write.second),
                                                                     DownloadItemStatus::done, 0, 0, std::nullopt);
                const DownloadItemPtr now = store->item(write.first);
                return next.title == now->title && next.subtitle == now->subtitle && next.artUrl == now->artUrl &&
                       !knowsOnlyItsFile(next);
            });
        }
    };

    static QList<DownloadItem> foundFiles() {
        return {foundFile(QStringLiteral("Music/sg1.m4a")), foundFile(QStringLiteral("Movies/mv1.mp4")),
                foundFile(QStringLiteral("Series/sr1/sr1-s1e1.mp4")), foundFile(QStringLiteral("Music/zz9.m4a"))};
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_online.reset(clientOver(m_emulator.apiBase()));
        // Nothing listens there: every request fails at once.
        m_offline.reset(clientOver(QStringLiteral("http://127.0.0.1:1/api/v1")));
    }
    void cleanupTestCase() {
        installAppDetailRepository(nullptr);
        installDownloadStore(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }
    void init() {
        appLanguage().setCode(QStringLiteral("en"));
        appCache().details().clear();
    }

    // As the app starts, online: the song, the film and the episode read as
    // the service names them, kept in their records; the unknown file keeps
    // its name, and a download that knew its item is left alone.
    void onlineTheServiceNamesThem() {
        installAppDetailRepository(std::make_unique<RemoteDetailRepository>(*m_online));
        DownloadItem known = foundFile(QStringLiteral("Music/sg2.m4a"));
        known.title = QStringLiteral("My own name");
        Rig rig(foundFiles() << known);
        installDownloadStore(rig.store.get());
        describeFoundDownloadsOfApp();
        QVERIFY2(test::waitUntil([&] { return rig.titleOf("sr1-s1e1") != QLatin1String("sr1-s1e1"); }),
                 "the episode was never described");
        QVERIFY(test::waitUntil([&] { return rig.titleOf("mv1") != QLatin1String("mv1"); }));
        installDownloadStore(nullptr);
        QCOMPARE(rig.titleOf("sg1"), QStringLiteral("Afterglow"));
        QVERIFY(!rig.store->item(QStringLiteral("sg1"))->subtitle.isEmpty());
        QVERIFY(rig.store->item(QStringLiteral("sg1"))->artUrl);
        QCOMPARE(rig.titleOf("mv1"), QStringLiteral("Midnight Circuit"));
        QVERIFY2(rig.titleOf("sr1-s1e1").startsWith(QStringLiteral("E1 — ")), qPrintable(rig.titleOf("sr1-s1e1")));
        QVERIFY(!rig.store->item(QStringLiteral("sr1-s1e1"))->subtitle.isEmpty());
        QCOMPARE(rig.titleOf("zz9"), QStringLiteral("zz9"));
        QCOMPARE(rig.titleOf("sg2"), QStringLiteral("My own name"));
        for (const char *id : {"sg1", "mv1", "sr1-s1e1"}) QVERIFY2(rig.kept(id), id);
        QVERIFY(!rig.kept("zz9"));
        QVERIFY(!rig.kept("sg2"));
    }

    // Offline, the details cached while the service answered name them, in
    // the language in use; what was never cached keeps its file's name.
    void offlineTheCachedDetailsNameThem() {
        appLanguage().setCode(QStringLiteral("fa"));
        {
            RemoteDetailRepository online(*m_online);
            (void)test::waitForOrThrow(online.fetchTrackBundle(QStringLiteral("sg1")));
            (void)test::waitForOrThrow(online.fetchSeriesBundle(QStringLiteral("sr1")));
        }
        RemoteDetailRepository offline(*m_offline);
        Rig rig(foundFiles());
        const int described = test::waitForOrThrow(describeFoundDownloads(
            *rig.store, [&](DownloadItem found) { return lookUpFoundDownload(std::move(found), &offline); }));
        QCOMPARE(described, 2);
        QCOMPARE(rig.titleOf("sg1"), QStringLiteral("Afterglow"));
        QVERIFY(rig.titleOf("sr1-s1e1").startsWith(QStringLiteral("قسمت ۱ — ")));
        QCOMPARE(rig.titleOf("mv1"), QStringLiteral("mv1"));
        QCOMPARE(rig.titleOf("zz9"), QStringLiteral("zz9"));
        appLanguage().setCode(QStringLiteral("en"));
    }
};

VEL_TEST_MAIN_CORE(TstFoundDownloads)
#include "tst_found_downloads.moc"

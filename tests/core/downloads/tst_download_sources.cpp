// Download sources against the emulator: the manifest's rendition for an
// item, and fresh addresses from the refresh endpoint with its fallbacks.
#include "core/downloads/download_source.h"
#include "core/network/api_client.h"
#include "core/playback/data/remote_playback_service.h"
#include "core/utils/json.h"
#include "support/emulator.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using namespace vel;

namespace {

// Members are destroyed in reverse order, so the service goes before the client it was built from,
// and the emulator goes last. Keep them declared in this order.
struct Rig {
    test::Emulator emulator;
    std::optional<QString> token = QStringLiteral("tok-1");
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<RemotePlaybackService> service;

    // On failure `client` and `service` stay null, so a test has to stop there, which QVERIFY
    // around the call does.
    bool start() {
        QString error;
        if (!emulator.start(&error)) {
            qWarning() << error;
            return false;
        }
        // The callback captures `this` and reads `token` at each call. A test can therefore sign
        // out after start() by resetting the member, and the Rig has to stay where it was built.
        client = std::make_unique<ApiClient>(
            [this]() -> QCoro::Task<std::optional<QString>> {
                std::optional<QString> t = token;
                co_return t;
            },
            emulator.apiBase(), std::function<void()>{}, ApiClient::SessionScopeFn{}, [] { return QStringLiteral("p1"); });
        service = std::make_unique<RemotePlaybackService>(*client, [] {});
        return true;
    }
    // Blocks in a local event loop until the emulator has answered, so the mode is in force on
    // return. A failed QCOMPARE here leaves only this helper: the test is marked failed, but its
    // next line still runs.
    void setRefreshMode(const std::string &mode) {
        QNetworkAccessManager http;
        QNetworkRequest request(QUrl(emulator.apiBase() + QStringLiteral("/_test/downloads/refresh-url")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = http.put(request, json::dumpBytes(Json{{"mode", mode}}));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        reply->deleteLater();
    }
};

// The item's own address has a host and file name that the other sources never give, so a test can
// tell which source an address came from.
MediaItem film(const char *id) {
    return MediaItem(QString::fromLatin1(id), QStringLiteral("Film"), QString(), MediaKind::Movie, 3,
                     {.source = MediaSource(std::nullopt, QUrl(QStringLiteral("https://own.example/v.mp4")),
                                            std::chrono::seconds(1))});
}

} // namespace

class TstDownloadSources : public QObject {
    Q_OBJECT

private slots:
    void resolvesFromTheManifest() {
        Rig rig;
        QVERIFY(rig.start());
        const auto source = test::waitForOrThrow(resolveDownloadSource(film("m1"), StreamQuality::hd, rig.service.get()));
        QVERIFY(source.url && source.url->contains(QStringLiteral("video_720p.mp4")));
        QVERIFY(source.sizeBytes > 0);
        QCOMPARE(source.quality, QStringLiteral("hd"));
        QVERIFY(!source.isFallback);
        QVERIFY(!source.subtitles.isEmpty());

        // Refusals for the stream limit or age give the empty source.
        const auto limited = test::waitForOrThrow(resolveDownloadSource(film("limit-403"), StreamQuality::hd, rig.service.get()));
        // film() gives this item an address of its own too, so an empty result also shows that a
        // refusal does not fall back to that address.
        QCOMPARE(limited, ResolvedDownloadSource{});
        const auto adult = test::waitForOrThrow(resolveDownloadSource(film("adult-1"), StreamQuality::hd, rig.service.get()));
        QCOMPARE(adult, ResolvedDownloadSource{});

        // Without a service: the item's own address.
        const auto fallback = test::waitForOrThrow(resolveDownloadSource(film("m1"), StreamQuality::hd, nullptr));
        QCOMPARE(fallback.url, std::optional<QString>("https://own.example/v.mp4"));
        QVERIFY(fallback.isFallback);
    }

    // QtTest calls this slot first, then runs refreshAndItsFallbacks once per row. The column
    // names have to match those in QFETCH.
    void refreshAndItsFallbacks_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expectedFile");
        // The test asks for hd, which the manifest serves as video_720p.mp4. A 480p name can thus
        // only come from the refresh endpoint, and a 720p name shows the fallback to the manifest.
        QTest::newRow("fresh address") << "ok" << true << "video_480p.mp4";
        QTest::newRow("no url") << "noUrl" << true << "video_720p.mp4";
        QTest::newRow("empty url") << "emptyUrl" << true << "video_720p.mp4";
        QTest::newRow("server error") << "500" << true << "video_720p.mp4";
        QTest::newRow("malformed") << "malformed" << true << "video_720p.mp4";
        // The endpoint is in its working mode here; the missing token alone causes the fallback.
        QTest::newRow("not signed in (401)") << "ok" << false << "video_720p.mp4";
    }
    void refreshAndItsFallbacks() {
        QFETCH(QString, mode);
        QFETCH(bool, signedIn);
        QFETCH(QString, expectedFile);
        Rig rig;
        QVERIFY(rig.start());
        rig.setRefreshMode(mode.toStdString());
        if (!signedIn) rig.token.reset();
        // The provider's callbacks refer to `rig`, so it is declared after it and destroyed before
        // it.
        UrlProvider provider = makeDownloadUrlProvider(
            *rig.client, [&] { return static_cast<PlaybackService *>(rig.service.get()); }, [] { return StreamQuality::hd; });
        const QString url = test::waitForOrThrow(provider.onAuthError(QStringLiteral("m1"), QStringLiteral("hd")));
        QVERIFY2(url.contains(expectedFile), qPrintable(url));
    }

    // Posts without the client, hence without a token, and shows that the endpoint does answer
    // 401. The signed-out row of refreshAndItsFallbacks depends on that.
    void refreshNeedsASession() {
        Rig rig;
        QVERIFY(rig.start());
        QNetworkAccessManager http;
        QNetworkRequest request(QUrl(rig.emulator.apiBase() + QStringLiteral("/downloads/refresh-url")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = http.post(request, QByteArrayLiteral(R"({"media_id":"m1","quality":"hd"})"));
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        reply->deleteLater();
    }

    void providerFailures() {
        Rig rig;
        QVERIFY(rig.start());
        UrlProvider none = makeDownloadUrlProvider(*rig.client, [] { return nullptr; }, [] { return StreamQuality::hd; });
        // Without a service there is an exception, not an empty address. The store counts such an
        // exception as a failed attempt.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::waitForOrThrow(none.forEnqueue(QStringLiteral("m1"), QString())));
        UrlProvider real = makeDownloadUrlProvider(
            *rig.client, [&] { return static_cast<PlaybackService *>(rig.service.get()); }, [] { return StreamQuality::fhd; });
        const FreshDownload fresh = test::waitForOrThrow(real.freshDownload(QStringLiteral("m1"), QString()));
        // The 1080p file follows from the fhd of the quality callback; the same film gives 720p
        // for hd.
        QVERIFY(fresh.url.contains(QStringLiteral("video_1080p.mp4")));
        QVERIFY(fresh.sizeBytes.value_or(0) > 0);
        // A working service is not enough: for this item no address can be given, and the
        // exception comes out through the wait.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 test::waitForOrThrow(real.forEnqueue(QStringLiteral("hls-1"), QString())));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its .moc included at the end of that same file.
VEL_TEST_MAIN_CORE(TstDownloadSources)
#include "tst_download_sources.moc"

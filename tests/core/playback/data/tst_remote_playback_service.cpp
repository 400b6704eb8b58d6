// The playback service end to end: a real ApiClient over HTTP against the
// service emulator's playback endpoints, with time on the fake clock and
// scheduler so the 300 s cache margin and the 5 s throttle run instantly.

#include "core/network/active_profile.h"
#include "core/network/api_client.h"
#include "core/perf/perf_marks.h"
#include "core/playback/data/remote_playback_service.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/test_paths.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// A bound on one loopback exchange, generous for a loaded build machine.
constexpr int kWaitMs = 20000;

// The service under test over its own client, on fake time.
struct Harness {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    QString profile = QStringLiteral("p1");
    ApiClient client;
    int forbidden = 0;
    RemotePlaybackService service;

    explicit Harness(const Emulator &emulator)
        : client([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); },
                 emulator.apiBase(), {}, {}, [this] { return profile; }),
          service(client, [this] { ++forbidden; }, clock, scheduler) {
        client.setTimeSource(clock, scheduler);
    }
};

template<typename T>
bool finish(const std::shared_ptr<Pending<T>> &p) {
    return QTest::qWaitFor([&] { return p->done; }, kWaitMs);
}

QString urlOf(const std::optional<PlaybackVariant> &v) {
    return v ? v->url.toString() : QStringLiteral("none");
}

} // namespace

class TestRemotePlaybackService : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    QNetworkAccessManager m_network;

    // Test hooks go straight to the emulator, not through the client under test.
    QByteArray hook(const QByteArray &verb, const QString &path, const Json &body = nullptr, int *status = nullptr) {
        QNetworkRequest request(QUrl(m_emulator.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_network.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs)) qFatal("emulator hook timed out");
        if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }

    // Requests the emulator saw whose path ends with `suffix` (all when empty).
    QList<Json> requests(const QString &suffix = {}) {
        const Json log = json::parse(hook("GET", QStringLiteral("/_test/playback/requests")));
        QList<Json> out;
        for (const Json &entry : log["data"])
            if (QString::fromStdString(entry["path"].get<std::string>()).endsWith(suffix)) out << entry;
        return out;
    }

    void freezeEmulatorAt(const QDateTime &now) {
        Json body = Json::object();
        body["now"] = json::formatDateTime(now);
        hook("PUT", QStringLiteral("/_test/playback/clock"), body);
    }

    void failNext(const QString &id, int count, int status) {
        Json body = Json::object();
        body["id"] = id.toStdString();
        body["count"] = count;
        body["status"] = status;
        hook("PUT", QStringLiteral("/_test/playback/failures"), body);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
    }
    void init() {
        hook("DELETE", QStringLiteral("/_test/playback"));
    }

    void manifestComesFromTheEmulator() {
        Harness h(m_emulator);
        freezeEmulatorAt(h.clock.now());
        const int marks = perfTimelineCount(QStringLiteral("vel.manifest_ok"));
        const auto p = launch(h.service.manifest(QStringLiteral("m1")));
        QVERIFY(finish(p));
        QVERIFY(!p->error);
        const PlaybackManifestPtr m = *p->value;
        QVERIFY(m);
        QCOMPARE(perfTimelineCount(QStringLiteral("vel.manifest_ok")), marks + 1);

        QCOMPARE(m->variants.size(), 4);
        const PlaybackVariant &sd = m->variants[0];
        QCOMPARE(sd.quality, QStringLiteral("sd"));
        QCOMPARE(sd.mimeType, QStringLiteral("video/mp4"));
        QCOMPARE(sd.height, std::optional<int>(480));
        QCOMPARE(sd.videoCodec, std::optional<QString>(QStringLiteral("h264")));
        QCOMPARE(sd.url.path(), QStringLiteral("/media/video_480p.mp4"));
        const QUrlQuery query(sd.url);
        QCOMPARE(query.queryItemValue(QStringLiteral("expires")),
                 QString::number(h.clock.now().addSecs(3600).toSecsSinceEpoch()));
        QVERIFY(!query.queryItemValue(QStringLiteral("signature")).isEmpty());
        QCOMPARE(m->variants[3].mimeType, QStringLiteral("application/vnd.apple.mpegurl"));
        QCOMPARE(m->variants[3].url.path(), QStringLiteral("/media/hls/index.m3u8"));

        QCOMPARE(m->subtitles.size(), 2);
        QCOMPARE(m->subtitles[1].language, QStringLiteral("fa"));
        QCOMPARE(m->downloadQualities.size(), 3);
        QCOMPARE(m->downloadQualities[2].sizeBytes,
                 std::optional<std::int64_t>(QFileInfo(mediaPath(QStringLiteral("video_1080p.mp4"))).size()));
        QVERIFY(m->downloadable);
        QCOMPARE(m->resumePosition, std::optional<Micros>(120s));
        QCOMPARE(*m->expiresAt, h.clock.now().addSecs(3600));
        QVERIFY(!m->isAudio());

        const QList<Json> seen = requests();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0]["method"], Json("GET"));
        QCOMPARE(seen[0]["path"], Json("/api/v1/media/m1/playback"));
        QCOMPARE(seen[0]["profile"], Json("p1"));
        QCOMPARE(seen[0]["authorized"], Json(true));

        // The chosen stream is real media on the emulator.
        const QUrl stream = m->bestFor(StreamQuality::hd, false)->url;
        QCOMPARE(stream.path(), QStringLiteral("/media/video_720p.mp4"));
        QNetworkReply *head = m_network.head(QNetworkRequest(stream));
        QVERIFY(QTest::qWaitFor([head] { return head->isFinished(); }, kWaitMs));
        QCOMPARE(head->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(head->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("video/mp4"));
        head->deleteLater();
    }

    void idsTravelAsOneEncodedSegment() {
        Harness h(m_emulator);
        const QString id = QStringLiteral("odd/id ?#%");
        const auto manifest = launch(h.service.manifest(id));
        const auto progress = launch(h.service.postProgress(id, 1s, 2s));
        QVERIFY(finish(manifest) && finish(progress));
        QVERIFY(*manifest->value);
        QCOMPARE((*manifest->value)->resumePosition, std::optional<Micros>(5s));
        const QList<Json> seen = requests();
        QCOMPARE(seen.size(), 2);
        QStringList paths;
        for (const Json &r : seen) paths << QString::fromStdString(r["path"].get<std::string>());
        paths.sort();
        QCOMPARE(paths, (QStringList{"/api/v1/media/odd%2Fid%20%3F%23%25/playback",
                                     "/api/v1/media/odd%2Fid%20%3F%23%25/progress"}));
    }

    void callsInOneTurnShareOneFetch() {
        Harness h(m_emulator);
        const auto a = launch(h.service.manifest(QStringLiteral("m1")));
        const auto b = launch(h.service.manifest(QStringLiteral("m1"), true)); // fresh joins a fetch in flight
        const auto other = launch(h.service.manifest(QStringLiteral("m2")));
        QVERIFY(finish(a) && finish(b) && finish(other));
        QVERIFY(*a->value);
        QCOMPARE(*a->value, *b->value); // the very same manifest
        QCOMPARE(requests(QStringLiteral("/m1/playback")).size(), 1);
        QCOMPARE(requests(QStringLiteral("/m2/playback")).size(), 1);
    }

    void cacheFollowsValidity_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("askAgainAfterSeconds");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<int>("requestsMade");
        QTest::newRow("valid 1 h") << "m1" << 0 << true << 1;
        QTest::newRow("valid 10 min, asked at 4:59") << "m2" << 299 << true << 1;
        QTest::newRow("valid 10 min, asked at 5:00") << "m2" << 300 << true << 2;
        QTest::newRow("valid 4 min: returned, not cached") << "short-1" << 0 << false << 2;
        QTest::newRow("no expiry: never cached") << "noexp-1" << 0 << false << 2;
    }
    void cacheFollowsValidity() {
        QFETCH(QString, id);
        QFETCH(int, askAgainAfterSeconds);
        QFETCH(bool, cached);
        QFETCH(int, requestsMade);
        Harness h(m_emulator);
        freezeEmulatorAt(h.clock.now());
        const auto first = launch(h.service.manifest(id));
        QVERIFY(finish(first));
        QVERIFY(*first->value);
        QCOMPARE(h.service.isCached(id), cached);

        h.scheduler.advance(std::chrono::seconds(askAgainAfterSeconds));
        const auto again = launch(h.service.manifest(id));
        QVERIFY(finish(again));
        QVERIFY(*again->value);
        QCOMPARE(requests(QStringLiteral("/playback")).size(), requestsMade);
        QCOMPARE(*again->value == *first->value, requestsMade == 1);
    }

    void freshSkipsTheCache() {
        Harness h(m_emulator);
        freezeEmulatorAt(h.clock.now());
        const auto first = launch(h.service.manifest(QStringLiteral("m1")));
        QVERIFY(finish(first));
        QVERIFY(h.service.isCached(QStringLiteral("m1")));
        const auto fresh = launch(h.service.manifest(QStringLiteral("m1"), true));
        QVERIFY(finish(fresh));
        QVERIFY(*fresh->value);
        QVERIFY(*fresh->value != *first->value);
        QCOMPARE(requests(QStringLiteral("/playback")).size(), 2);
        // The fresh answer replaced the cached one.
        const auto cached = launch(h.service.manifest(QStringLiteral("m1")));
        QVERIFY(finish(cached));
        QCOMPARE(*cached->value, *fresh->value);
    }

    void failureThrottlesTheNextFetch_data() {
        QTest::addColumn<int>("startAfterMs");
        QTest::addColumn<int>("expectedWaitMs");
        QTest::newRow("T+2 s waits until T+5 s") << 2000 << 3000;
        QTest::newRow("T+4.5 s waits 0.5 s") << 4500 << 500;
        QTest::newRow("T+5 s sends at once") << 5000 << 0;
        QTest::newRow("T+6 s sends at once") << 6000 << 0;
    }
    void failureThrottlesTheNextFetch() {
        QFETCH(int, startAfterMs);
        QFETCH(int, expectedWaitMs);
        Harness h(m_emulator);
        const QString id = QStringLiteral("error-500");
        const auto failed = launch(h.service.manifest(id));
        QVERIFY(finish(failed));
        QVERIFY(!failed->error);
        QVERIFY(!*failed->value);
        QCOMPARE(h.service.throttleRemaining(id), Micros(5s));
        QCOMPARE(h.service.throttleRemaining(QStringLiteral("m1")), Micros(0));

        h.scheduler.advance(Millis(startAfterMs));
        QCOMPARE(h.service.throttleRemaining(id), Micros(Millis(expectedWaitMs)));
        const auto next = launch(h.service.manifest(id));
        if (expectedWaitMs > 0) {
            // Nothing was sent: the only timer is the throttle's.
            QCOMPARE(h.scheduler.pendingCount(), 1);
            QCOMPARE(h.scheduler.nextDueIn(), std::optional<Millis>(Millis(expectedWaitMs)));
            h.scheduler.advance(Millis(expectedWaitMs - 1));
            QVERIFY(!next->done);
            QCOMPARE(h.scheduler.nextDueIn(), std::optional<Millis>(1ms));
            h.scheduler.advance(1ms);
        }
        QVERIFY(finish(next));
        QCOMPARE(requests(QStringLiteral("/playback")).size(), 2);
        // The second failure starts a new throttle.
        QCOMPARE(h.service.throttleRemaining(id), Micros(5s));
    }

    // A service that goes while a fetch waits out its throttle releases the
    // wait: the caller ends quietly with no manifest and no timer is left.
    void aServiceGoneMidThrottleReleasesItsCaller() {
        Harness h(m_emulator);
        auto service = std::make_unique<RemotePlaybackService>(h.client, [] {}, h.clock, h.scheduler);
        const QString id = QStringLiteral("error-500");
        QVERIFY(finish(launch(service->manifest(id))));
        const auto waiting = launch(service->manifest(id));
        QCOMPARE(h.scheduler.pendingCount(), 1);
        service.reset();
        QCOMPARE(h.scheduler.pendingCount(), 0);
        QVERIFY(finish(waiting));
        QVERIFY(!waiting->error);
        QVERIFY(!*waiting->value);
        QCOMPARE(requests(QStringLiteral("/playback")).size(), 1);
    }

    void successClearsTheThrottleOfItsIdOnly() {
        Harness h(m_emulator);
        failNext(QStringLiteral("m1"), 1, 500);
        const auto failed = launch(h.service.manifest(QStringLiteral("m1")));
        QVERIFY(finish(failed));
        QVERIFY(!*failed->value);
        h.scheduler.advance(2s);
        // Another id is not held back.
        const auto other = launch(h.service.manifest(QStringLiteral("m2")));
        QVERIFY(finish(other));
        QVERIFY(*other->value);

        const auto retry = launch(h.service.manifest(QStringLiteral("m1")));
        QCOMPARE(h.scheduler.nextDueIn(), std::optional<Millis>(3s));
        h.scheduler.advance(3s);
        QVERIFY(finish(retry));
        QVERIFY(*retry->value);
        QCOMPARE(h.service.throttleRemaining(QStringLiteral("m1")), Micros(0));
    }

    void refusals_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("outcome"); // limit, age, none, value
        QTest::addColumn<int>("forbiddenCalls");
        const auto rows = [](const char *op, QList<std::tuple<const char *, const char *, int>> cases) {
            for (const auto &[id, outcome, calls] : cases)
                QTest::addRow("%s %s", op, id) << QString::fromLatin1(op) << QString::fromLatin1(id)
                                               << QString::fromLatin1(outcome) << calls;
        };
        rows("manifest", {{"limit-1", "limit", 0}, {"limit-403", "limit", 0}, {"adult-1", "age", 1},
                          {"forbidden-1", "none", 1}, {"error-500", "none", 0}, {"missing-1", "none", 0},
                          {"malformed-1", "none", 0}, {"m1", "value", 0}});
        rows("batch", {{"limit-1", "limit", 0}, {"limit-403", "limit", 0}, {"adult-1", "none", 1},
                       {"forbidden-1", "none", 0}, {"error-500", "none", 0}, {"missing-1", "none", 0},
                       {"malformed-1", "none", 0}, {"batch-list", "none", 0}, {"m1", "value", 0}});
        rows("external", {{"limit-1", "limit", 0}, {"limit-403", "limit", 0}, {"adult-1", "age", 1},
                          {"forbidden-1", "none", 0}, {"error-500", "none", 0}, {"missing-1", "none", 0},
                          {"malformed-1", "none", 0}, {"nourl-1", "none", 0}, {"numurl-1", "none", 0},
                          {"m1", "value", 0}});
    }
    void refusals() {
        QFETCH(QString, operation);
        QFETCH(QString, id);
        QFETCH(QString, outcome);
        QFETCH(int, forbiddenCalls);
        Harness h(m_emulator);

        std::exception_ptr error;
        bool hasValue = false;
        if (operation == QLatin1String("manifest")) {
            const auto p = launch(h.service.manifest(id));
            QVERIFY(finish(p));
            error = p->error;
            hasValue = p->value && *p->value;
            // Every failed fetch, refusals included, holds the next one back.
            QCOMPARE(h.service.throttleRemaining(id), outcome == QLatin1String("value") ? Micros(0) : Micros(5s));
        } else if (operation == QLatin1String("batch")) {
            const auto p = launch(h.service.batch({id}));
            QVERIFY(finish(p));
            error = p->error;
            hasValue = p->value && p->value->value(id);
        } else {
            const auto p = launch(h.service.externalPlaybackUrl(id));
            QVERIFY(finish(p));
            error = p->error;
            hasValue = p->value && p->value->has_value();
            if (hasValue) {
                const QUrl url = **p->value;
                QCOMPARE(url.path(), QStringLiteral("/media/video_1080p.mp4"));
                QVERIFY(QUrlQuery(url).hasQueryItem(QStringLiteral("expires")));
                QVERIFY(QUrlQuery(url).hasQueryItem(QStringLiteral("signature")));
            }
        }

        QString got = hasValue ? QStringLiteral("value") : QStringLiteral("none");
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const PlaybackStreamLimitExceeded &e) {
                got = QStringLiteral("limit");
                QCOMPARE(QByteArray(e.what()),
                         QByteArray("PlaybackStreamLimitExceeded: concurrent stream limit exceeded for this account"));
            } catch (const PlaybackAgeRestricted &e) {
                got = QStringLiteral("age");
                QCOMPARE(QByteArray(e.what()), QByteArray("PlaybackAgeRestricted: not available for the viewing profile"));
            } catch (const std::exception &e) {
                got = QStringLiteral("unexpected: ") + QString::fromUtf8(e.what());
            }
        }
        QCOMPARE(got, outcome);
        QCOMPARE(h.forbidden, forbiddenCalls);
        QCOMPARE(requests().size(), 1);
    }

    void malformedManifestReachesTheCaller() {
        Harness h(m_emulator);
        const auto single = launch(h.service.manifest(QStringLiteral("badtype-1")));
        const auto batch = launch(h.service.batch({QStringLiteral("m1"), QStringLiteral("badtype-1")}));
        QVERIFY(finish(single) && finish(batch));
        QVERIFY(single->errorAs<JsonError>());
        QVERIFY(batch->errorAs<JsonError>());
        QCOMPARE(h.service.throttleRemaining(QStringLiteral("badtype-1")), Micros(5s));
    }

    void invalidationDuringAFetch() {
        Harness h(m_emulator);
        freezeEmulatorAt(h.clock.now());
        const auto answer = launch(h.service.manifest(QStringLiteral("m1")));
        const auto failure = launch(h.service.manifest(QStringLiteral("error-500")));
        h.service.invalidateManifests(); // a profile switch while both are on the wire
        QCOMPARE(h.service.generation(), 1);
        QVERIFY(finish(answer) && finish(failure));
        QVERIFY(*answer->value);                       // the caller still gets it,
        QVERIFY(!h.service.isCached(QStringLiteral("m1"))); // but it is not cached
        QCOMPARE(h.service.throttleRemaining(QStringLiteral("error-500")), Micros(0)); // nor the failure recorded

        // A fetch from before the switch is not shared with callers after it.
        const auto before = launch(h.service.manifest(QStringLiteral("m2")));
        h.profile = QStringLiteral("p2");
        h.service.invalidateManifests();
        const auto after = launch(h.service.manifest(QStringLiteral("m2")));
        QVERIFY(finish(before) && finish(after));
        QVERIFY(*before->value != *after->value);
        const QList<Json> sent = requests(QStringLiteral("/m2/playback"));
        QStringList profiles;
        for (const Json &r : sent) profiles << QString::fromStdString(r["profile"].get<std::string>());
        profiles.sort();
        QCOMPARE(profiles, (QStringList{"p1", "p2"}));
        const auto cached = launch(h.service.manifest(QStringLiteral("m2")));
        QVERIFY(finish(cached));
        QCOMPARE(*cached->value, *after->value);
    }

    void anOldFetchEndingLeavesTheNewSharedFetch() {
        Harness h(m_emulator);
        const QString id = QStringLiteral("m2");
        // The old fetch sits in the client's back-off after a 503.
        failNext(id, 1, 503);
        const auto old = launch(h.service.manifest(id));
        QVERIFY(QTest::qWaitFor([&] { return h.scheduler.nextDueIn() && *h.scheduler.nextDueIn() < 1s; }, kWaitMs));
        const Millis backoff = *h.scheduler.nextDueIn();
        h.profile = QStringLiteral("p2");
        h.service.invalidateManifests();

        // A failure after the switch makes the new fetch wait in its throttle.
        failNext(id, 1, 500);
        const auto failed = launch(h.service.manifest(id));
        QVERIFY(finish(failed));
        const auto current = launch(h.service.manifest(id));

        h.scheduler.advance(backoff); // the old fetch retries and ends
        QVERIFY(finish(old));
        QVERIFY(*old->value);
        const auto joined = launch(h.service.manifest(id));
        h.scheduler.advance(5s);
        QVERIFY(finish(current) && finish(joined));
        QVERIFY(*current->value);
        QCOMPARE(*joined->value, *current->value);
        QCOMPARE(requests(QStringLiteral("/m2/playback")).size(), 4); // 503, retry, 500, the shared one
    }

    void batchKeepsTheAnswersOrder() {
        Harness h(m_emulator);
        const auto empty = launch(h.service.batch({}));
        QVERIFY(finish(empty));
        QVERIFY(empty->value->isEmpty());
        QCOMPARE(requests().size(), 0);

        const auto p = launch(h.service.batch({QStringLiteral("song-1"), QStringLiteral("zz"), QStringLiteral("m2")}));
        QVERIFY(finish(p));
        QVERIFY(!p->error);
        QCOMPARE(p->value->ids(), (QStringList{"song-1", "m2"}));
        const PlaybackManifestPtr song = p->value->value(QStringLiteral("song-1"));
        QVERIFY(song->isAudio());
        QCOMPARE(urlOf(song->bestFor(StreamQuality::sd, true)), song->variants[1].url.toString()); // 128 kbps
        QVERIFY(!h.service.isCached(QStringLiteral("m2")));
        const QList<Json> seen = requests();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0]["method"], Json("POST"));
        QCOMPARE(seen[0]["path"], Json("/api/v1/media/playback-batch"));
        QCOMPARE(seen[0]["body"], Json(R"({"ids":["song-1","zz","m2"]})"));
        QCOMPARE(seen[0]["authorized"], Json(true));
    }

    void reportsSendTheirBodies() {
        Harness h(m_emulator);
        freezeEmulatorAt(h.clock.now());
        const auto cached = launch(h.service.manifest(QStringLiteral("m1")));
        QVERIFY(finish(cached));
        QVERIFY(h.service.isCached(QStringLiteral("m1")));

        const auto progress = launch(h.service.postProgress(QStringLiteral("m1"), Micros(12345600), 100s));
        QVERIFY(!h.service.isCached(QStringLiteral("m1"))); // dropped before the post
        const auto view = launch(h.service.postView(QStringLiteral("m1")));
        QVERIFY(finish(progress) && finish(view));
        QVERIFY(!progress->error && !view->error);

        const QList<Json> posted = requests(QStringLiteral("/progress"));
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0]["body"], Json(R"({"position_ms":12345,"duration_ms":100000})"));
        QCOMPARE(posted[0]["authorized"], Json(true));
        const QList<Json> viewed = requests(QStringLiteral("/view"));
        QCOMPARE(viewed.size(), 1);
        QCOMPARE(viewed[0]["path"], Json("/api/v1/media/m1/view"));
        QCOMPARE(viewed[0]["body"], Json(R"({"watch_time_seconds":0})"));
    }

    void reportFailuresAreSwallowed_data() {
        QTest::addColumn<QString>("id");
        for (const char *id : {"error-500", "missing-1", "limit-1", "adult-1", "malformed-1"}) QTest::newRow(id) << id;
    }
    void reportFailuresAreSwallowed() {
        QFETCH(QString, id);
        Harness h(m_emulator);
        const auto progress = launch(h.service.postProgress(id, 1s, 2s));
        const auto view = launch(h.service.postView(id));
        QVERIFY(finish(progress) && finish(view));
        QVERIFY(!progress->error);
        QVERIFY(!view->error);
        QCOMPARE(h.forbidden, 0);
        QCOMPARE(requests().size(), 2);
    }

    void installerIsIdempotentAndFollowsTheProfile() {
        QVERIFY(!installedPlaybackService());
        initAppPlaybackRepository();
        PlaybackService *installed = installedPlaybackService();
        QVERIFY(installed);
        initAppPlaybackRepository();
        QCOMPARE(installedPlaybackService(), installed);

        auto *remote = dynamic_cast<RemotePlaybackService *>(installed);
        QVERIFY(remote);
        const int generation = remote->generation();
        activeProfileId().setValue(QStringLiteral("p2"));
        QCOMPARE(remote->generation(), generation + 1);
        activeProfileId().setValue(QStringLiteral("p2")); // no change, no invalidation
        QCOMPARE(remote->generation(), generation + 1);
        activeProfileId().setValue(QStringLiteral("p1"));
        QCOMPARE(remote->generation(), generation + 2);
    }
};

VEL_TEST_MAIN_CORE(TestRemotePlaybackService)
#include "tst_remote_playback_service.moc"

/*
 * Checks how rail ids, card impressions, playback phases and download lists turn into analytics
 * events. Each reporter test builds a Backend, feeds the reporter by hand through onCardBuilt,
 * onChanged or onItems, and compares the text lines that reached the recording sink. The reporters
 * remember what they have already seen, so the order of the steps inside a test matters and each
 * step builds on the ones before.
 */
#include "core/analytics/analytics_reporters.h"
#include "core/analytics/analytics_service.h"
#include "recording_sink.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QTest>

using namespace vel;

namespace {

// A supported service whose backend writes down what it received.
struct Backend {
    // The order of these members matters: the scheduler is built on the clock, and the service on
    // the gateway and the scheduler.
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    std::shared_ptr<test::RecordingAnalyticsGateway> gateway = std::make_shared<test::RecordingAnalyticsGateway>();
    std::shared_ptr<AnalyticsService> service = test::supportedAnalytics(true, gateway, scheduler);

    Backend() {
        QTRY_VERIFY(service->holdsSink());
        // Drops the lines written while the service started, so that tests see only what their
        // reporter caused.
        gateway->sink->calls.clear();
    }
    AnalyticsGetter getter() {
        return [s = service] { return s; };
    }
    // Everything the backend got, once the detached calls have run.
    QStringList events() {
        QTest::qWait(0);
        QCoreApplication::processEvents();
        // The list is not cleared, so a second call returns the earlier events too.
        return gateway->sink->calls;
    }
};

DownloadItemPtr download(const QString &id, DownloadItemStatus status, std::optional<QString> error = std::nullopt) {
    auto item = std::make_shared<DownloadItem>();
    item->id = id;
    item->mediaId = id;
    item->kind = MediaKind::Song;
    item->status = status;
    item->error = std::move(error);
    return item;
}

using S = DownloadItemStatus;

} // namespace

class TestAnalyticsReporters : public QObject {
    Q_OBJECT

private slots:
    // An id is judged part by part between colons: a part with a capital or of 33 characters is
    // dropped and the others are joined again, while hyphens and underscores pass. When no part is
    // left the result is "rail".
    void railIdsAreNormalised_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mixed case part dropped") << "home:Trending:picks" << "home:picks";
        QTest::newRow("free text") << "Top 10" << "rail";
        QTest::newRow("too long part") << "home:" + QString(33, QLatin1Char('a')) << "home";
        QTest::newRow("kept") << "explore:new-releases:top_picks" << "explore:new-releases:top_picks";
        QTest::newRow("empty") << "" << "rail";
    }
    void railIdsAreNormalised() {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(normalizeRailId(raw), expected);
    }

    void impressionsAreDrawnOncePerRail() {
        Backend backend;
        // The first card draws 0.05 and is reported. The second is already seen and takes no draw,
        // and the third, on another rail, draws 0.5 and is not reported: two draws, one event.
        QList<double> draws{0.05, 0.5, 0.0};
        int drawn = 0;
        MediaImpressionSampler sampler([&] { return draws.at(drawn++ % draws.size()); }, backend.getter());
        sampler.onCardBuilt("song", "1", 0, "home:Trending:picks");
        sampler.onCardBuilt("song", "1", 0, "home:picks"); // the same rail once normalised
        sampler.onCardBuilt("song", "1", 3, "explore:new");
        QCOMPARE(drawn, 2);
        QCOMPARE(backend.events(), QStringList{"media_impression rail_id=\"home:picks\" position=0 content_type=\"song\""});
        // After the limit the set starts again and the card gets a new draw.
        for (int i = 0; i < MediaImpressionSampler::kSeenLimit; ++i) sampler.onCardBuilt("song", QString::number(i + 100), i, "x");
        // Counted after the filling loop, because those cards take draws as well.
        const int before = drawn;
        sampler.onCardBuilt("song", "1", 0, "home:picks");
        QCOMPARE(drawn, before + 1);
    }

    void playFunnelReportsNewRequestsAndNewFailures() {
        Backend backend;
        const MediaItem song(QStringLiteral("s1"), "t", "", MediaKind::Song, 1);
        PlaybackPhase phase = PlaybackPhase::failed(song, PlaybackErrorCode::network, 4);
        // The reporter reads the phase through this reference, so each step assigns phase and then
        // calls onChanged. Requests 7 and 8 give one view each although the song is the same, and
        // repeating a call adds nothing. Failure 4 was there at attach and failure 5 has no code,
        // so only failure 6 is reported.
        PlayFunnelReporter reporter(nullptr, [&] { return phase; }, backend.getter());
        reporter.attach();
        reporter.onChanged(); // the failure on screen when it attached
        auto request = std::make_shared<PlayRequest>(PlayRequest{7, song});
        phase = PlaybackPhase::requested(request);
        reporter.onChanged();
        reporter.onChanged();
        phase = PlaybackPhase::requested(std::make_shared<PlayRequest>(PlayRequest{8, song}));
        reporter.onChanged();
        phase = PlaybackPhase::failed(song, std::nullopt, 5);
        reporter.onChanged();
        phase = PlaybackPhase::failed(song, PlaybackErrorCode::http5xx, 6);
        reporter.onChanged();
        reporter.onChanged();
        const QString view = "view_item content_type=\"song\" item(s1,song)";
        QCOMPARE(backend.events(),
                 (QStringList{view, view,
                              "playback_failed content_type=\"song\" code=\"" + playbackErrorCodeName(PlaybackErrorCode::http5xx) +
                                  "\" item(s1,song)"}));
    }

    void downloadLifecycleBecomesEvents() {
        Backend backend;
        DownloadAnalyticsReporter reporter({download("restored-done", S::done), download("restored-run", S::downloading)},
                                           nullptr, backend.getter());
        // The restored items are already known in the same state, and an item that is still
        // resolving has not started, so no event is due.
        reporter.onItems({download("restored-done", S::done), download("restored-run", S::downloading),
                          download("new", S::resolving), download("gone-resolving", S::resolving)});
        QCOMPARE(backend.events(), QStringList{});
        // Going from resolving straight to done gives "new" both a start and a complete, while
        // "restored-run" gives only a complete. The two failed items together add one start and
        // one fail, which makes five.
        reporter.onItems({download("restored-done", S::done), download("restored-run", S::done), download("new", S::done),
                          download("nourl", S::failed, QStringLiteral("no download url")),
                          download("other", S::failed, QStringLiteral("disk full"))});
        const QStringList afterSecond = backend.events();
        QCOMPARE(afterSecond.size(), 5);
        QCOMPARE(afterSecond.mid(0, 3), (QStringList{"download_complete content_type=\"song\"",
                                                     "download_start content_type=\"song\"",
                                                     "download_complete content_type=\"song\""}));
        QCOMPARE(afterSecond.at(3), QStringLiteral("download_start content_type=\"song\""));
        QVERIFY(afterSecond.at(4).startsWith(QStringLiteral("download_fail content_type=\"song\" code=\"")));
        // "gone-resolving" left while resolving: nothing; finished ones: delete.
        reporter.onItems({download("restored-run", S::done)});
        // Skips the five events checked above. The four items that left are "restored-done",
        // "new", "nourl" and "other", so a failed download that disappears counts as a delete just
        // like a done one.
        QCOMPARE(backend.events().mid(5), (QStringList(4, QStringLiteral("download_delete content_type=\"song\""))));
    }
};

VEL_TEST_MAIN_CORE(TestAnalyticsReporters)
#include "tst_analytics_reporters.moc"

// The auto-queue rule and the related top-up of songs.
#include "core/playback/coordinators/related_queue.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {

// The id doubles as the title. The subtitle is what the picks are ranked by, so the cases vary it
// on purpose.
MediaItem item(const char *id, MediaKind kind, const char *subtitle) {
    return MediaItem(QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(subtitle), kind, 1);
}

QStringList ids(const QList<MediaItem> &items) {
    QStringList out;
    for (const auto &i : items) out.append(i.id());
    return out;
}

} // namespace

class TstRelatedQueue : public QObject {
    Q_OBJECT

private slots:
    void picks_data() {
        QTest::addColumn<QList<MediaItem>>("candidates");
        QTest::addColumn<QList<MediaItem>>("excluded");
        QTest::addColumn<QStringList>("expected");
        const auto s1 = item("s1", MediaKind::Song, "K");
        const auto s2 = item("s2", MediaKind::Song, "other");
        const auto s3 = item("s3", MediaKind::Song, "K");
        const auto pod = item("p", MediaKind::Podcast, "other");
        // The current item has subtitle K, so s1 and s3 move ahead of s2 and keep their own order.
        // The podcast is dropped because its kind differs from the current song.
        QTest::newRow("subtitle first, other kinds dropped")
            << QList<MediaItem>{s1, s2, s3, pod} << QList<MediaItem>{} << QStringList{"s1", "s3", "s2"};
        QList<MediaItem> eight;
        // The temporary byte array lives until the end of the whole expression, so the pointer
        // stays valid while item copies the text.
        for (int i = 0; i < 8; ++i) eight.append(item(QByteArray("k").append(char('0' + i)).constData(), MediaKind::Song, "K"));
        QTest::newRow("at most five") << eight << QList<MediaItem>{} << QStringList{"k0", "k1", "k2", "k3", "k4"};
        // Each dropped candidate fails for a different reason: cur is the current item, s1 is on
        // the excluded list and blocked is refused by the predicate. Only s3 is left.
        QTest::newRow("excluded, current and blocked skipped")
            << QList<MediaItem>{item("cur", MediaKind::Song, "K"), s1, item("blocked", MediaKind::Song, "K"), s3}
            << QList<MediaItem>{s1} << QStringList{"s3"};
    }
    void picks() {
        QFETCH(QList<MediaItem>, candidates);
        QFETCH(QList<MediaItem>, excluded);
        QFETCH(QStringList, expected);
        const auto blocked = [](const MediaItem &m) { return m.id() == u"blocked"; };
        QCOMPARE(ids(autoQueuePicks(candidates, item("cur", MediaKind::Song, "K"), excluded, blocked)), expected);
    }

    void catalogTopUp() {
        // Only f1 shares the film's subtitle, so it must come before f2, which still fills up the
        // list.
        const QList<MediaItem> catalog{item("f1", MediaKind::Movie, "D"), item("f2", MediaKind::Movie, "x")};
        const auto film = item("f0", MediaKind::Movie, "D");
        QCOMPARE(ids(catalogTopUpPicks(true, film, {}, {}, catalog, {})), (QStringList{"f1", "f2"}));
        // Switching the first argument off gives no picks, even though the catalog has matches.
        QVERIFY(catalogTopUpPicks(false, film, {}, {}, catalog, {}).isEmpty());
        // A current song takes nothing from this catalog of films, even with a matching subtitle.
        QVERIFY(catalogTopUpPicks(true, item("s", MediaKind::Song, "D"), {}, {}, catalog, {}).isEmpty());
        // None of these ids is in the catalog, so it is their number, not an overlap, that stops
        // the top-up.
        const QList<MediaItem> three{item("a", MediaKind::Movie, ""), item("b", MediaKind::Movie, ""),
                                     item("c", MediaKind::Movie, "")};
        QVERIFY(catalogTopUpPicks(true, film, three, {}, catalog, {}).isEmpty());
    }

    void relatedTopUp() {
        // The hooks below capture these locals by reference. Changing the queue between listener
        // calls is therefore seen by the coordinator, and the locals are declared first so that
        // they outlive it.
        MediaItem current = item("seed", MediaKind::Song, "K");
        QList<MediaItem> upcoming{item("u1", MediaKind::Song, "K"), item("u2", MediaKind::Song, "K"),
                                  item("u3", MediaKind::Song, "K")};
        QStringList requests;
        int registered = 0;
        int afterAppend = 0;
        std::function<void()> listener;
        RelatedQueueCoordinator coordinator(
            {.autoQueueEnabled = [] { return true; },
             .currentItem = [&] { return std::optional<MediaItem>(current); },
             .upcoming = [&] { return upcoming; },
             .recentHistory = [] { return QList<MediaItem>{item("h1", MediaKind::Song, "K")}; },
             .relatedSource = [&](QString id, int limit, QString strategy) -> QCoro::Task<QList<MediaItem>> {
                 // Id, limit and strategy are joined into one string, so a single comparison
                 // checks the whole request.
                 requests.append(id + QStringLiteral("/%1/").arg(limit) + strategy);
                 // u2 is already queued and h1 is in the recent history, so only r1 and r2 may be
                 // appended. The answer comes without suspending, which is why the checks can
                 // follow the listener call directly.
                 QList<MediaItem> answer{item("u2", MediaKind::Song, "K"), item("h1", MediaKind::Song, "K"),
                                         item("r1", MediaKind::Song, "K"), item("r2", MediaKind::Song, "x")};
                 co_return answer;
             },
             .registerItems = [&](const QList<MediaItem> &items) { registered += int(items.size()); },
             .blocked = {},
             .append = [&](const MediaItem &m) { upcoming.append(m); },
             .afterAppend = [&] { ++afterAppend; },
             .addListener = [&](std::function<void()> l) { listener = std::move(l); }});
        coordinator.attach();
        coordinator.attach();
        QVERIFY(listener);
        listener();
        QVERIFY(requests.isEmpty()); // three upcoming
        // Goes from three upcoming items to two, which is few enough for a request to be sent.
        upcoming.removeFirst();
        listener();
        QCOMPARE(requests, QStringList{QStringLiteral("seed/12/related")});
        // The whole answer is registered, including the two items that are not appended.
        QCOMPARE(registered, 4);
        QCOMPARE(ids(upcoming), (QStringList{"u2", "u3", "r1", "r2"}));
        // Runs once for each appended item, here r1 and r2, not once for the batch.
        QCOMPARE(afterAppend, 2);
        // An empty queue would call for a top-up, so only the remembered seed can hold the second
        // request back.
        upcoming = {};
        listener(); // the same seed never asks twice
        QCOMPARE(requests.size(), 1);
        QVERIFY(!coordinator.isInFlight());
    }
};

VEL_TEST_MAIN_CORE(TstRelatedQueue)
#include "tst_related_queue.moc"

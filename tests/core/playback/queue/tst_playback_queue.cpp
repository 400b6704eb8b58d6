/*
 * Checks PlaybackQueue through its public calls, looking at four things: the current item, the
 * history behind it, the upcoming list ahead of it and the original order that comes back when
 * shuffle is turned off. Cases build a queue from one-letter items, drive it, and compare the
 * lists as comma-joined ids. A slot ending in _data fills the table for the slot of the same name,
 * which then runs once per row. Cases where chance plays a part loop over seeds, so that a result
 * does not hang on one lucky ordering.
 */
#include "core/playback/queue/playback_queue.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <stdexcept>

using namespace vel;

namespace {

MediaItem item(const char *id) {
    return MediaItem(QString::fromLatin1(id), QStringLiteral("Title %1").arg(QString::fromLatin1(id)), QString(),
                     MediaKind::Song, 1);
}

const MediaItem K = item("K"), L = item("L"), M = item("M"), N = item("N");

// Order and duplicates both show in the text: [L, M] gives "L,M", and an empty list gives an empty
// string.
QString ids(const QList<MediaItem> &items) {
    QStringList out;
    for (const auto &i : items) out << i.id();
    return out.join(QLatin1Char(','));
}

// The dash cannot be mistaken for one of the one-letter ids, so a table row can expect "no item".
QString idOf(const std::optional<MediaItem> &i) { return i ? i->id() : QStringLiteral("-"); }

// The queue [K, L, M] moved on to M: history [K, L], nothing upcoming.
PlaybackQueue atLast(RepeatMode mode, quint32 seed = 1) {
    // Passing false makes both steps the user's, so the queue moves on even under RepeatMode::one,
    // where an autoplay step would stay on K.
    PlaybackQueue q({K, L, M}, seed);
    q.setRepeatMode(mode);
    q.advance(false);
    q.advance(false);
    return q;
}

} // namespace

class TestPlaybackQueue : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void advance_data();
    void advance();
    void repeatAllShuffledRefillMayRepeatTheLast();
    void back();
    void jumpTo();
    void resetToKeepsSettings();
    void shuffleOffRestoresOriginalOrder_data();
    void shuffleOffRestoresOriginalOrder();
    void removeAt_data();
    void removeAt();
    void listEdits();
    void restoreFromKeepsGivenOrder();
};

// The first element becomes current and is left out of upcoming, while the original order keeps
// all three. An empty list has nothing to make current, so the constructor has to throw.
void TestPlaybackQueue::construction() {
    PlaybackQueue q({K, L, M});
    QCOMPARE(q.currentItem(), K);
    QCOMPARE(ids(q.upcoming()), QStringLiteral("L,M"));
    QCOMPARE(ids(q.originalOrder()), QStringLiteral("K,L,M"));
    QVERIFY(q.history().isEmpty());
    QCOMPARE(q.repeatMode(), RepeatMode::off);
    QVERIFY(q.autoQueueEnabled());
    QVERIFY(!q.shuffleEnabled());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PlaybackQueue(QList<MediaItem>{}));
}

void TestPlaybackQueue::advance_data() {
    QTest::addColumn<RepeatMode>("mode");
    QTest::addColumn<bool>("autoplay");
    QTest::addColumn<int>("steps"); // from K in [K, L, M]
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("upcoming");

    QTest::newRow("off, first step") << RepeatMode::off << false << 1 << "L" << "L" << "K" << "M";
    QTest::newRow("off, second step") << RepeatMode::off << false << 2 << "M" << "M" << "K,L" << "";
    // Two steps reach M. The third finds nothing upcoming, returns no item and leaves both the
    // current item and the history as they were.
    QTest::newRow("off, past the end") << RepeatMode::off << false << 3 << "-" << "M" << "K,L" << "";
    QTest::newRow("one, autoplay stays") << RepeatMode::one << true << 1 << "K" << "K" << "" << "L,M";
    QTest::newRow("one, user moves on") << RepeatMode::one << false << 1 << "L" << "L" << "K" << "M";
    // After two steps the queue is on M with history [K, L]. The third puts M into the history,
    // makes K current and fills upcoming with L and M again.
    QTest::newRow("all, wraps to the start") << RepeatMode::all << false << 3 << "K" << "K" << "K,L,M" << "L,M";
    QTest::newRow("all, autoplay wraps too") << RepeatMode::all << true << 3 << "K" << "K" << "K,L,M" << "L,M";
}

void TestPlaybackQueue::advance() {
    QFETCH(RepeatMode, mode);
    QFETCH(bool, autoplay);
    QFETCH(int, steps);
    PlaybackQueue q({K, L, M});
    q.setRepeatMode(mode);
    std::optional<MediaItem> last;
    // Only the last step's return value is kept; the earlier steps show in the history.
    for (int i = 0; i < steps; ++i) last = q.advance(autoplay);
    QTEST(idOf(last), "returned");
    QTEST(q.currentItem().id(), "current");
    QTEST(ids(q.history()), "history");
    QTEST(ids(q.upcoming()), "upcoming");
}

// The shuffled refill draws from all three items, so M may follow itself. Each seed gives one
// draw, and the loop stops once K, L and M have each come up; if 199 seeds are not enough, the
// final comparison fails.
void TestPlaybackQueue::repeatAllShuffledRefillMayRepeatTheLast() {
    QSet<QString> seen;
    for (quint32 seed = 1; seed < 200 && seen.size() < 3; ++seed) {
        auto q = atLast(RepeatMode::all, seed);
        // Upcoming is empty at this point, so the shuffle that matters happens in the refill
        // inside advance().
        q.setShuffle(true);
        const auto next = q.advance(false);
        QVERIFY(next);
        seen.insert(next->id());
        // Three items refilled less the one taken as current leaves two. M is in the history even
        // when it was drawn again.
        QCOMPARE(q.upcoming().size(), 2);
        QCOMPARE(q.history().last(), M);
    }
    QCOMPARE(seen, (QSet<QString>{QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("M")}));
}

void TestPlaybackQueue::back() {
    PlaybackQueue fresh({K, L, M});
    QVERIFY(!fresh.back());
    QCOMPARE(fresh.currentItem(), K);

    auto q = atLast(RepeatMode::off);
    // L becomes current, K stays behind it, and M goes back into upcoming so that it can be
    // reached again.
    QCOMPARE(idOf(q.back()), QStringLiteral("L"));
    QCOMPARE(ids(q.history()), QStringLiteral("K"));
    QCOMPARE(ids(q.upcoming()), QStringLiteral("M"));
}

void TestPlaybackQueue::jumpTo() {
    PlaybackQueue q({K, L, M});
    // Jumping to the item that is already current adds no history and leaves upcoming alone.
    q.jumpTo(K);
    QVERIFY(q.history().isEmpty());
    QCOMPARE(ids(q.upcoming()), QStringLiteral("L,M"));

    q.append({L, N});
    // Same id, other fields: identity is the id.
    const MediaItem otherL(QStringLiteral("L"), QStringLiteral("Renamed"), QString(), MediaKind::Song, 9);
    // Upcoming is [L, M, L, N] before the jump. Both L entries go, not just the first, leaving
    // M,N, while the original order still holds L twice.
    q.jumpTo(otherL);
    QCOMPARE(q.currentItem(), otherL);
    QCOMPARE(ids(q.history()), QStringLiteral("K"));
    QCOMPARE(ids(q.upcoming()), QStringLiteral("M,N"));
    QCOMPARE(ids(q.originalOrder()), QStringLiteral("K,L,M,L,N"));
}

void TestPlaybackQueue::resetToKeepsSettings() {
    // Starting with history [K, L] makes it visible that resetTo() empties the lists but leaves
    // the repeat mode and both flags alone.
    auto q = atLast(RepeatMode::all);
    q.setShuffle(true);
    q.setAutoQueueEnabled(false);
    q.resetTo(N);
    QCOMPARE(q.currentItem(), N);
    QVERIFY(q.history().isEmpty());
    QVERIFY(q.upcoming().isEmpty());
    QCOMPARE(ids(q.originalOrder()), QStringLiteral("N"));
    QCOMPARE(q.repeatMode(), RepeatMode::all);
    QVERIFY(q.shuffleEnabled());
    QVERIFY(!q.autoQueueEnabled());
    QVERIFY(!q.back());
}

void TestPlaybackQueue::shuffleOffRestoresOriginalOrder_data() {
    QTest::addColumn<QList<MediaItem>>("list");
    QTest::addColumn<QList<MediaItem>>("appended");
    QTest::addColumn<QList<MediaItem>>("seeded"); // empty: keep
    QTest::addColumn<QString>("restored");

    QTest::newRow("plain") << QList<MediaItem>{K, L, M, N} << QList<MediaItem>{} << QList<MediaItem>{} << "L,M,N";
    // Only one L is upcoming, but the seeded order has two after K, so both come back: the
    // restored list is read from the original order.
    QTest::newRow("twice in the original order comes back twice")
        << QList<MediaItem>{K, L} << QList<MediaItem>{} << QList<MediaItem>{K, L, L} << "L,L";
    QTest::newRow("not in the original order is dropped")
        << QList<MediaItem>{K, L, M} << QList<MediaItem>{} << QList<MediaItem>{K, M} << "M";
    QTest::newRow("appended items keep their place")
        << QList<MediaItem>{K, L} << QList<MediaItem>{M, N} << QList<MediaItem>{} << "L,M,N";
}

void TestPlaybackQueue::shuffleOffRestoresOriginalOrder() {
    QFETCH(QList<MediaItem>, list);
    QFETCH(QList<MediaItem>, appended);
    QFETCH(QList<MediaItem>, seeded);
    // One shuffle may happen to leave the order as it was and so hide a missing restore; five
    // seeds make that less likely.
    for (quint32 seed = 1; seed <= 5; ++seed) {
        PlaybackQueue q(list, seed);
        q.append(appended);
        if (!seeded.isEmpty()) q.seedOriginalOrder(seeded);
        const auto before = q.upcoming();
        q.setShuffle(true);
        QVERIFY(q.shuffleEnabled());
        // Shuffling may reorder upcoming, but must neither change its length nor touch the current
        // item.
        QCOMPARE(q.upcoming().size(), before.size());
        QCOMPARE(q.currentItem(), list.first());
        q.setShuffle(false);
        QVERIFY(!q.shuffleEnabled());
        QTEST(ids(q.upcoming()), "restored");
    }
}

// The index counts from the first upcoming item, so in [K, L, M] 0 is L and 1 is M. A removal also
// takes the item out of the original order; an index out of range returns false and changes
// neither list.
void TestPlaybackQueue::removeAt_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("upcoming");
    QTest::addColumn<QString>("original");
    QTest::newRow("first") << 0 << true << "M" << "K,M";
    QTest::newRow("last") << 1 << true << "L" << "K,L";
    QTest::newRow("past the end") << 2 << false << "L,M" << "K,L,M";
    QTest::newRow("negative") << -1 << false << "L,M" << "K,L,M";
}

void TestPlaybackQueue::removeAt() {
    QFETCH(int, index);
    PlaybackQueue q({K, L, M});
    QTEST(q.removeAt(index), "removed");
    QTEST(ids(q.upcoming()), "upcoming");
    QTEST(ids(q.originalOrder()), "original");
}

void TestPlaybackQueue::listEdits() {
    PlaybackQueue q({K, L, M});
    q.advance(false);
    q.clearUpcoming();
    QVERIFY(q.upcoming().isEmpty());
    // Clearing also cuts the original order down to the current item: K is gone from it, though it
    // stays in the history.
    QCOMPARE(ids(q.originalOrder()), QStringLiteral("L"));
    QCOMPARE(ids(q.history()), QStringLiteral("K"));

    // A list play: the rest appended to both, then the order seeded.
    q.append({M, N});
    q.seedOriginalOrder({L, M, N});
    QCOMPARE(ids(q.upcoming()), QStringLiteral("M,N"));
    QCOMPARE(ids(q.originalOrder()), QStringLiteral("L,M,N"));

    // The upcoming copy cannot change the queue.
    auto copy = q.upcoming();
    copy.clear();
    QCOMPARE(q.upcoming().size(), 2);

    const MediaItem withSource = L.copyWith({.source = MediaSource(QUrl(QStringLiteral("https://cdn.example/l.mp3")),
                                                                   std::nullopt, std::chrono::seconds(3))});
    // Swapping the current item for a copy with a source is not a move, so the history does not
    // grow.
    q.setCurrentItem(withSource);
    QCOMPARE(q.currentItem(), withSource);
    QCOMPARE(ids(q.history()), QStringLiteral("K"));
}

void TestPlaybackQueue::restoreFromKeepsGivenOrder() {
    PlaybackQueue q({K});
    // The first flag is auto-queue and the later one is shuffle. Although shuffle is on, N,L stays
    // in the order given. The original order is rebuilt as the current item followed by upcoming,
    // without the history.
    q.restoreFrom(false, M, {K, L}, RepeatMode::one, true, {N, L});
    QCOMPARE(q.currentItem(), M);
    QCOMPARE(ids(q.history()), QStringLiteral("K,L"));
    QCOMPARE(ids(q.upcoming()), QStringLiteral("N,L"));
    QCOMPARE(ids(q.originalOrder()), QStringLiteral("M,N,L"));
    QCOMPARE(q.repeatMode(), RepeatMode::one);
    QVERIFY(q.shuffleEnabled());
    QVERIFY(!q.autoQueueEnabled());
}

VEL_TEST_MAIN_CORE(TestPlaybackQueue)
#include "tst_playback_queue.moc"

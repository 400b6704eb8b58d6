// The rule that picks the episodes to download ahead.
#include "core/downloads/prefetch_policy.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

// Checks the policy as a table: Qt Test runs pick once for each row of pick_data, and the returned
// ids must match in order too. The rows share five episodes, with e3 and the current one already
// among the downloads.
class TstPrefetchPolicy : public QObject {
    Q_OBJECT

private slots:
    void pick_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<QStringList>("expected");
        // The count covers episodes still to fetch: after e2, e3 is passed over and two more
        // follow, e4 and e5. A free value of 1 doesn't limit the result to one episode.
        QTest::newRow("skips what is present") << "e2" << true << 2 << qint64(1) << QStringList{"e4", "e5"};
        QTest::newRow("last episode") << "e5" << true << 2 << qint64(1) << QStringList{};
        QTest::newRow("not on Wi-Fi") << "e1" << false << 3 << qint64(1) << QStringList{};
        QTest::newRow("cap reached") << "e1" << true << 3 << qint64(0) << QStringList{};
        // "x" is in the downloads but not in the episode list, so nothing can follow it.
        QTest::newRow("unknown episode") << "x" << true << 3 << qint64(1) << QStringList{};
        QTest::newRow("count zero") << "e1" << true << 0 << qint64(1) << QStringList{};
    }
    void pick() {
        QFETCH(QString, current);
        QFETCH(bool, wifi);
        QFETCH(int, count);
        QFETCH(qint64, free);
        QFETCH(QStringList, expected);
        DownloadItem now;
        now.id = current;
        DownloadItem present;
        present.id = QStringLiteral("e3");
        const PrefetchContext context{now, {now, present}, {"e1", "e2", "e3", "e4", "e5"}, wifi, count, free};
        QCOMPARE(LocalHeuristicPolicy::pick(context), expected);
    }
};

VEL_TEST_MAIN_CORE(TstPrefetchPolicy)
#include "tst_prefetch_policy.moc"

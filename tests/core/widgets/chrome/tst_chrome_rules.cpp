/*
 * Checks the pure rules behind the app's frame: which sidebar entry a location lights, where
 * choosing one leads, how wide the sidebar is, when a swipe takes effect, which downloads count as
 * active and how one location is packed into another's query. QtTest feeds the rows of a _data
 * slot one by one to the slot of the same name, which fetches them by column name and type, so the
 * two must be edited together. No state passes between tests.
 */
#include "core/widgets/chrome/chrome_rules.h"
#include "support/test_env.h"

#include <QUrlQuery>

using namespace vel;
using namespace vel::chrome;

class TestChromeRules : public QObject {
    Q_OBJECT

private slots:
    // The result is 0, 1 or 2 for the three sections and -1 when the location belongs to none of
    // them.
    void sidebarIndexFollowsTheSection_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("index");
        QTest::newRow("root") << "/" << 0;
        QTest::newRow("root with query") << "/?tab=x" << 0;
        QTest::newRow("explore") << "/explore" << 1;
        QTest::newRow("explore deeper") << "/explore/genre/rock?page=2" << 1;
        QTest::newRow("explore query") << "/explore?tab=tracks" << 1;
        QTest::newRow("library") << "/library" << 2;
        QTest::newRow("library deeper") << "/library/playlist/pl1" << 2;
        // A bare prefix test would take "/explorer" for "/explore"; the match has to end at a
        // slash, a query or the end of the path.
        QTest::newRow("look-alike") << "/explorer" << -1;
        QTest::newRow("library look-alike") << "/libraryx/a" << -1;
        QTest::newRow("album") << "/album/a1" << -1;
        QTest::newRow("settings") << "/settings" << -1;
    }
    void sidebarIndexFollowsTheSection() {
        QFETCH(QString, location);
        QFETCH(int, index);
        QCOMPARE(sidebarIndexForLocation(location), index);
    }

    void selectingGoesUnlessAlreadyThere_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("target"); // "" for no navigation
        QTest::newRow("home from album") << 0 << "/album/a" << "/";
        QTest::newRow("home at home") << 0 << "/" << "";
        QTest::newRow("explore from home") << 1 << "/" << "/explore";
        QTest::newRow("explore at explore") << 1 << "/explore?tab=you" << "";
        // The sidebar index is already 1 here, yet choosing the entry still leads up to the
        // section's root. Being there is judged by the path without its query, so
        // "/explore?tab=you" counts as there and this does not.
        QTest::newRow("explore from deeper explore") << 1 << "/explore/genre/x" << "/explore";
        QTest::newRow("library from explore") << 2 << "/explore" << "/library";
        QTest::newRow("library at library") << 2 << "/library" << "";
        QTest::newRow("index outside") << 3 << "/" << "";
        QTest::newRow("negative index") << -1 << "/album/a" << "";
    }
    void selectingGoesUnlessAlreadyThere() {
        QFETCH(int, index);
        QFETCH(QString, location);
        QFETCH(QString, target);
        QCOMPARE(sidebarNavigationTarget(index, location).value_or(QString()), target);
    }

    void sidebarWidthRules_data() {
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("canToggle");
        QTest::newRow("phone") << 599.0 << false << false << false << false;
        // Both limits belong to the wider side: 600 already shows the sidebar and 1024 already
        // lets it expand and toggle, while 599 and 1023 do not.
        QTest::newRow("tablet edge") << 600.0 << false << true << false << false;
        QTest::newRow("just below desktop") << 1023.0 << false << true << false << false;
        QTest::newRow("desktop") << 1024.0 << false << true << true << true;
        QTest::newRow("desktop collapsed") << 1440.0 << true << true << false << true;
        QTest::newRow("collapsed flag below desktop") << 800.0 << true << true << false << false;
    }
    void sidebarWidthRules() {
        QFETCH(qreal, windowWidth);
        QFETCH(bool, collapsed);
        QFETCH(bool, shown);
        QFETCH(bool, expanded);
        QFETCH(bool, canToggle);
        QCOMPARE(sidebarShown(windowWidth), shown);
        QCOMPARE(sidebarExpanded(windowWidth, collapsed), expanded);
        QCOMPARE(sidebarCanToggle(windowWidth), canToggle);
    }

    // Outer and panel width differ by 24 plus the second argument, so the two functions must
    // change together: 220 + 24 + 10 = 254 one way, 254 - 24 - 10 = 220 back.
    void sidebarGeometry() {
        QCOMPARE(sidebarOuterWidth(true, 0), 244.0);
        QCOMPARE(sidebarOuterWidth(false, 0), 96.0);
        QCOMPARE(sidebarOuterWidth(true, 10), 254.0);
        QCOMPARE(sidebarPanelWidth(244, 0), 220.0);
        QCOMPARE(sidebarPanelWidth(254, 10), 220.0);
        // Labels appear at 150 of panel width, during either animation.
        QVERIFY(!sidebarShowsLabels(true, 149.9));
        QVERIFY(sidebarShowsLabels(true, 150));
        // Width is not enough: with the flag false, a panel still at its full 220 shows no labels.
        QVERIFY(!sidebarShowsLabels(false, 220));
    }

    void pageChrome() {
        QCOMPARE(brandedTitle(QStringLiteral("Library")), QStringLiteral("Library \u2014 VELNORIA"));
        QCOMPARE(brandedTitle(QStringLiteral("کتابخانه")), QStringLiteral("کتابخانه \u2014 VELNORIA"));
        QCOMPARE(cappedColumnWidth(1920), 640.0);
        QCOMPARE(cappedColumnWidth(400), 400.0);
        QCOMPARE(cappedColumnWidth(-5), 0.0);
    }

    // A swipe commits when its forward speed is over 700 or its progress over 0.35; both limits
    // are strict, so exactly 700 or 0.35 does not commit. Right-to-left turns the velocity's sign
    // round: -800 counts as 800 forward.
    void edgeSwipe_data() {
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("commits");
        QTest::newRow("slow short") << 0.30 << 100.0 << false << false;
        QTest::newRow("short but fast") << 0.30 << 800.0 << false << true;
        QTest::newRow("at the velocity edge") << 0.30 << 700.0 << false << false;
        QTest::newRow("at the distance edge") << 0.35 << 0.0 << false << false;
        QTest::newRow("slow past 35%") << 0.36 << 0.0 << false << true;
        QTest::newRow("rtl fast towards the left") << 0.1 << -800.0 << true << true;
        QTest::newRow("rtl fast towards the right") << 0.1 << 800.0 << true << false;
    }
    void edgeSwipe() {
        QFETCH(qreal, progress);
        QFETCH(qreal, velocity);
        QFETCH(bool, rtl);
        QFETCH(bool, commits);
        QCOMPARE(edgeSwipeCommits(progress, velocity, rtl), commits);
    }

    void edgeSwipeProgressAndOffset() {
        // Progress grows by the movement divided by the width, 0 + 100/1000 = 0.1, with the
        // movement's sign flipped for right-to-left. The sum is held between 0 and 1: 0.1 - 0.3
        // ends at 0, 0.9 + 0.3 at 1.
        QCOMPARE(edgeSwipeProgress(0, 100, 1000, false), 0.1);
        QCOMPARE(edgeSwipeProgress(0, -100, 1000, true), 0.1);
        QCOMPARE(edgeSwipeProgress(0.1, -300, 1000, false), 0.0);
        QCOMPARE(edgeSwipeProgress(0.9, 300, 1000, false), 1.0);
        // A width of zero cannot be divided by, so the progress comes back unchanged.
        QCOMPARE(edgeSwipeProgress(0.2, 50, 0, false), 0.2);
        QCOMPARE(edgeSwipeOffset(0.5, 800, false, false), 400.0);
        QCOMPARE(edgeSwipeOffset(0.5, 800, true, false), -400.0);
        QCOMPARE(edgeSwipeOffset(0.5, 800, false, true), 0.0);
        QVERIFY(!edgeStripShown(0, false));
        QVERIFY(edgeStripShown(1, false));
        QVERIFY(!edgeStripShown(2, true));
    }

    // The distance limit is 0.25 here and there is no direction flag; both limits are again
    // strict.
    void dismiss_data() {
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<bool>("commits");
        QTest::newRow("20% slow") << 0.20 << 100.0 << false;
        QTest::newRow("flick at 701") << 0.05 << 701.0 << true;
        QTest::newRow("flick at 700") << 0.05 << 700.0 << false;
        QTest::newRow("past a quarter") << 0.26 << 0.0 << true;
        QTest::newRow("at a quarter") << 0.25 << 0.0 << false;
    }
    void dismiss() {
        QFETCH(qreal, progress);
        QFETCH(qreal, velocity);
        QFETCH(bool, commits);
        QCOMPARE(dismissCommits(progress, velocity), commits);
    }

    void dismissProgress() {
        // The namespace is spelled out because this slot has the same name: an unqualified call
        // would find the member first and not compile.
        QCOMPARE(chrome::dismissProgress(0, 100, 500), 0.2);
        QCOMPARE(chrome::dismissProgress(0.2, -200, 500), 0.0);
        QCOMPARE(chrome::dismissProgress(0.2, 50, 0), 0.2);
    }

    void activeDownloads() {
        auto item = [](DownloadItemStatus status) {
            DownloadItem d;
            d.status = status;
            return std::make_shared<const DownloadItem>(d);
        };
        QCOMPARE(activeDownloadCount({}), 0);
        QCOMPARE(activeDownloadCount({item(DownloadItemStatus::done), item(DownloadItemStatus::failed)}), 0);
        // Queued and resolving items count as well as downloading ones, so these four give 3.
        QCOMPARE(activeDownloadCount({item(DownloadItemStatus::resolving), item(DownloadItemStatus::queued),
                                      item(DownloadItemStatus::downloading), item(DownloadItemStatus::done)}),
                 3);
    }

    void fromIsOneEncodedQueryComponent() {
        // The value holds characters that would split or end the outer query if left as they are,
        // and an escape of its own.
        const QString from = QStringLiteral("/album/a%2Fb?tab=x&y=1#frag");
        const QString location = locationWithFrom(QStringLiteral("/downloads"), from);
        QVERIFY(location.startsWith(QStringLiteral("/downloads?from=")));
        const QUrlQuery query(location.mid(location.indexOf(QLatin1Char('?')) + 1));
        QCOMPARE(query.queryItems().size(), 1);
        // Decoding takes off one layer of escapes, so %2F comes back intact only if its percent
        // sign was itself encoded, as %252F.
        QCOMPARE(query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), from);
    }
};

VEL_TEST_MAIN_CORE(TestChromeRules)
#include "tst_chrome_rules.moc"

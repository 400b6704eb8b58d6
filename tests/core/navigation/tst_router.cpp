#include "core/navigation/router.h"
#include "support/test_env.h"

#include <QSignalSpy>

using namespace vel;

class TestRouter : public QObject {
    Q_OBJECT

private slots:
    void matchesPatternsWithParamsAndQuery() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        QCOMPARE(router.routeName(), QStringLiteral("home"));
        router.go(QStringLiteral("/album/a%2Fb?from=%2Fexplore&x=1"));
        QCOMPARE(router.routeName(), QStringLiteral("album"));
        QCOMPARE(router.path(), QStringLiteral("/album/a%2Fb"));
        QCOMPARE(router.currentMatch()->params.value(QStringLiteral("id")), QStringLiteral("a/b"));
        QCOMPARE(router.queryValue(QStringLiteral("from")), QStringLiteral("/explore"));
        QCOMPARE(router.property("params").toMap().value(QStringLiteral("id")).toString(), QStringLiteral("a/b"));
        QCOMPARE(router.property("query").toMap().value(QStringLiteral("x")).toString(), QStringLiteral("1"));
        router.go(QStringLiteral("/nowhere/at/all"));
        QCOMPARE(router.routeName(), QString());
        QCOMPARE(router.location(), QStringLiteral("/nowhere/at/all"));
    }

    void notifiesOnlyOnChange() {
        Router router(QStringLiteral("/"));
        QSignalSpy changed(&router, &Router::locationChanged);
        router.go(QStringLiteral("/"));
        router.go(QString());
        QCOMPARE(changed.count(), 0);
        router.go(QStringLiteral("/explore"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!router.lastChangeWasReplace());
        router.replace(QStringLiteral("/library"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(router.lastChangeWasReplace());
    }

    void encodesIdsAsOneSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::newRow("plain") << "42" << "42";
        QTest::newRow("slash") << "a/b" << "a%2Fb";
        QTest::newRow("query and fragment") << "x?y#z" << "x%3Fy%23z";
        QTest::newRow("space and percent") << "a b%" << "a%20b%25";
        QTest::newRow("dot") << "." << "%2E";
        QTest::newRow("dots") << ".." << "%2E%2E";
        QTest::newRow("dots inside") << "a..b" << "a..b";
        QTest::newRow("persian") << "آ" << "%D8%A2";
    }
    void encodesIdsAsOneSegment() {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        QCOMPARE(Router::encodeSegment(id), segment);
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        const QString location = Router::fill(QStringLiteral("/artist/:id"), {{QStringLiteral("id"), id}});
        QCOMPARE(location, QStringLiteral("/artist/") + segment);
        router.go(location);
        QCOMPARE(router.routeName(), QStringLiteral("artist"));
        QCOMPARE(router.currentMatch()->params.value(QStringLiteral("id")), id);
    }

    void redirectsRunBeforeTheLocationIsTaken() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        router.addRedirect([](const QString &location, const std::optional<RouteMatch> &match) -> std::optional<QString> {
            if (location == QLatin1String("/old")) return QStringLiteral("/explore");
            if (match && match->name == QLatin1String("movie")) return QStringLiteral("/series/") + match->params.value(QStringLiteral("id"));
            return std::nullopt;
        });
        QSignalSpy changed(&router, &Router::locationChanged);
        router.go(QStringLiteral("/old"));
        QCOMPARE(router.location(), QStringLiteral("/explore"));
        router.go(QStringLiteral("/movie/7"));
        QCOMPARE(router.location(), QStringLiteral("/series/7"));
        QCOMPARE(changed.count(), 2);
    }

    void redirectLoopStops() {
        Router router(QStringLiteral("/"));
        router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) -> std::optional<QString> {
            return location == QLatin1String("/a") ? QStringLiteral("/b") : QStringLiteral("/a");
        });
        router.go(QStringLiteral("/a"));
        QVERIFY(router.location() == QLatin1String("/a") || router.location() == QLatin1String("/b"));
    }

    void throwingRedirectIsSkipped() {
        Router router(QStringLiteral("/"));
        router.addRedirect([](const QString &, const std::optional<RouteMatch> &) -> std::optional<QString> {
            throw std::runtime_error("boom");
        });
        router.go(QStringLiteral("/explore"));
        QCOMPARE(router.location(), QStringLiteral("/explore"));
    }
};

VEL_TEST_MAIN_CORE(TestRouter)
#include "tst_router.moc"

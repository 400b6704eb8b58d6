/*
 * Follows a router through a series of addresses and checks which screen views and errors the
 * tracker reports. Attaching reports the current screen, later path changes report their route
 * template, and detaching ends the reports. The current template is also written to a shared
 * holder.
 */
#include "app/shell/app_routes.h"
#include "core/analytics/screen_tracker.h"
#include "core/navigation/router.h"
#include "support/test_env.h"

#include <QTest>

using namespace vel;

class TestScreenTracker : public QObject {
    Q_OBJECT

private slots:
    void oneScreenViewPerPath() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        CurrentRouteTemplate current;
        QStringList views, errors;
        AnalyticsScreenTracker tracker({[&](const QString &t) { views << t; }, [&](const QString &t) { errors << t; }},
                                       &current);
        router.go(QStringLiteral("/track/5"));
        tracker.attach(&router);
        router.go(QStringLiteral("/track/6"));
        // The first entry comes from attach, the second from the move to another id. The template
        // is the same both times, so it is the path that decides.
        QCOMPARE(views, (QStringList{"/track/:id", "/track/:id"}));
        // The player's keys are not a new screen.
        router.go(QStringLiteral("/track/6?player=5&kind=song"));
        QCOMPARE(views.size(), 2);
        // A redirect logs only where it ends.
        router.go(QStringLiteral("/explore/results?tab=albums"));
        QCOMPARE(views.last(), QStringLiteral("/explore"));
        QCOMPARE(views.size(), 3);
        router.go(QStringLiteral("/explore/rail/new"));
        QCOMPARE(current.value(), std::optional<QString>(QStringLiteral("/explore/rail/:key")));
        router.go(QStringLiteral("/nowhere"));
        QCOMPARE(errors, QStringList{"/:unmatched"});
        QCOMPARE(current.value(), std::optional<QString>(QStringLiteral("/:unmatched")));
        tracker.detach();
        router.go(QStringLiteral("/library"));
        // The unknown route went to errors and the move after detach is not seen, so only the rail
        // was added.
        QCOMPARE(views.size(), 4);
    }
};

VEL_TEST_MAIN_CORE(TestScreenTracker)
#include "tst_screen_tracker.moc"

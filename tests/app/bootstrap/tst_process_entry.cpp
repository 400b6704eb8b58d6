#include "app/bootstrap/process_entry.h"
#include "core/crash/crash_reporter.h"
#include "support/test_env.h"

#include <QTest>

#include <stdexcept>

using namespace vel;

namespace {
// Throws out of its event handler, as a slot or a handler of ours might.
class Thrower : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("handler broke, password=hunter2");
        return QObject::event(e);
    }
};
} // namespace

class TestProcessEntry : public QObject {
    Q_OBJECT

private slots:
    // Nothing carries a report before the wiring installs a reporter: the
    // error is printed.
    void thePreInitReporterNeedsTheConsole() { QVERIFY(consoleFallbackNeeded(*CrashReporter::preInit())); }

    void theGuardedScopeEndsWithOne() {
        QCOMPARE(runGuarded([] { return 0; }), 0);
        QCOMPARE(runGuarded([]() -> int { throw std::runtime_error("broke before the view"); }), 1);
    }

    // An exception out of an event handler is reported and the application
    // goes on.
    void theEventDispatchCarriesOn() {
        auto *app = dynamic_cast<GuardedApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        Thrower thrower;
        QEvent event(QEvent::User);
        QVERIFY(app->notify(&thrower, &event));
        QEvent other(QEvent::User);
        QVERIFY(app->notify(&thrower, &other));
    }
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    GuardedApplication app(argc, argv);
    TestProcessEntry test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_process_entry.moc"

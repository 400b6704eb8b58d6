#include "app/bootstrap/service_wiring.h"
#include "core/models/media_item.h"
#include "core/notifications/chrome_toasts.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace vel;

namespace {

// The app's steps with every slot replaced by one that records its number
// and fails when asked to.
struct Recorder {
    WiringSteps steps = appWiringSteps(QStringLiteral("/"));
    QList<int> ran;
    QSet<int> failing;

    Recorder() {
        for (WiringStep &step : steps.steps) {
            const int number = step.number;
            step.run = [this, number]() -> QCoro::Task<> {
                ran.append(number);
                if (failing.contains(number)) throw std::runtime_error("step broke, token=abc.def.ghi");
                co_return;
            };
        }
    }
};

QList<int> oneTo(int last) {
    QList<int> out;
    for (int i = 1; i <= last; ++i) out.append(i);
    return out;
}

} // namespace

class TestServiceWiring : public QObject {
    Q_OBJECT

private slots:
    void stepsRunOnceInTheirOrder() {
        Recorder recorder;
        auto done = test::launch(guardedBootstrap(recorder.steps));
        QTRY_VERIFY(done->done);
        QCOMPARE(recorder.ran, oneTo(54));
    }

    // Two steps catch their own failures; any other failure ends the
    // sequence there, and the guard completes normally all the same.
    void failuresStopTheSequenceExceptWhereCaught() {
        Recorder recorder;
        recorder.failing = {45, 47};
        // Printed with their prefixes, the secret scrubbed.
        QTest::ignoreMessage(QtDebugMsg, "storage cap default migration failed: step broke, token=[redacted]");
        QTest::ignoreMessage(QtDebugMsg, "boot auto-delete sweep failed: step broke, token=[redacted]");
        auto done = test::launch(guardedBootstrap(recorder.steps));
        QTRY_VERIFY(done->done);
        QVERIFY(!done->error);
        QCOMPARE(recorder.ran, oneTo(54));

        Recorder early;
        early.failing = {3};
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                             "^bootstrap failed, continuing logged-out: step broke, token=\\[redacted\\]\n")));
        auto stopped = test::launch(guardedBootstrap(early.steps));
        QTRY_VERIFY(stopped->done);
        QVERIFY(!stopped->error);
        QCOMPARE(early.ran, oneTo(3));

        Recorder bare;
        bare.failing = {3};
        auto raw = test::launch(runBootstrap(bare.steps));
        QTRY_VERIFY(raw->done);
        QVERIFY(raw->errorAs<std::runtime_error>().has_value());
    }

    // Before the wiring hands playback the profile's maturity, adult-only
    // items are blocked and everything else plays.
    void adultOnlyIsBlockedUntilMaturityIsWired() {
        const PlaybackDefaults defaults;
        MediaItem::Extras adult;
        adult.contentRating = ContentRating({.isAdultOnly = true, .ageRating = 18});
        QVERIFY(defaults.maturityCheck(MediaItem(QStringLiteral("a"), QStringLiteral("A"), QString(), MediaKind::Movie, 1, adult)));
        MediaItem::Extras teen;
        teen.contentRating = ContentRating({.isAdultOnly = false, .ageRating = 13});
        QVERIFY(!defaults.maturityCheck(MediaItem(QStringLiteral("t"), QStringLiteral("T"), QString(), MediaKind::Movie, 1, teen)));
        QVERIFY(!defaults.maturityCheck(MediaItem(QStringLiteral("p"), QStringLiteral("P"), QString(), MediaKind::Song, 1)));
    }

    void theCaughtStepsCarryTheirPrefixes() {
        WiringSteps steps = appWiringSteps(QStringLiteral("/"));
        QCOMPARE(steps.at(45).ownFailurePrefix, QStringLiteral("storage cap default migration failed: "));
        QCOMPARE(steps.at(47).ownFailurePrefix, QStringLiteral("boot auto-delete sweep failed: "));
        int caught = 0;
        for (const WiringStep &step : steps.steps) caught += step.ownFailurePrefix.isEmpty() ? 0 : 1;
        QCOMPARE(caught, 2);
    }
    // A refusal of the playback gate ("Not available on this profile" for a
    // guest's film among them) is shown by the shell's toast; before, nothing
    // listened and the press did nothing visible.
    void theGatesRefusalsReachTheShellsToast() {
        WiringSteps steps = appWiringSteps(QStringLiteral("/"));
        auto wired = test::launch(steps.at(29).run());
        QTRY_VERIFY(wired->done);
        QSignalSpy shown(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested);
        emit demoPlayback().toastRequested(QStringLiteral("Not available on this profile"), false);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(chrome::ChromeToasts::instance().lastText(), QStringLiteral("Not available on this profile"));
    }
};

VEL_TEST_MAIN_CORE(TestServiceWiring)
#include "tst_service_wiring.moc"

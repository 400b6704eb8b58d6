/*
 * Checks how a view state picks its branch (loading, empty, content or error) from an asynchronous
 * result, and how that result settles. The tests drive the result by hand or let it watch a
 * coroutine, then read the branch from the state. A JavaScript isEmpty function counts its own
 * calls, which shows when the state asks for emptiness.
 */
#include "core/widgets/panels/async_result.h"
#include "support/test_env.h"

#include <QQmlEngine>
#include <QtTest/QtTest>

#include <stdexcept>

using namespace vel;

class TestAsyncView : public QObject {
    Q_OBJECT
private:
    // A view state with an isEmpty that counts its calls in `calls`.
    struct Fixture {
        // Declared first so that it is destroyed last, after the state that holds a function
        // living in it.
        QQmlEngine engine;
        AsyncResult result;
        AsyncViewState state;
        Fixture() {
            engine.newQObject(&state);
            // An object without a parent would otherwise belong to the JavaScript side, and the
            // garbage collector could delete this member.
            QQmlEngine::setObjectOwnership(&state, QQmlEngine::CppOwnership);
            engine.evaluate(QStringLiteral("var calls = 0"));
            state.setResult(&result);
        }
        void countEmptyChecks() {
            state.setIsEmpty(engine.evaluate(
                QStringLiteral("(function (d) { calls += 1; return d.length === 0 })")));
        }
        // A var evaluated at the top level becomes a property of the global object, so the count
        // can be read from there.
        int calls() { return engine.globalObject().property(QStringLiteral("calls")).toInt(); }
    };

private slots:
    void branches() {
        Fixture f;
        f.countEmptyChecks();
        QCOMPARE(f.state.branch(), AsyncBranch::loading);
        f.result.resolve(QVariantList{});
        QCOMPARE(f.state.branch(), AsyncBranch::empty);
        // A settled result keeps its first outcome, so it has to be reset before it can resolve
        // again.
        f.result.reset();
        QCOMPARE(f.state.branch(), AsyncBranch::loading);
        f.result.resolve(QVariantList{1, 2});
        QCOMPARE(f.state.branch(), AsyncBranch::content);
        QCOMPARE(f.state.data(), QVariant(QVariantList{1, 2}));
    }

    void emptinessIsNotAskedWhilePendingOrFailed() {
        Fixture f;
        f.countEmptyChecks();
        // Setting the function while the result is pending must not call it either, as there is no
        // data to pass yet.
        QCOMPARE(f.calls(), 0);
        f.result.reject(QStringLiteral("offline"));
        QCOMPARE(f.state.branch(), AsyncBranch::error);
        QCOMPARE(f.state.error(), QVariant(QStringLiteral("offline")));
        QCOMPARE(f.calls(), 0);
    }

    void completingWithoutValueKeepsLoading() {
        Fixture f;
        f.result.resolveWithoutValue();
        QCOMPARE(f.state.branch(), AsyncBranch::loading);
    }

    void initialDataShowsAtOnceThenFailureReplacesIt() {
        Fixture f;
        // The result is still pending here; the initial data alone moves the branch from loading
        // to content.
        f.state.setInitialData(QVariantList{QStringLiteral("cached")});
        QCOMPARE(f.state.branch(), AsyncBranch::content);
        f.result.reject(QStringLiteral("boom"));
        QCOMPARE(f.state.branch(), AsyncBranch::error);
    }

    void withoutIsEmptyAnEmptyListIsContent() {
        Fixture f;
        f.result.resolve(QVariantList{});
        QCOMPARE(f.state.branch(), AsyncBranch::content);
    }

    void settlesOnce() {
        AsyncResult r;
        r.resolve(1);
        r.reject(QStringLiteral("late"));
        QCOMPARE(r.state(), AsyncResult::State::succeeded);
        QCOMPARE(r.value(), QVariant(1));
    }

    void watchesATask() {
        AsyncResult ok;
        ok.watch([]() -> QCoro::Task<QVariant> { co_return QVariant(5); }());
        // The task may finish only after the event loop has run, so the check is retried.
        QTRY_COMPARE(ok.state(), AsyncResult::State::succeeded);
        QCOMPARE(ok.value(), QVariant(5));

        AsyncResult failing;
        failing.watch([]() -> QCoro::Task<QVariant> {
            // The co_return below is never reached, but it makes the lambda a coroutine. Without
            // it the exception would leave the call itself, before there is a task to watch.
            throw std::runtime_error("no network");
            co_return QVariant();
        }());
        QTRY_COMPARE(failing.state(), AsyncResult::State::failed);
        QCOMPARE(failing.error(), QVariant(QStringLiteral("no network")));
    }
};

VEL_TEST_MAIN_CORE(TestAsyncView)
#include "tst_async_view.moc"

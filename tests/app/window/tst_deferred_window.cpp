// A page unit that will not load, on the real root window (Main.qml with the
// shell) by keys sent to the window: the spinner while it loads, the retry
// after the first failure and "Reload" from the second, each taking the first
// focus with its ring, Return loading again, Escape leaving as from any page,
// and the page once a load works. English and Persian, wide and narrow.

#include "app/app_fonts.h"
#include "app/shell/deferred_route.h"
#include "core/l10n/app_language.h"
#include "core/navigation/router.h"
#include "app_window_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
const QString kUnit = QStringLiteral("forgot_password");
const QString kLocation = QStringLiteral("/forgot-password");

// Each load waits until the test answers it: a failure, or the real load.
class LoadGate : public QObject {
    Q_OBJECT
public:
    int asked = 0;
    void answer(bool works) { emit answered(works); }
signals:
    void answered(bool works);
};

QString accessibleName(QQuickItem *item) {
    QQmlExpression expression(qmlContext(item), item, QStringLiteral("Accessible.name"));
    return expression.evaluate().toString();
}
QString text(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }
} // namespace

class TestDeferredWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    WindowKeys m_keys;
    LoadGate m_gate;
    PageUnitLoader m_appLoader;

    QQuickItem *focused() const { return m_keys.focused(); }
    const char *where() const { return m_keys.whereText(); }
    void key(int key) { m_keys.key(key); }
    bool waitFor(const std::function<bool()> &condition) { return m_keys.waitFor(condition); }
    QQuickItem *shown(const char *name) const { return findShown(m_window->contentItem(), QString::fromLatin1(name)); }
    bool focusOn(const char *name) const { return focused() && focused()->objectName() == QLatin1String(name); }

    // A load is waiting for its answer.
    bool loadAsked(int count) { return waitFor([&] { return m_gate.asked == count; }); }

private slots:
    void initTestCase() {
        loadAppFonts();
        m_appLoader = pageUnitLoader();
        // The other pages the walk passes load as they do in the app.
        pageUnitLoader() = [gate = &m_gate](QQmlEngine *engine, QString unit) -> QCoro::Task<> {
            if (unit != kUnit) {
                co_await loadPageUnitComponent(engine, unit);
                co_return;
            }
            ++gate->asked;
            const bool works = co_await qCoro(gate, &LoadGate::answered);
            if (!works) throw std::runtime_error("the unit's file is unreachable");
            co_await loadPageUnitComponent(engine, unit);
        };
        m_window = test::openKeyedAppWindow(m_guard, m_engine, m_keys);
        QVERIFY2(m_window, "the app window did not open, show, take the keys and draw");
    }

    void cleanupTestCase() {
        test::closeKeyedAppWindow(m_guard, m_engine);
        pageUnitLoader() = m_appLoader;
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() { m_guard->clear(); }
    void cleanup() {
        m_keys.settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    void failingUnitByKeys_data() { WindowKeys::addLanguageRows(true); }
    void failingUnitByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const bool fa = language == QLatin1String("fa");
        // Opened before in this process or not, the unit loads anew here.
        loadedPageUnits().remove(kUnit);
        m_gate.asked = 0;
        QVERIFY(m_keys.start(language, size, QStringLiteral("/library")));
        key(Qt::Key_Tab); // keys drive from here on
        appRouter().go(kLocation);

        // Loading: the spinner, labelled for a screen reader.
        QVERIFY(loadAsked(1));
        QVERIFY(m_keys.settle());
        QQuickItem *spinner = shown("deferred-loading");
        QVERIFY2(spinner, where());
        QCOMPARE(accessibleName(spinner), fa ? QStringLiteral("در حال بارگذاری") : QStringLiteral("Loading"));
        QCOMPARE(spinner->width(), 28.0);

        // The first failure: the message and the retry, which holds the
        // first focus with its ring.
        m_gate.answer(false);
        QVERIFY2(waitFor([&] { return shown("deferred-retry") != nullptr; }), where());
        QCOMPARE(text(shown("deferred-message")),
                 fa ? QStringLiteral("محتوا بارگذاری نشد. اتصال خود را بررسی کنید.")
                    : QStringLiteral("Couldn't load content. Check your connection."));
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->objectName() == QLatin1String("deferred-retry"); }),
                 where());
        QVERIFY2(showsFocus(focused()), where());
        QCOMPARE(shown("deferred-retry")->width(), 120.0);
        m_keys.keepScreenshot(QStringLiteral("deferred-retry"));

        // Escape leaves the page as from any other.
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library"); }), where());

        // Back on the page: a new page counts its own failures. Return on
        // the retry shows the spinner and loads again; the second failure
        // offers "Reload", with the first focus and its ring.
        appRouter().go(kLocation);
        QVERIFY(loadAsked(2));
        m_gate.answer(false);
        QVERIFY2(waitFor([&] { return focusOn("deferred-retry") && showsFocus(focused()); }), where());
        key(Qt::Key_Return);
        QVERIFY(loadAsked(3));
        QVERIFY(m_keys.settle());
        QVERIFY2(shown("deferred-loading"), where());
        QVERIFY(!shown("deferred-retry"));
        m_gate.answer(false);
        QVERIFY2(waitFor([&] { return focusOn("deferred-reload") && showsFocus(focused()); }), where());
        QCOMPARE(text(shown("deferred-message")),
                 fa ? QStringLiteral("این صفحه بارگذاری نشد. ممکن است برنامه به‌روز شده باشد. برای دریافت نسخهٔ "
                                     "جدید، دوباره بارگذاری کنید.")
                    : QStringLiteral("This page could not load. The app may have been updated. Reload to get the "
                                     "latest version."));
        QCOMPARE(shown("deferred-reload")->property("label").toString(),
                 fa ? QStringLiteral("بارگذاری مجدد") : QStringLiteral("Reload"));
        QCOMPARE(shown("deferred-reload")->width(), 160.0);
        QVERIFY(!shown("deferred-retry"));
        m_keys.keepScreenshot(QStringLiteral("deferred-reload"));

        // Return on "Reload" loads again; this time it works and the page
        // shows, with the focus in it.
        key(Qt::Key_Return);
        QVERIFY(loadAsked(4));
        m_gate.answer(true);
        QVERIFY2(waitFor([&] { return shown("forgot-email") != nullptr; }), where());
        QVERIFY(!shown("deferred-message"));
        QVERIFY2(waitFor([&] { return focused() && named(focused(), "shell-content"); }), where());

        // And Escape leaves it.
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library"); }), where());
    }
};

VEL_TEST_MAIN_GUI(TestDeferredWindow)
#include "tst_deferred_window.moc"

// The real root window (Main.qml with the shell) over the sample sources,
// opened narrow on a page that leaves its first focus to the person, then
// walked through the pages a new user opens first and steered by keys sent to
// the window: the tab bar holds the first focus, and the walk prints no QML
// warning.

#include "app/app_fonts.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/widgets/focus/initial_focus.h"
#include "app_window_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
constexpr int kPageWaitMs = vel::test::kRealWaitMs;
} // namespace

// The focused item and the items around it, nearest first, by name or type.
QString focusChain(QQuickItem *item) {
    if (!item) return QStringLiteral("nothing");
    QStringList names;
    for (QQuickItem *p = item; p && names.size() < 8; p = p->parentItem())
        names << (p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return names.join(QStringLiteral(" < "));
}

class TestAppWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    // Lets the page that the router names be built and drawn: a few frames
    // of the window after the location changed.
    bool settle() { return waitForFrames(m_window, 4, kPageWaitMs); }

    bool open(const QString &location) {
        appRouter().go(location);
        return settle();
    }

    void key(int key) {
        QTest::keyClick(m_window, Qt::Key(key));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        appHistory().attach(&appRouter());
        m_guard = std::make_unique<QmlWarningGuard>();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = test::showAppWindow(*m_engine, QStringLiteral("/devices"), QSize(560, 800));
        QVERIFY2(m_window, "the app window did not open, show and take the keys");
        QVERIFY2(settle(), "the first page never drew");
    }

    void cleanupTestCase() {
        m_engine.reset();
        m_guard.reset();
        appHistory().attach(nullptr);
    }

    void init() { m_guard->clear(); }

    // The first location holds, narrow, on a page with nothing to focus (the
    // devices page has no data source to ask here): the tab bar holds the
    // focus, provisionally until a key, and Tab goes on from it.
    void aNarrowStartFocusesTheTabBar() {
        QCOMPARE(appRouter().location(), QStringLiteral("/devices"));
        QQuickItem *tabBar = nullptr;
        QVERIFY2(QTest::qWaitFor([&] {
                     tabBar = named(m_window->activeFocusItem(), "shell-tab-bar");
                     return tabBar != nullptr;
                 }, kPageWaitMs),
                 qPrintable(QStringLiteral("the tab bar never took the first focus (%1 at %2)")
                                .arg(focusChain(m_window->activeFocusItem()),
                                     appRouter().location())));
        QVERIFY(ProvisionalFocus::instance().filled());
        key(Qt::Key_Tab);
        QVERIFY(settle());
        QVERIFY(!ProvisionalFocus::instance().filled());
        QQuickItem *focused = m_window->activeFocusItem();
        QVERIFY2(focused && focused != m_window->contentItem(), "Tab lost the focus");
    }

    void aWalkPrintsNoQmlWarning_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, wide") << "en" << QSize(1280, 800);
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800);
    }
    void aWalkPrintsNoQmlWarning() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        appLanguage().setCode(language);
        m_window->resize(size);
        const QStringList walk{QStringLiteral("/"),          QStringLiteral("/explore"),
                               QStringLiteral("/explore?q=Midnight"), QStringLiteral("/track/sg1"),
                               QStringLiteral("/movie/mv1"), QStringLiteral("/series/sr1"),
                               QStringLiteral("/album/al1"), QStringLiteral("/library"),
                               QStringLiteral("/profiles"),  QStringLiteral("/settings"),
                               QStringLiteral("/downloads"), QStringLiteral("/auth")};
        for (const QString &location : walk) {
            QVERIFY2(open(location), qPrintable(location + QStringLiteral(" never drew")));
            QVERIFY2(m_guard->warnings().isEmpty(),
                     qPrintable(QStringLiteral("on %1:\n%2").arg(location, m_guard->report())));
        }
        // Escape steps back from a detail page as a person would.
        QVERIFY(open(QStringLiteral("/track/sg1")));
        key(Qt::Key_Escape);
        QVERIFY(settle());
        QVERIFY(appRouter().location() != QLatin1String("/track/sg1"));
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("stepping back:\n") + m_guard->report()));
        appLanguage().setCode(QStringLiteral("en"));
    }

    // Home's section titles follow a language switch made while Home shows.
    void homeSectionTitlesFollowTheLanguage() {
        appLanguage().setCode(QStringLiteral("en"));
        m_window->resize(QSize(1280, 800));
        QVERIFY(open(QStringLiteral("/")));
        // A section header of Home's list reading `title`.
        const auto header = [this](const QString &title) {
            const std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
                if (item->property("actionLabel").isValid() && item->property("title").toString() == title) return item;
                const auto children = item->childItems();
                for (QQuickItem *child : children)
                    if (QQuickItem *hit = find(child)) return hit;
                return nullptr;
            };
            QQuickItem *list = findShown(m_window->contentItem(), QStringLiteral("homeContent"));
            return list ? find(list) : nullptr;
        };
        QVERIFY2(QTest::qWaitFor([&] { return header(QStringLiteral("Latest Tracks")) != nullptr; }, kPageWaitMs),
                 "Home shows no \"Latest Tracks\"");
        appLanguage().setCode(QStringLiteral("fa"));
        QVERIFY2(QTest::qWaitFor([&] { return header(QStringLiteral("آخرین آهنگ\u200Cها")) != nullptr; }, kPageWaitMs),
                 "the section title stayed in English");
        appLanguage().setCode(QStringLiteral("en"));
        QVERIFY2(QTest::qWaitFor([&] { return header(QStringLiteral("Latest Tracks")) != nullptr; }, kPageWaitMs),
                 "the section title stayed in Persian");
    }

    // The guard itself: a binding error in a scene is caught.
    void theGuardSeesAQmlWarning() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { property int n: undefinedName + 1 }", QUrl(QStringLiteral("file:///guard.qml")));
        std::unique_ptr<QObject> item(component.create());
        QVERIFY(item);
        QVERIFY2(!m_guard->warnings().isEmpty(), "a ReferenceError went unseen");
        m_guard->clear();
    }
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    // The video item renders through OpenGL, as in the app.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velnoria"));
    vel::appLanguage().setCode(QStringLiteral("en"));
    TestAppWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_app_window.moc"

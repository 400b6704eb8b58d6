// Where focus goes on the real root window (Main.qml with the shell) when a
// person moves by keys, every step a key sent to the window: between Home's
// rails, into the hero and the sidebar, Tab bringing cards into view, along a
// rail Home built again, Home back at the offset it was left at, and focus
// staying put after a language switch, an Explore tab chosen and inside the
// filter sheet. English and Persian, wide and narrow.

#include "app/app_fonts.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/models/media_item.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/network/api_client.h"
#include "core/widgets/focus/section_focus.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "app_window_rig.h"
#include "support/emulator.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
int cellIndex(QQuickItem *item) { return railCell(item) ? railCell(item)->property("index").toInt() : -1; }
// The id of the result card of Explore's grid that holds `item`; "" off the grid.
QString gridCardId(QQuickItem *item) {
    if (!item || !named(item, "explore-results-grid")) return {};
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        const QVariant v = p->property("item");
        if (v.isValid() && v.canConvert<MediaItem>()) return qvariant_cast<MediaItem>(v).id();
    }
    return {};
}
// Whether a person sees `item`: its middle inside the window and every
// clipping view around it (a slider's handle may stand out of its sheet).
bool shown(QQuickItem *item) {
    const QPointF middle = sceneRect(item).center();
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip() && !sceneRect(p).contains(middle)) return false;
    return sceneRect(item->window()->contentItem()).contains(middle);
}
} // namespace

class TestKeyboardFocus : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    WindowKeys m_keys;

    QQuickItem *focused() const { return m_keys.focused(); }
    const char *where() const { return m_keys.whereText(); }
    void key(int key) { m_keys.key(key); }
    bool settle() { return m_keys.settle(); }
    // An arrow, then the time a person takes to see where focus went: the
    // page has scrolled it into view.
    bool move(int key) {
        m_keys.key(key);
        return settle() && m_keys.waitFor([this] { return focused() && shown(focused()); });
    }

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location);
    }
    // Onto Home's first rail the way a person gets there from wherever Home
    // put focus back: into the page, up to the hero, one down.
    bool toFirstRail() {
        return m_keys.tabTo([](QQuickItem *f) { return railCell(f) != nullptr || named(f, "home-hero"); }) &&
               m_keys.pressUntil([](QQuickItem *f) { return named(f, "home-hero") != nullptr; }, Qt::Key_Up) &&
               move(Qt::Key_Down) && railCell(focused()) != nullptr;
    }
    // Down until a card of a rail other than `from` holds focus; a card under
    // the "See all" of the next header meets it on the way.
    bool downToNextRail(QQuickItem *from) {
        return pressUntil([from](QQuickItem *f) { return railCell(f) && named(f, "railList") != from; },
                          Qt::Key_Down);
    }
    // `key` until `reached` holds for the focused item, each press given the
    // time a person takes to see where focus went.
    bool pressUntil(const std::function<bool(QQuickItem *)> &reached, int key) {
        for (int i = 0; i < 6; ++i) {
            if (focused() && reached(focused())) return true;
            if (!move(key)) return false;
        }
        return focused() && reached(focused());
    }
    static bool rtl() { return WindowKeys::rtl(); }
    static int forward() { return rtl() ? Qt::Key_Left : Qt::Key_Right; }
    static int towardSidebar() { return rtl() ? Qt::Key_Right : Qt::Key_Left; }

    // A picture of the window for a person to look at, when asked for:
    // `name`, the language and the width.
    void keepScreenshot(const QString &name) const { m_keys.keepScreenshot(name); }

    // Every case in both languages, wide and narrow.
    static void cases() { WindowKeys::addLanguageRows(true); }

    static int railsUnder(QQuickItem *item) {
        int count = item->objectName() == QLatin1String("railList") ? 1 : 0;
        for (QQuickItem *child : item->childItems()) count += railsUnder(child);
        return count;
    }
    QQuickItem *homeList() const { return findShown(m_window->contentItem(), QStringLiteral("homeContent")); }
    // How far below its top a list shows.
    static qreal offsetOf(const QQuickItem *list) {
        return list->property("contentY").toReal() - list->property("originY").toReal();
    }
    // Waits until `list` has stood at one offset for five frames.
    bool waitStill(QQuickItem *list) {
        const QPointer<QQuickItem> guard(list);
        qreal last = -1;
        int still = 0;
        for (int frame = 0; frame < 400 && still < 5; ++frame) {
            if (!guard || !m_keys.settle(1)) return false;
            const qreal now = offsetOf(guard);
            // Not `moving`: after a touchpad's stroke the list keeps it set
            // long after it stopped.
            still = qAbs(now - last) < 0.01 ? still + 1 : 0;
            last = now;
        }
        return still >= 5;
    }
    // The title of the card that lies nearest the middle of `list`, whole
    // inside it.
    static QQuickItem *cardTitleNear(QQuickItem *list) {
        const QRectF view = sceneRect(list);
        QQuickItem *best = nullptr;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible()) return;
            if (item->objectName() == QLatin1String("cardTitle") && view.contains(sceneRect(item)) &&
                (!best || qAbs(sceneRect(item).center().y() - view.center().y()) <
                              qAbs(sceneRect(best).center().y() - view.center().y())))
                best = item;
            const auto children = item->childItems();
            for (QQuickItem *child : children) walk(child);
        };
        walk(list);
        return best;
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_client = std::make_unique<ApiClient>(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(), [] {},
            [] { return std::optional<QString>(); }, [] { return QString(); });
        installAppSearchResultsRepository(std::make_unique<RemoteSearchResultsRepository>(*m_client));
        installAppSearchFacetsRepository(std::make_unique<RemoteSearchFacetsRepository>(*m_client));
        m_window = test::openKeyedAppWindow(m_guard, m_engine, m_keys);
        QVERIFY2(m_window, "the app window did not open, show, take the keys and draw");
    }

    void cleanupTestCase() {
        test::closeKeyedAppWindow(m_guard, m_engine);
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() { m_guard->clear(); }
    void cleanup() {
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // Down and Up between rails, Up into the hero, which shows its focus;
    // wide, the arrow toward the sidebar and Up/Down there.
    void homeMoves_data() { cases(); }
    void homeMoves() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/")));
        QVERIFY2(toFirstRail(), where());
        QQuickItem *firstRail = named(focused(), "railList");

        QVERIFY2(downToNextRail(firstRail), where());
        QVERIFY2(sceneRect(named(focused(), "railList")).top() > sceneRect(firstRail).top(), where());

        QVERIFY2(pressUntil([&](QQuickItem *f) { return named(f, "railList") == firstRail; }, Qt::Key_Up), where());

        QVERIFY2(pressUntil([](QQuickItem *f) { return named(f, "home-hero") != nullptr; }, Qt::Key_Up), where());
        QQuickItem *hero = named(focused(), "home-hero");
        QVERIFY2(hero->property("highlighted").toBool(), "the hero holds focus but is not highlighted");
        if (size.width() < 600) {
            // The phone pager: the ring around the slide.
            QQuickItem *frame = hero->findChild<QQuickItem *>(QStringLiteral("focusFrame"));
            QVERIFY2(frame && m_keys.waitFor([&] { return frame->isVisible() && frame->opacity() > 0.99; }),
                     "the focused hero shows no focus frame");
            keepScreenshot(QStringLiteral("hero"));
            return;
        }
        QVERIFY2(move(Qt::Key_Down), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return named(f, "shell-sidebar") != nullptr; }, towardSidebar()),
                 where());
        QQuickItem *entry = focused();
        QVERIFY2(move(Qt::Key_Down), where());
        QVERIFY2(named(focused(), "shell-sidebar") && focused() != entry, where());
        QVERIFY2(move(Qt::Key_Up), where());
        QVERIFY2(focused() == entry, where());
    }

    // Tab onto cards that lay off screen brings each into view.
    void tabRevealsCards() {
        QVERIFY(start(QStringLiteral("fa"), QSize(560, 800), QStringLiteral("/")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return railCell(f) != nullptr; }), where());
        int offScreen = 0;
        for (int i = 0; i < 12; ++i) {
            key(Qt::Key_Tab);
            QQuickItem *f = focused();
            QVERIFY2(named(f, "homeContent"), where());
            if (!shown(f)) ++offScreen;
            QVERIFY2(m_keys.waitFor([&] { return shown(f); }), where());
        }
        QVERIFY2(offScreen > 0, "no Tab led off screen: the case proves nothing");
    }

    // Back on a Home built again, focus is on the card left and the forward
    // arrow goes on along its rail.
    void forwardAfterReturn_data() { cases(); }
    void forwardAfterReturn() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/")));
        // The rail below the first: built off the frame when Home is built
        // again, with cards enough to go on along after the one left.
        QVERIFY2(toFirstRail(), where());
        QQuickItem *firstRail = named(focused(), "railList");
        QVERIFY2(downToNextRail(firstRail), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return cellIndex(f) == 0; }, rtl() ? Qt::Key_Right : Qt::Key_Left),
                 where());
        QVERIFY2(move(forward()), where());
        const int left = cellIndex(focused());
        QVERIFY2(left > 0, where());
        QQuickItem *card = focused();
        const QString leftKey = railCell(card)->itemKey();
        const QString leftRail = SectionFocusArea::sectionOf(card)->sectionId();

        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([] { return appRouter().location() != QLatin1String("/"); }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(m_keys.waitFor([&] {
                     return appRouter().location() == QLatin1String("/") && railCell(focused()) &&
                            railCell(focused())->itemKey() == leftKey &&
                            SectionFocusArea::sectionOf(focused())->sectionId() == leftRail;
                 }),
                 where());
        QVERIFY(settle());
        QQuickItem *rail = named(focused(), "railList");
        QVERIFY2(move(forward()), where());
        QVERIFY2(named(focused(), "railList") == rail && cellIndex(focused()) == left + 1, where());
        keepScreenshot(QStringLiteral("forward-after-return"));
    }

    // Home scrolled down and an item opened from there, then back: Home,
    // built again, stands at the offset left and stays there while its hero
    // and rows finish building. By keys: Down along the rails, Return on a
    // card, Escape. By pointer: touchpad strokes to a place no focus marks,
    // a click on a card, the mouse's Back button.
    void homeKeepsItsScroll_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("pointer");
        for (const char *language : {"en", "fa"}) {
            for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
                const char *width = size.width() < 600 ? "narrow" : "wide";
                QTest::addRow("%s, %s, keys", language, width) << QString::fromLatin1(language) << size << false;
                QTest::addRow("%s, %s, pointer", language, width) << QString::fromLatin1(language) << size << true;
            }
        }
    }
    void homeKeepsItsScroll() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, pointer);
        QVERIFY(start(language, size, QStringLiteral("/")));
        if (pointer) {
            QVERIFY2(m_keys.waitFor([this] { return homeList() != nullptr; }), "Home never showed its feed");
            // Once Home has put back the focus of an earlier visit.
            QVERIFY2(waitStill(homeList()), "Home never stood still");
            QQuickItem *list = homeList();
            const QPointF middle = sceneRect(list).center();
            QTest::mouseMove(m_window, middle.toPoint());
            // A touchpad's stroke: the page follows the fingers.
            const auto stroke = [&](Qt::ScrollPhase phase, int dy) {
                QWheelEvent event(middle, m_window->mapToGlobal(middle), QPoint(0, dy), QPoint(0, dy), Qt::NoButton,
                                  Qt::NoModifier, phase, false);
                QCoreApplication::sendEvent(m_window, &event);
                return settle();
            };
            QVERIFY(stroke(Qt::ScrollBegin, 0));
            for (int step = 0; step < 5; ++step) QVERIFY(stroke(Qt::ScrollUpdate, -130));
            QVERIFY(stroke(Qt::ScrollEnd, 0));
        } else {
            // Home builds the rows below the window off the frame: the keys
            // walk into four rails.
            QVERIFY2(m_keys.waitFor([this] {
                         QQuickItem *list = homeList();
                         return list && railsUnder(list) >= 4;
                     }),
                     "Home never built four rails");
            QVERIFY2(toFirstRail(), where());
            for (int rail = 0; rail < 3; ++rail) {
                // As a person waits to see the rail brought into view.
                QVERIFY2(waitStill(homeList()), "Home never stood still");
                QVERIFY2(downToNextRail(named(focused(), "railList")), where());
            }
        }
        const QPointer<QQuickItem> list = homeList();
        QVERIFY2(waitStill(list), "Home never stopped scrolling");
        const qreal left = offsetOf(list);
        QVERIFY2(left > 300, qPrintable(QStringLiteral("Home scrolled only to %1").arg(left)));

        if (pointer) {
            QQuickItem *title = cardTitleNear(list);
            QVERIFY2(title, "no card in view to click");
            QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneRect(title).center().toPoint());
        } else {
            key(Qt::Key_Return);
        }
        QVERIFY2(m_keys.waitFor([] { return appRouter().path() != QLatin1String("/"); }), where());
        QVERIFY(settle());
        if (pointer)
            QTest::mouseClick(m_window, Qt::BackButton, {}, QPoint(m_window->width() / 2, m_window->height() / 2));
        else
            key(Qt::Key_Escape);
        const auto report = [&](const char *what) {
            QQuickItem *back = homeList();
            return QStringLiteral("Home %1 %2, left at %3").arg(what).arg(back ? offsetOf(back) : -1).arg(left);
        };
        QVERIFY2(m_keys.waitFor([&] {
                     QQuickItem *back = homeList();
                     return appRouter().path() == QLatin1String("/") && back && !list && qAbs(offsetOf(back) - left) < 1;
                 }),
                 qPrintable(report("came back at")));
        // Still there once the page has finished what it builds after its
        // first frames.
        QVERIFY(waitStill(homeList()));
        QVERIFY2(qAbs(offsetOf(homeList()) - left) < 1, qPrintable(report("moved on to")));
        keepScreenshot(QStringLiteral("home-scroll-back"));
    }

    // The language chosen by keys in Settings: focus stays on its row.
    void languageSwitchKeepsFocus_data() { cases(); }
    void languageSwitchKeepsFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        const auto onRow = [](QQuickItem *f) { return named(f, "appearance-language") != nullptr; };
        QVERIFY2(m_keys.tabTo(onRow), where());
        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([this] { return focused() && focused()->objectName().startsWith("picker-option-"); }),
                 where());
        QVERIFY(settle());
        const QString other = language == QLatin1String("en") ? QStringLiteral("فارسی") : QStringLiteral("English");
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) {
                     return f->objectName().startsWith(QLatin1String("picker-option-")) && f->property("title").toString() == other;
                 }),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([&] { return appLanguage().code() != language; }), where());
        QVERIFY(settle());
        QVERIFY(settle());
        QVERIFY2(focused() && onRow(focused()), where());
        QQuickItem *row = focused();
        QVERIFY2(m_keys.waitFor([&] { return focused() == row && shown(row); }), where());
        keepScreenshot(QStringLiteral("language-switched"));
    }

    // A single-column page built anew on the way back (Settings after the
    // releases page its About row opened) puts the focus on the row left.
    void cappedPageReturnsToTheRowLeft_data() { WindowKeys::addLanguageRows(false); }
    void cappedPageReturnsToTheRowLeft() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        const auto onAbout = [](QQuickItem *f) { return named(f, "misc-about") != nullptr; };
        QVERIFY2(m_keys.tabTo(onAbout), where());
        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([] { return appRouter().path() == QLatin1String("/releases"); }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(m_keys.waitFor([] { return appRouter().path() == QLatin1String("/settings"); }), where());
        QVERIFY(settle());
        QVERIFY2(m_keys.waitFor([&] { return focused() && onAbout(focused()); }), where());
    }

    // Back on Explore from a card's page: the card left shows its ring at
    // once, and from the first card of its rail the arrow toward the
    // sidebar goes there, to Explore's entry.
    void exploreReturnShowsTheCard_data() { WindowKeys::addLanguageRows(false); }
    void exploreReturnShowsTheCard() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return cellIndex(f) == 0; }), where());
        const QString left = railCell(focused())->itemKey();
        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([] { return appRouter().path() != QLatin1String("/explore"); }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(m_keys.waitFor([&] {
                     return appRouter().path() == QLatin1String("/explore") && railCell(focused()) &&
                            railCell(focused())->itemKey() == left && showsFocus(focused());
                 }),
                 where());
        keepScreenshot(QStringLiteral("explore-return"));
        key(towardSidebar());
        QVERIFY2(m_keys.waitFor([this] { return named(focused(), "nav-sidebar-entry-1") != nullptr; }), where());
    }

    // Back on Explore's results from a card's page: focus is on the card
    // left (not the grid's first), and it shows.
    void exploreResultReturnShowsTheCard_data() { WindowKeys::addLanguageRows(false); }
    void exploreResultReturnShowsTheCard() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore?tab=movies&q=a")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return !gridCardId(f).isEmpty(); }), where());
        const QString first = gridCardId(focused());
        QVERIFY2(move(forward()), where());
        const QString left = gridCardId(focused());
        QVERIFY2(!left.isEmpty() && left != first, where());
        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([] { return appRouter().path() != QLatin1String("/explore"); }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(m_keys.waitFor([&] {
                     return appRouter().path() == QLatin1String("/explore") && gridCardId(focused()) == left &&
                            showsFocus(focused());
                 }),
                 where());
        keepScreenshot(QStringLiteral("explore-result-return"));
    }

    // The arrow toward the sidebar enters it at the entry of the page's own
    // section, whichever entry held focus last; from Explore's entry the
    // arrow into the page enters it where the page would put its focus.
    void sidebarEntersAtThePagesEntry_data() { WindowKeys::addLanguageRows(false); }
    void sidebarEntersAtThePagesEntry() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const std::pair<QString, const char *> pages[] = {{QStringLiteral("/"), "nav-sidebar-entry-0"},
                                                          {QStringLiteral("/library/artists"), "nav-sidebar-entry-2"},
                                                          {QStringLiteral("/explore"), "nav-sidebar-entry-1"}};
        for (const auto &[location, entry] : pages) {
            // Another entry focused last.
            QVERIFY(start(language, size, QStringLiteral("/settings")));
            const char *other = qstrcmp(entry, "nav-sidebar-entry-2") == 0 ? "nav-sidebar-entry-0" : "nav-sidebar-entry-2";
            QVERIFY2(m_keys.tabTo([other](QQuickItem *f) { return named(f, other) != nullptr; }), where());
            QVERIFY(start(language, size, location));
            QVERIFY2(m_keys.tabTo([](QQuickItem *f) {
                         return named(f, "shell-content") && f->objectName() != QLatin1String("shell-content");
                     }),
                     where());
            QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return named(f, "shell-sidebar") != nullptr; }, towardSidebar()),
                     where());
            QVERIFY2(named(focused(), entry), where());
        }
        // Explore opened from its entry, then the arrow into the page: the
        // section it last had, else its first stop; never a rail's "See all"
        // that happens to lie level with the entry.
        QVERIFY(start(language, size, QStringLiteral("/")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return named(f, "nav-sidebar-entry-1") != nullptr; }), where());
        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([] { return appRouter().path() == QLatin1String("/explore"); }), where());
        QVERIFY(settle());
        QVERIFY2(named(focused(), "shell-sidebar"), where());
        key(forward());
        QVERIFY2(m_keys.waitFor([this] {
                     QQuickItem *f = focused();
                     return named(f, "explore-page") && !named(f, "headerChip") &&
                            (showsFocus(f) || named(f, "exploreSearchField"));
                 }),
                 where());
    }

    // An Explore tab chosen by keys keeps focus on the tab row.
    void exploreTabKeepsFocus_data() { cases(); }
    void exploreTabKeepsFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore")));
        const auto onRow = [](QQuickItem *f) { return f->objectName() == QLatin1String("explore-tab-row"); };
        QVERIFY2(m_keys.tabTo(onRow), where());
        QQuickItem *row = focused();
        // "discover", "tracks", "albums": two steps along the reading order.
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 2; }, forward()),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([] { return appRouter().location().contains(QLatin1String("albums")); }), where());
        QVERIFY(settle());
        QVERIFY2(m_keys.waitFor([&] { return focused() == row; }), where());
        QCOMPARE(row->property("selectedIndex").toInt(), 2);
        keepScreenshot(QStringLiteral("explore-tab"));
    }

    // Three searches typed into Explore's field: one page takes them all
    // (a new location only hands it a new filter), focus stays on the page
    // after each, and back steps through the searches on that same page.
    void exploreSearchesKeepOnePage_data() { cases(); }
    void exploreSearchesKeepOnePage() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore")));
        const auto onField = [](QQuickItem *f) { return named(f, "exploreSearchField") != nullptr; };
        QVERIFY2(m_keys.tabTo(onField), where());
        QPointer<QQuickItem> page = named(focused(), "explore-page");
        QVERIFY2(page, where());
        const QStringList queries{QStringLiteral("rain"), QStringLiteral("night"), QStringLiteral("blue")};
        for (const QString &query : queries) {
            QVERIFY2(onField(focused()) || m_keys.pressUntil(onField, Qt::Key_Tab, Qt::ShiftModifier), where());
            m_keys.key(Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : query) QTest::keyClick(m_window, c.toLatin1());
            key(Qt::Key_Return);
            QVERIFY2(m_keys.waitFor([&] { return appRouter().location().contains(QStringLiteral("q=") + query); }),
                     where());
            QVERIFY(settle());
            QVERIFY2(page && named(focused(), "explore-page") == page, where());
            QVERIFY2(named(focused(), "explore-tab-row"), where());
        }
        key(Qt::Key_Escape);
        QVERIFY2(m_keys.waitFor([] { return appRouter().location().contains(QStringLiteral("q=night")); }), where());
        QVERIFY(settle());
        QVERIFY2(page, "back built a new explore page");
        QQuickItem *field = page->findChild<QQuickItem *>(QStringLiteral("exploreSearchField"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("night"));
        keepScreenshot(QStringLiteral("explore-searches"));
    }


    // The window narrowed past the sidebar's width keeps a focus that
    // shows and moves: the sidebar's entry gives way to the tab bar, whose
    // ring shows; a film's related card in the side column, laid out again
    // in one column, gives way to a ringed stop of the page; and the next
    // arrow moves on from there.
    void narrowingKeepsTheFocus_data() { WindowKeys::addLanguageRows(false); }
    void narrowingKeepsTheFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const auto ringed = [this](const char *within) {
            QQuickItem *f = focused();
            if (!f || !named(f, within) || !shown(f)) return false;
            return named(f, "shell-tab-bar") ? f->property("showCursor").toBool() : showsFocus(f);
        };
        const struct {
            const char *location;
            const char *from;
            const char *to;
        } walks[] = {{"/settings", "shell-sidebar", "shell-tab-bar"}, {"/movie/mv1", "detailContent", "detailContent"}};
        for (const auto &walk : walks) {
            QVERIFY(start(language, size, QString::fromLatin1(walk.location)));
            QVERIFY2(m_keys.waitFor([this] { return findShown(m_window->contentItem(), QStringLiteral("detailShimmer")) == nullptr; }), where());
            if (qstrcmp(walk.from, "detailContent") == 0) {
                // A card of the related films beside the main column.
                QVERIFY2(m_keys.tabTo([](QQuickItem *f) {
                             SectionFocusArea *section = SectionFocusArea::sectionOf(f);
                             return section && section->sectionId().endsWith(QLatin1String(":related-side"));
                         }),
                         where());
            } else {
                QVERIFY2(m_keys.tabTo([&](QQuickItem *f) { return named(f, walk.from) != nullptr; }), where());
            }
            QVERIFY2(ringed(walk.from), where());
            m_window->resize(560, size.height());
            QVERIFY2(m_keys.waitFor([&] { return ringed(walk.to); }), where());
            QVERIFY(settle());
            QVERIFY2(ringed(walk.to), where());
            keepScreenshot(QStringLiteral("narrowed-") + QString::fromLatin1(walk.location).mid(1).replace('/', '-'));
            QQuickItem *before = focused();
            key(qstrcmp(walk.to, "shell-tab-bar") == 0 ? Qt::Key_Up : Qt::Key_Down);
            QVERIFY2(m_keys.waitFor([&] { return focused() && focused() != before && shown(focused()); }), where());
            m_window->resize(size);
            QVERIFY(settle());
        }
    }

    // Tab through the filter sheet: every stop is shown.
    void filterSheetTabsOverShownItems_data() { cases(); }
    void filterSheetTabsOverShownItems() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore?tab=movies")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("explore-filters-button"); }),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(m_keys.waitFor([this] { return named(focused(), "app-sheet") != nullptr; }), where());
        QVERIFY(settle());
        QSet<QQuickItem *> seen;
        for (int i = 0; i < WindowKeys::kMaxTabs && !seen.contains(focused()); ++i) {
            QQuickItem *f = focused();
            seen.insert(f);
            QVERIFY2(named(f, "app-sheet"), where());
            QVERIFY2(m_keys.waitFor([&] { return shown(f); }), where());
            // The last picture kept is of the stop furthest down the sheet.
            keepScreenshot(QStringLiteral("filter-sheet"));
            key(Qt::Key_Tab);
            QVERIFY(settle());
        }
        QVERIFY2(seen.size() > 3, where());
    }
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velnoria"));
    vel::InputModality::instance();
    vel::appLanguage().setCode(QStringLiteral("en"));
    TestKeyboardFocus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_keyboard_focus.moc"

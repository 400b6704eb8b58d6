// Measured places of pages on the real root window (Main.qml with the
// shell), in both languages and widths: the artist's releases on the shared
// card grid with their gaps, the end of Home at the dock, one-line titles in
// a detail page's side column.

#include "app/app_fonts.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/downloads/download_store.h"
#include "core/notifications/chrome_toasts.h"
#include "core/theme/theme.h"
#include "core/bootstrap/app_preferences.h"
#include "core/storage/preferences_store.h"
#include "core/platform/profile_storage.h"
#include "core/utils/logging.h"
#include "app_window_rig.h"
#include "support/downloads_scene_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"
#include "support/unwritable_folder.h"

#include <QDir>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <clocale>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

class TestPageLayout : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    std::unique_ptr<DownloadsSceneRig> m_downloads;
    int m_refusing = 0;

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location, 2);
    }
    // The top of `item` less the bottom of `above`, in the scene.
    static qreal gap(QQuickItem *above, QQuickItem *item) {
        return sceneRect(item).top() - sceneRect(above).bottom();
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
    }
    void cleanupTestCase() {
        closeWindow();
        installDownloadStore(nullptr);
        m_downloads.reset();
        appLanguage().setCode(QStringLiteral("en"));
    }
    void init() { m_guard->clear(); }
    void cleanup() {
        settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // The releases use the grid every card page uses, for the width the
    // section gives them: type chips, 8, sort chips, 16, the grid, 16, the
    // pager.
    void artistReleasesGrid_data() { WindowKeys::addLanguageRows(true); }
    void artistReleasesGrid() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/artist/ar1")));
        QQuickItem *grid = nullptr;
        QVERIFY2(waitFor([&] {
                     grid = item(QStringLiteral("artist-catalog-grid"));
                     return grid && grid->height() > 0;
                 }),
                 "the releases grid never showed");
        QQuickItem *body = named(grid, "artist-catalog-body");
        QVERIFY(body);
        const CardGridLayout expected = CardGridLayout::forWidth(body->width());
        QCOMPARE(grid->property("columns").toInt(), expected.columns);
        const QList<QQuickItem *> cards = grid->childItems();
        QVERIFY(!cards.isEmpty());
        QCOMPARE(cards.first()->width(), expected.cardWidth);

        // The grid is the releases' focus section; the column holds that.
        QQuickItem *cardsBox = named(grid, "artist-catalog-cards");
        QVERIFY(cardsBox);
        const QList<QQuickItem *> parts = body->childItems();
        const qsizetype at = parts.indexOf(cardsBox);
        QVERIFY(at >= 3);
        // Type chips, spacer, sort chips, spacer, the empty box, the grid.
        QQuickItem *sortChips = parts.at(2);
        QCOMPARE(gap(sortChips, cardsBox), 16.0);
        QCOMPARE(gap(parts.at(0), sortChips), 8.0);
        // One page of releases shows no pager; the column keeps its place.
        QQuickItem *pager = parts.constLast();
        QCOMPARE(pager->objectName(), QStringLiteral("artist-catalog-pager"));
        if (pager->isVisible() && pager->height() > 0) QCOMPARE(gap(cardsBox, pager), 16.0);
    }

    // Home ends with the bottom safe area, nothing more: the shell ends its
    // pages where the controls floating at the bottom begin, so no spacer
    // stands for them.
    void homeEndsAtTheDock_data() { WindowKeys::addLanguageRows(true); }
    void homeEndsAtTheDock() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/")));
        QQuickItem *spacer = nullptr;
        QVERIFY(waitFor([&] { return (spacer = findShown(m_window->contentItem(),
                                                        QStringLiteral("home-bottom-spacer"))) != nullptr; }));
        QCOMPARE(spacer->height(), 0.0);
    }

    // No row of a page lies under the Downloads button or the dock at any
    // scroll offset: the page's area ends above both.
    void pagesEndAboveTheFloatingControls_data() { WindowKeys::addLanguageRows(true); }
    void pagesEndAboveTheFloatingControls() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        QQuickItem *content = item(QStringLiteral("shell-content"));
        QQuickItem *fab = nullptr;
        QVERIFY2(waitFor([&] { return (fab = item(QStringLiteral("app-shell-downloads-fab-slot"))) != nullptr; }),
                 "the Downloads button never showed");
        QVERIFY(content);
        QVERIFY2(sceneRect(content).bottom() <= sceneRect(fab).top(),
                 qPrintable(QStringLiteral("the page ends at %1, the button starts at %2")
                                .arg(sceneRect(content).bottom()).arg(sceneRect(fab).top())));
        if (QQuickItem *dock = item(QStringLiteral("shell-dock")))
            QVERIFY(sceneRect(content).bottom() <= sceneRect(dock).top());
    }

    // Settings keeps 20 free at each side of its column, as the account
    // pages do, narrow and wide.
    void settingsKeepsItsSideMargins_data() { WindowKeys::addLanguageRows(true); }
    void settingsKeepsItsSideMargins() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/settings")));
        QQuickItem *list = nullptr;
        QVERIFY(waitFor([&] { return (list = item(QStringLiteral("settings-list"))) != nullptr; }));
        QQuickItem *column = named(list, "capped-column");
        QVERIFY(column);
        QCOMPARE(sceneRect(list).left() - sceneRect(column).left(), 20.0);
        QCOMPARE(sceneRect(column).right() - sceneRect(list).right(), 20.0);
    }

    // A toast at the top leaves the page's title readable: it stands below
    // the header, over the page rather than the sidebar.
    void toastsStandClearOfTheHeader_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        for (const char *where : {"/settings", "/releases", "/downloads"}) {
            QTest::addRow("English, wide, %s", where) << "en" << QSize(1280, 800) << where;
            QTest::addRow("Persian, narrow, %s", where) << "fa" << QSize(560, 800) << where;
        }
        QTest::addRow("Persian, wide, /") << "fa" << QSize(1280, 800) << "/";
    }
    void toastsStandClearOfTheHeader() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, location);
        QVERIFY(start(language, size, location));
        QQuickItem *title = nullptr;
        const QString titleName = location == QLatin1String("/") ? QStringLiteral("home-title")
                                                                  : QStringLiteral("page-title");
        QVERIFY2(waitFor([&] { return (title = item(titleName)) != nullptr; }), "the page's title never showed");
        chrome::ChromeToasts::instance().show(QStringLiteral("Link copied"));
        QQuickItem *toast = nullptr;
        QVERIFY(waitFor([&] { return (toast = item(QStringLiteral("shell-toast"))) != nullptr; }));
        QVERIFY2(!sceneRect(toast).intersects(sceneRect(title)),
                 qPrintable(QStringLiteral("the toast %1,%2 %3x%4 covers the title")
                                .arg(sceneRect(toast).x()).arg(sceneRect(toast).y())
                                .arg(sceneRect(toast).width()).arg(sceneRect(toast).height())));
        QQuickItem *content = item(QStringLiteral("shell-content"));
        QVERIFY(sceneRect(content).contains(sceneRect(toast)));
        m_keys.keepScreenshot(QStringLiteral("toast") + QString(location).replace(QLatin1Char('/'), QLatin1Char('-')));
        QMetaObject::invokeMethod(toast, "dismiss");
    }

    // Preferences whose file refuses this run's writes (a file set read-only,
    // a commit held up by another program's lock) bring up the notice that
    // nothing is kept, in the app's language, above the page rather than
    // over its title; a commit that goes through again takes it away.
    void preferencesThatKeepNothingBringUpTheNotice_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("wording");
        const QString en = QStringLiteral("This profile can't be saved to. Nothing you change here will be kept.");
        const QString fa =
            QStringLiteral("در این پروفایل نمی‌توان چیزی ذخیره کرد. هیچ تغییری در اینجا نگه داشته نمی‌شود.");
        for (const char *refusal : {"read-only file", "refused commit"}) {
            QTest::addRow("English, wide, %s", refusal) << "en" << QSize(1280, 800) << refusal << en;
            QTest::addRow("Persian, narrow, %s", refusal) << "fa" << QSize(560, 800) << refusal << fa;
        }
    }
    void preferencesThatKeepNothingBringUpTheNotice() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, refusal);
        QFETCH(QString, wording);
        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        QQuickItem *title = nullptr;
        QVERIFY2(waitFor([&] { return (title = item(QStringLiteral("page-title"))) != nullptr; }),
                 "the page's title never showed");
        QVERIFY2(!item(QStringLiteral("profile-read-only-notice")), "the notice shows before anything refused a write");

        const QString dir = tempRoot() + QStringLiteral("/refusing-") + QString::number(++m_refusing);
        const QString file = dir + QStringLiteral("/preferences.sqlite");
        QVERIFY(QDir().mkpath(dir));
        {
            auto earlier = PreferencesStore::open(file);
            earlier->setBool(QStringLiteral("onboarding.completed"), true);
            QVERIFY(earlier->flush());
        }
        UnwritableFolder readOnlyFile;
        std::optional<QSqlDatabase> holder;
        const auto release = qScopeGuard([&] {
            if (holder) holder->rollback(), holder->close();
            holder.reset();
            QSqlDatabase::removeDatabase(QStringLiteral("lock-holder"));
        });
        std::unique_ptr<PreferencesStore> store;
        setPrintSink([](const QString &) {});
        const auto quiet = qScopeGuard([] { setPrintSink(nullptr); });
        if (refusal == QLatin1String("read-only file")) {
            // The file alone: its folder can still be written.
            if (const QString why = readOnlyFile.make(file); !why.isEmpty()) QSKIP(qPrintable(why));
            QVERIFY(QFileInfo(dir).isWritable());
            store = PreferencesStore::open(file);
            QVERIFY(store->getBool(QStringLiteral("onboarding.completed")));
        } else {
            store = PreferencesStore::open(file);
            holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock-holder"));
            holder->setDatabaseName(file);
            QVERIFY(holder->open() && holder->transaction() &&
                    QSqlQuery(*holder).exec(QStringLiteral("INSERT INTO prefs VALUES ('theirs', 1, 'x')")));
        }
        profileStorage().watch(store.get());
        const auto back = qScopeGuard([] { profileStorage().watch(&appPreferences()); });
        store->setString(QStringLiteral("settings.language_code"), language);
        QVERIFY2(!store->flush() || refusal == QLatin1String("read-only file"), "the commit went through the lock");

        QQuickItem *notice = nullptr;
        QVERIFY2(waitFor([&] { return (notice = item(QStringLiteral("profile-read-only-notice"))) != nullptr; }),
                 "the notice did not show");
        QCOMPARE(item(QStringLiteral("profile-read-only-text"))->property("text").toString(), wording);
        QVERIFY(settle());
        m_keys.keepScreenshot(QStringLiteral("notice-") + QString(refusal).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString hit = overlappedBy(m_window->contentItem(), sceneRect(notice), notice);
        QVERIFY2(hit.isEmpty(), qPrintable(QStringLiteral("the notice covers ") + hit));
        QVERIFY(sceneRect(title).top() >= sceneRect(notice).bottom());

        if (refusal == QLatin1String("refused commit")) {
            holder->rollback();
            store->setInt(QStringLiteral("history.count"), 1);
            QVERIFY(store->flush());
            QVERIFY2(waitFor([&] { return !item(QStringLiteral("profile-read-only-notice")); }),
                     "the notice stayed once the writes went through again");
        }
    }

    // The downloads page keeps 20 free at its sides, as the account pages
    // do: on a narrow window a row (and the ring of the row holding focus)
    // stands clear of the window's edges.
    void downloadsKeepTheirSideMargin_data() { WindowKeys::addLanguageRows(true); }
    void downloadsKeepTheirSideMargin() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Kept for the whole run: a page left behind may still read it.
        if (!m_downloads) {
            m_downloads = std::make_unique<DownloadsSceneRig>();
            m_downloads->populate();
        }
        installDownloadStore(&m_downloads->store());
        const auto uninstall = qScopeGuard([this] {
            appRouter().go(QStringLiteral("/settings"));
            settle();
            installDownloadStore(nullptr);
        });
        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        QQuickItem *row = nullptr;
        QVERIFY2(waitFor([&] { return (row = item(QStringLiteral("download-row-ep1"))) != nullptr && row->width() > 0; }),
                 "the first row never showed");
        QQuickItem *column = named(row, "capped-column");
        QQuickItem *list = named(row, "downloads-list");
        QVERIFY(column && list);
        QCOMPARE(sceneRect(row).left() - sceneRect(column).left(), 20.0);
        QCOMPARE(sceneRect(column).right() - sceneRect(row).right(), 20.0);
        // The ring drawn around the row lies inside the list that clips it.
        const qreal ring = row->property("frameInset").toReal();
        QVERIFY(ring > 0);
        QVERIFY(sceneRect(row).left() - ring >= sceneRect(list).left());
        QVERIFY(sceneRect(row).right() + ring <= sceneRect(list).right());
        m_keys.keepScreenshot(QStringLiteral("downloads-margin"));
    }

    // An artist with no followers line has the action bar alone under the
    // subtitle: one gap of 12, not two.
    void artistActionBarAloneUnderTheSubtitle_data() { WindowKeys::addLanguageRows(false); }
    void artistActionBarAloneUnderTheSubtitle() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/artist/ar1")));
        QQuickItem *spacer = nullptr;
        QVERIFY2(waitFor([&] {
                     spacer = item(QStringLiteral("detail-hero-extra-gap"));
                     return spacer && spacer->parentItem()->height() > 0;
                 }),
                 "the artist's hero never showed");
        const QList<QQuickItem *> parts = spacer->parentItem()->childItems();
        const qsizetype at = parts.indexOf(spacer);
        QVERIFY(at >= 3 && at + 1 < parts.size());
        QQuickItem *extra = parts.at(at - 1);
        QVERIFY2(!extra->isVisible(), "the sample artist has a followers line; this case needs one without");
        QQuickItem *subtitle = parts.at(at - 3);
        QQuickItem *actions = parts.at(at + 1);
        QCOMPARE(gap(subtitle, actions), 12.0);
    }

    // The episode block: 10 above the episode count under the season pills;
    // a series with nothing to list shows its empty state at the block's top.
    void seriesEpisodeBlockGaps_data() { WindowKeys::addLanguageRows(false); }
    void seriesEpisodeBlockGaps() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/series/sr1")));
        QQuickItem *count = nullptr;
        QVERIFY2(waitFor([&] { return (count = item(QStringLiteral("series-episode-count"))) != nullptr; }),
                 "the episode count never showed");
        QQuickItem *block = named(count, "series-episode-block");
        QVERIFY(block);
        QQuickItem *pills = block->childItems().first();
        QCOMPARE(gap(pills, count), 10.0);

        QVERIFY(start(language, size, QStringLiteral("/series/sr2")));
        QQuickItem *empty = nullptr;
        QVERIFY2(waitFor([&] { return (empty = item(QStringLiteral("episodesComingSoon"))) != nullptr; }),
                 "the empty state never showed");
        block = named(empty, "series-episode-block");
        QVERIFY(block);
        QQuickItem *emptyView = empty;
        while (emptyView->parentItem() != block) emptyView = emptyView->parentItem();
        QCOMPARE(sceneRect(emptyView).top(), sceneRect(block).top());
    }

    // Home's rails, the window narrowed under them, start at the leading
    // edge of the narrow page, before any card takes the focus: the first
    // card stands one page padding in from the rail's leading side.
    void homeRailsFollowANarrowedWindow_data() { WindowKeys::addLanguageRows(false); }
    void homeRailsFollowANarrowedWindow() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/")));
        const bool rtl = language == QLatin1String("fa");
        const auto rails = [this] {
            QList<QQuickItem *> found;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
                if (!i->isVisible()) return;
                if (i->objectName() == QLatin1String("railList")) found.append(i);
                for (QQuickItem *c : i->childItems()) walk(c);
            };
            walk(m_window->contentItem());
            return found;
        };
        // Where the first card stands from the rail's leading side, less the
        // padding the rail keeps there; every rail shown, described.
        const auto misplaced = [&] {
            QString out;
            for (QQuickItem *list : rails()) {
                QQuickItem *rail = list->parentItem();
                QQuickItem *card = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, card), Q_ARG(int, 0));
                if (!card || !rail) continue;
                const QRectF r = sceneRect(list);
                const QRectF c = sceneRect(card);
                const qreal from = rtl ? r.right() - c.right() : c.left() - r.left();
                const qreal padding = rail->property(rtl ? "rightPadding" : "leftPadding").toReal();
                if (qAbs(from - padding) > 0.5)
                    out += QStringLiteral("rail %1: first card %2 from the leading side, not %3 (cx %4 ox %5 cw %6 w %7 lm %8 rm %9); ")
                               .arg(rail->property("railId").toString()).arg(from).arg(padding)
                               .arg(list->property("contentX").toReal()).arg(list->property("originX").toReal())
                               .arg(list->property("contentWidth").toReal()).arg(list->width())
                               .arg(list->property("leftMargin").toReal()).arg(list->property("rightMargin").toReal());
            }
            return out;
        };
        QVERIFY2(waitFor([&] { return rails().size() >= 2; }), "Home showed no rails");
        QVERIFY(settle());
        QVERIFY2(misplaced().isEmpty(), qPrintable(misplaced()));
        m_window->resize(560, size.height());
        QVERIFY(waitFor([&] { return m_window->contentItem()->width() == 560; }));
        QVERIFY(settle());
        const QString wrong = misplaced();
        m_keys.keepScreenshot(QStringLiteral("home-narrowed"));
        m_window->resize(size);
        QVERIFY(settle());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // What a person sees of the focused item's ring on Explore, Tab by Tab
    // from the page's start: the first result card and the facet bar's chip
    // and "Clear all", each whole inside every view that clips it.
    void exploreRingsAreWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("stop");
        for (const char *language : {"en", "fa"})
            for (const QSize size : {QSize(560, 900), QSize(1280, 800)}) {
                const QByteArray row = QByteArray(language) + ", " + QByteArray::number(size.width());
                QTest::addRow("%s, first result", row.constData())
                    << language << size << "/explore?tab=movies&q=a" << "explore-results-grid";
                QTest::addRow("%s, first podcast", row.constData())
                    << language << size << "/explore?tab=podcasts&q=a" << "explore-results-grid";
                QTest::addRow("%s, facet chip", row.constData())
                    << language << size << "/explore?tab=movies&q=a&f_genre=drama" << "explore-facet-";
                QTest::addRow("%s, clear all", row.constData())
                    << language << size << "/explore?tab=movies&q=a&f_genre=drama" << "explore-facet-clear";
            }
    }
    void exploreRingsAreWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, location);
        QFETCH(QString, stop);
        QVERIFY(start(language, size, location));
        // "explore-facet-" alone names the first facet chip.
        const auto reached = [&](QQuickItem *f) {
            return ancestor(f, [&](QQuickItem *p) {
                       const QString n = p->objectName();
                       return stop == QLatin1String("explore-facet-")
                                  ? n.startsWith(stop) && n != QLatin1String("explore-facet-clear") &&
                                        n != QLatin1String("explore-facet-bar-row")
                                  : n == stop;
                   }) != nullptr;
        };
        QVERIFY2(m_keys.tabTo(reached), m_keys.whereText());
        QVERIFY(settle());
        QQuickItem *f = m_keys.focused();
        QVERIFY2(showsFocus(f), m_keys.whereText());
        // The ring: the item's own edge, or the frame drawn outside it.
        QRectF ring = sceneRect(f);
        const std::function<void(QQuickItem *)> frames = [&](QQuickItem *i) {
            if (i->objectName() == QLatin1String("focusFrame") && i->isVisible()) ring |= sceneRect(i);
            for (QQuickItem *c : i->childItems()) frames(c);
        };
        frames(f);
        m_keys.keepScreenshot(QStringLiteral("explore-ring-") + QString(stop).remove(QStringLiteral("explore-")));
        // The ring holds all the item shows: its title and every line under it.
        const std::function<void(QQuickItem *)> texts = [&](QQuickItem *t) {
            if (!t->isVisible()) return;
            if (t->inherits("QQuickText") && !t->property("text").toString().isEmpty())
                QVERIFY2(ring.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(t)),
                         qPrintable(QStringLiteral("\"%1\" stands outside the ring").arg(t->property("text").toString())));
            for (QQuickItem *c : t->childItems()) texts(c);
        };
        texts(f);
        for (QQuickItem *p = f->parentItem(); p; p = p->parentItem())
            if (p->clip())
                QVERIFY2(sceneRect(p).adjusted(-0.5, -0.5, 0.5, 0.5).contains(ring),
                         qPrintable(QStringLiteral("the ring at %1,%2 %3x%4 is cut by %5 at %6,%7 %8x%9")
                                        .arg(ring.x()).arg(ring.y()).arg(ring.width()).arg(ring.height())
                                        .arg(QString::fromLatin1(p->metaObject()->className()))
                                        .arg(sceneRect(p).x()).arg(sceneRect(p).y())
                                        .arg(sceneRect(p).width()).arg(sceneRect(p).height())));
    }

    // Each label of Explore's tab row is drawn inside its segment's pill,
    // the Persian ones with a zero-width non-joiner ("پادکست‌ها") too.
    void exploreTabLabelsInsideTheirPills_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char *language : {"en", "fa"})
            for (const int width : {560, 720, 1280})
                QTest::addRow("%s, %d", language, width) << language << QSize(width, 800);
    }
    void exploreTabLabelsInsideTheirPills() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore?tab=podcasts&q=a")));
        QQuickItem *row = nullptr;
        QVERIFY(waitFor([&] { return (row = item(QStringLiteral("explore-tab-row"))) != nullptr; }));
        QVERIFY(settle());
        int segments = 0;
        QString out;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName().startsWith(QLatin1String("segment-"))) {
                ++segments;
                // The selected segment's pill: 3 inside the segment.
                const QRectF pill = sceneRect(i).adjusted(3, 3, -3, -3);
                const std::function<void(QQuickItem *)> texts = [&](QQuickItem *t) {
                    if (t->inherits("QQuickText") && t->isVisible()) {
                        const qreal drawn = t->property("contentWidth").toReal();
                        const QRectF r = sceneRect(t);
                        const qreal left = r.center().x() - drawn / 2;
                        if (left < pill.left() - 0.5 || left + drawn > pill.right() + 0.5 || drawn > r.width() + 0.5)
                            out += QStringLiteral("\"%1\" drawn %2 wide in a box %3 wide, a pill %4 wide; ")
                                       .arg(t->property("text").toString()).arg(drawn).arg(r.width()).arg(pill.width());
                    }
                    for (QQuickItem *c : t->childItems()) texts(c);
                };
                texts(i);
            }
            for (QQuickItem *c : i->childItems()) walk(c);
        };
        walk(row);
        m_keys.keepScreenshot(QStringLiteral("explore-tab-row"));
        QVERIFY(segments >= 7);
        QVERIFY2(out.isEmpty(), qPrintable(out));
    }

    // Related items in a film's side column are titled on one line.
    void relatedTitlesOnOneLine_data() { WindowKeys::addLanguageRows(false); }
    void relatedTitlesOnOneLine() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/movie/mv1")));
        QQuickItem *title = nullptr;
        QVERIFY2(waitFor([&] { return (title = item(QStringLiteral("related-title"))) != nullptr; }),
                 "no related item showed");
        QCOMPARE(title->property("maximumLineCount").toInt(), 1);
        QCOMPARE(title->property("lineCount").toInt(), 1);
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestPageLayout)
#include "tst_page_layout.moc"

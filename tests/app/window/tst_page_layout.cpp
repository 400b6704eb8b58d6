// Measured places of pages on the real root window (Main.qml with the
// shell), in both languages and widths: the artist's releases on the shared
// card grid with their gaps, the end of Home at the dock, one-line titles in
// a detail page's side column.

#include "app/app_fonts.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/theme/theme.h"
#include "app_window_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <clocale>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

class TestPageLayout : public QObject, public KeyedWindowFixture {
    Q_OBJECT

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

    // Home ends with the dock's clearance and the bottom safe area, nothing
    // more: with nothing playing in the wide layout, the last rail ends the
    // page.
    void homeEndsAtTheDock_data() { WindowKeys::addLanguageRows(true); }
    void homeEndsAtTheDock() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/")));
        QQuickItem *spacer = nullptr;
        QVERIFY(waitFor([&] { return (spacer = findShown(m_window->contentItem(),
                                                        QStringLiteral("home-bottom-spacer"))) != nullptr; }));
        // The tab bar is the narrow layout's dock; the sidebar layouts dock
        // nothing while nothing plays.
        const qreal dock = size.width() >= 600 ? 0.0 : 68.0;
        QCOMPARE(spacer->height(), dock);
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

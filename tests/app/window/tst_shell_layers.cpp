// What floats over the pages of the real root window (Main.qml with the
// shell), steered by keys sent to the window with real libmpv playing the
// sample media: no player layer before anything plays, the mini player's
// place and its play button, focus back on the mini player after the full
// player it opened closes, and the last rows of long pages scrolled clear of
// the Downloads button and the mini player. English and Persian, wide and
// narrow.

#include "app/app_fonts.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/session/player_overlay_controller.h"
#include "core/widgets/download_bulb_notification/download_bulb.h"
#include "app_window_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <clocale>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {

// Every item drawn under `root`, `root` included.
QList<QQuickItem *> drawnUnder(QQuickItem *root) {
    QList<QQuickItem *> all{root};
    for (qsizetype i = 0; i < all.size(); ++i) all.append(all.at(i)->childItems());
    return all;
}

QQuickItem *itemNamed(QQuickItem *root, const char *name) {
    for (QQuickItem *item : drawnUnder(root))
        if (item->objectName() == QLatin1String(name)) return item;
    return nullptr;
}

// The one of the items called `name` that a person sees.
QQuickItem *shownNamed(QQuickWindow *window, const char *name) {
    for (QQuickItem *item : drawnUnder(window->contentItem()))
        if (item->objectName() == QLatin1String(name) && item->isVisible() && item->width() > 0 && item->opacity() > 0)
            return item;
    return nullptr;
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item) {
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == ancestor) return true;
    return false;
}
} // namespace

class TestShellLayers : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    WindowKeys m_keys;

    QQuickItem *focused() const { return m_keys.focused(); }
    const char *where() const { return m_keys.whereText(); }
    bool settle() { return m_keys.settle(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { m_keys.key(key, modifiers); }
    bool waitFor(const std::function<bool()> &condition) { return m_keys.waitFor(condition); }
    static bool named(QQuickItem *item, const char *name) { return vel::test::named(item, name) != nullptr; }

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location, 2);
    }

    // Plays the page's item by keys: Tab to its Play button and Enter; a
    // full player that opens on it is closed again with Escape.
    bool playFromPage() {
        if (!m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("detail-play"); })) return false;
        key(Qt::Key_Return);
        if (!waitFor([] { return demoPlayback().hasStarted() && !demoPlayback().phase().pendingItem(); })) return false;
        settle();
        if (demoPlayerOverlay().isOpen()) {
            key(Qt::Key_Escape);
            if (!waitFor([] { return !demoPlayerOverlay().isOpen(); })) return false;
        }
        return settle();
    }

    void keepScreenshot(const QString &name) const { m_keys.keepScreenshot(name); }

    static void cases() { WindowKeys::addLanguageRows(true); }

private slots:
    void initTestCase() {
        loadAppFonts();
        useRealPlaybackEngine();
        playbackDefaults().realEngineAudioOutput = QStringLiteral("null");
        m_window = test::openKeyedAppWindow(m_guard, m_engine, m_keys);
        QVERIFY2(m_window, "the app window did not open, show, take the keys and draw");
    }

    void cleanupTestCase() {
        demoPlayerOverlay().close();
        demoPlayback().closeSession();
        test::closeKeyedAppWindow(m_guard, m_engine);
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() { m_guard->clear(); }
    void cleanup() {
        demoPlayerOverlay().close();
        settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // Before anything plays no part of the player is drawn, also while the
    // window grows as it does at start-up.
    void noPlayerLayerBeforeAPlay() {
        QVERIFY(!demoPlayback().hasStarted());
        QQuickItem *layer = itemNamed(m_window->contentItem(), "shell-player-layer");
        QVERIFY(layer);
        bool seen = layer->isVisible();
        const auto watch = connect(layer, &QQuickItem::visibleChanged, this, [&] { seen = seen || layer->isVisible(); });
        for (const QSize size : {QSize(1280, 200), QSize(1280, 800), QSize(560, 300), QSize(560, 800)}) {
            m_window->resize(size);
            // Longer than the player's slide.
            QVERIFY(waitForFrames(m_window, 24));
        }
        disconnect(watch);
        QVERIFY2(!seen, "a player layer showed with nothing played");
        QVERIFY(!demoPlayback().hasStarted());
    }

    // The pill in the sidebar layouts: 340 wide, 24 from the content's
    // trailing edge and from the bottom; docked above the tab bar with its
    // own insets when narrow. It is opaque.
    void miniPlayerPlace_data() { cases(); }
    void miniPlayerPlace() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/track/sg5")));
        QVERIFY2(playFromPage(), where());
        QQuickItem *pill = shownNamed(m_window, "glass-mini-player-pill");
        QVERIFY(pill);
        const QRectF at = sceneRect(pill);
        const bool rtl = language == QLatin1String("fa");
        if (size.width() >= 600) {
            QCOMPARE(at.width(), 340.0);
            QCOMPARE(rtl ? at.left() : size.width() - at.right(), 24.0);
            QCOMPARE(size.height() - at.bottom(), 24.0);
        } else {
            QQuickItem *tabs = shownNamed(m_window, "app-shell-tab-bar-slot");
            QVERIFY(tabs);
            QCOMPARE(at.left(), 20.0);
            QCOMPARE(size.width() - at.right(), 20.0);
            QCOMPARE(sceneRect(tabs).top() - at.bottom(), 2.0);
        }
        QCOMPARE(pill->property("color").value<QColor>().alphaF(), 1.0);
        keepScreenshot(QStringLiteral("mini-player"));
    }

    // The mini player's play button pauses a song where it is; for a film it
    // opens the full player instead of playing behind it.
    void miniPlayButton_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void miniPlayButton() {
        QFETCH(QString, language);
        const auto onToggle = [](QQuickItem *f) { return f->objectName() == QLatin1String("glass-mini-player-toggle"); };
        QVERIFY(start(language, QSize(1280, 800), QStringLiteral("/track/sg5")));
        QVERIFY2(playFromPage(), where());
        QVERIFY(waitFor([] { return demoPlayback().isPlaying(); }));
        QVERIFY2(m_keys.pressUntil(onToggle, Qt::Key_Backtab), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        QVERIFY(settle());
        QVERIFY2(!demoPlayerOverlay().isOpen(), "a song's play button opened the player");

        QVERIFY(start(language, QSize(1280, 800), QStringLiteral("/movie/mv1")));
        QVERIFY2(playFromPage(), where());
        QCOMPARE(demoPlayback().currentItem().kind(), MediaKind::Movie);
        QVERIFY2(m_keys.pressUntil(onToggle, Qt::Key_Backtab), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoPlayerOverlay().isOpen(); }), "a film's play button did not open the player");
        QVERIFY(settle());
        demoPlayback().closeSession();
    }

    // A download's bulb flies to where the Downloads button stands now: with
    // a mini player below it the button stands higher, on the left in
    // Persian.
    void downloadBulbEndsOnTheDownloadsButton_data() { cases(); }
    void downloadBulbEndsOnTheDownloadsButton() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/track/sg5")));
        QVERIFY2(playFromPage(), where());
        QQuickItem *button = shownNamed(m_window, "app-shell-downloads-fab-slot");
        QVERIFY(button);
        // Past the button's rise over the mini player.
        QVERIFY(waitForFrames(m_window, 24));
        const QPointF centre = sceneRect(button).center();
        DownloadBulb::instance().fireInWindow(m_window, QPointF(size.width() / 2.0, 100));
        QCOMPARE(DownloadBulb::instance().flying(), 1);
        QQuickItem *bulb = nullptr;
        for (QQuickItem *child : m_window->contentItem()->childItems())
            if (child->property("target").canConvert<QPointF>() && child->property("origin").isValid()) bulb = child;
        QVERIFY(bulb);
        keepScreenshot(QStringLiteral("download-bulb"));
        const QPointF target = bulb->property("target").toPointF();
        QVERIFY2(QLineF(target, centre).length() < 0.5,
                 qPrintable(QStringLiteral("the bulb flies to %1,%2, the button's centre is %3,%4")
                                .arg(target.x()).arg(target.y()).arg(centre.x()).arg(centre.y())));
        QVERIFY(waitFor([] { return DownloadBulb::instance().flying() == 0; }));
        demoPlayback().closeSession();
    }

    // The full player opened from the mini player gives the focus back to
    // the pill when it closes, and the pill shows it.
    void closingThePlayerFocusesTheMiniPlayer_data() { cases(); }
    void closingThePlayerFocusesTheMiniPlayer() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/track/sg5")));
        QVERIFY2(playFromPage(), where());
        const auto onPill = [](QQuickItem *f) { return f->objectName() == QLatin1String("glass-mini-player-pill"); };
        QVERIFY2(m_keys.pressUntil(onPill, Qt::Key_Backtab), where());
        QQuickItem *pill = focused();
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoPlayerOverlay().isOpen(); }), where());
        QVERIFY(settle());
        QVERIFY2(named(focused(), "player-overlay"), where());
        // The player has slid all the way in, so the pages under it are
        // hidden when Escape closes it.
        QQuickItem *layer = itemNamed(m_window->contentItem(), "shell-player-layer");
        QVERIFY(layer);
        QVERIFY2(waitFor([layer] { return layer->property("offset").toReal() <= 0; }), "the player never slid in");
        QVERIFY(waitForFrames(m_window, 2));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return !demoPlayerOverlay().isOpen(); }), where());
        // The player has slid away and the location lost its player keys.
        QVERIFY(waitForFrames(m_window, 24));
        QVERIFY2(!appRouter().location().contains(QLatin1String("player=")), qPrintable(appRouter().location()));
        QVERIFY2(focused() == pill, where());
        QVERIFY(InputModality::instance().isKeyDriven());
        // The kit's focus frame, 4 px outside the pill all round.
        auto *frame = pill->findChild<QQuickItem *>(QStringLiteral("focusFrame"));
        QVERIFY2(frame && pill->property("highlight").toBool(), "the focused pill shows no focus frame");
        QVERIFY2(waitFor([frame] { return frame->isVisible() && frame->opacity() > 0.99; }), "the frame never faded in");
        QCOMPARE(sceneRect(frame), sceneRect(pill).adjusted(-4, -4, 4, 4));
        keepScreenshot(QStringLiteral("mini-player-focus"));
        demoPlayback().closeSession();
    }

    // At the end of a long page every control lies clear of the Downloads
    // button and the mini player floating over it.
    void lastRowsClearFloatingControls_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        for (const char *location : {"/series/sr1", "/album/al1", "/artist/ar1", "/podcast/pc1"}) {
            QTest::addRow("%s English wide", location) << "en" << QSize(1280, 800) << QString::fromLatin1(location);
            QTest::addRow("%s Persian wide", location) << "fa" << QSize(1280, 800) << QString::fromLatin1(location);
            QTest::addRow("%s English narrow", location) << "en" << QSize(560, 800) << QString::fromLatin1(location);
            QTest::addRow("%s Persian narrow", location) << "fa" << QSize(560, 800) << QString::fromLatin1(location);
        }
    }
    void lastRowsClearFloatingControls() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, location);
        if (!demoPlayback().hasStarted()) {
            QVERIFY(start(language, size, QStringLiteral("/track/sg5")));
            QVERIFY2(playFromPage(), where());
        }
        QVERIFY(start(language, size, location));
        QQuickItem *content = itemNamed(m_window->contentItem(), "shell-content");
        QVERIFY(content);
        // The page's own vertical scroller: the largest one that scrolls.
        QQuickItem *scroller = nullptr;
        QVERIFY(waitFor([&] {
            scroller = nullptr;
            for (QQuickItem *f : drawnUnder(content)) {
                if (!f->inherits("QQuickFlickable") || !f->isVisible()) continue;
                if (f->property("contentHeight").toReal() <= f->height() + 1) continue;
                if (!scroller || f->height() * f->width() > scroller->height() * scroller->width()) scroller = f;
            }
            return scroller != nullptr;
        }));
        // A turn of the wheel, as a person starts to scroll (a page may hold
        // its top until then), then to the end until the page stops growing
        // under it.
        const QPointF middle = sceneRect(scroller).center();
        QWheelEvent wheel(middle, m_window->mapToGlobal(middle), QPoint(0, -120), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window, &wheel);
        QVERIFY(waitForFrames(m_window, 12));
        int still = 0;
        for (int i = 0; i < 200 && still < 3; ++i) {
            const qreal end = scroller->property("originY").toReal() + scroller->property("contentHeight").toReal() -
                              scroller->height();
            still = qFuzzyCompare(scroller->property("contentY").toReal() + 1, end + 1) ? still + 1 : 0;
            scroller->setProperty("contentY", end);
            QVERIFY(waitForFrames(m_window, 4));
        }
        QVERIFY2(still >= 3, qPrintable(location + QStringLiteral(" did not scroll to its end")));
        keepScreenshot(QStringLiteral("end") + QString(location).replace(QLatin1Char('/'), QLatin1Char('-')));
        QList<QRectF> floating;
        for (const char *name : {"app-shell-downloads-fab-slot", "glass-mini-player-pill"})
            if (QQuickItem *item = shownNamed(m_window, name)) floating.append(sceneRect(item));
        QCOMPARE(floating.size(), 2);
        const QRectF window(0, 0, m_window->width(), m_window->height());
        for (QQuickItem *item : drawnUnder(content)) {
            if (!isFocusCandidate(item) || !isAncestor(scroller, item) || item->opacity() <= 0) continue;
            const QRectF at = sceneRect(item).intersected(sceneRect(scroller)).intersected(window);
            if (at.isEmpty()) continue;
            for (const QRectF &over : floating)
                QVERIFY2(!at.intersects(over), qPrintable(QStringLiteral("%1 (%2) lies under a floating control on %3")
                                                             .arg(item->objectName(), item->metaObject()->className(), location)));
        }
    }
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velnoria"));
    std::setlocale(LC_NUMERIC, "C");
    vel::InputModality::instance();
    vel::appLanguage().setCode(QStringLiteral("en"));
    TestShellLayers tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_shell_layers.moc"

// How pages stand and read on the real root window (Main.qml with the shell),
// in both languages and widths: the "Offline" pill clear of the pages'
// titles, the rails' "See all" chevron pointing on in the reading direction,
// the sign-in pages' backdrop reaching the window's bottom behind the
// floating controls, the release cards clear of the window's edges, and an
// empty field's caret where its placeholder begins.

#include "app/app_fonts.h"
#include "core/data/demo_catalog.h"
#include "core/l10n/app_language.h"
#include "core/navigation/router.h"
#include "core/network/api_config.h"
#include "core/playback/control/playback_controller.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "app_window_rig.h"
#include "support/emulator.h"
#include "support/wait.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <cmath>
#include <optional>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
QString rectText(const QRectF &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
bool isA(const QQuickItem *item, const char *typePrefix) {
    return QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String(typePrefix));
}
// The shown items under `root` whose QML type starts with `typePrefix`.
void collectShown(QQuickItem *root, const char *typePrefix, QList<QQuickItem *> &out) {
    if (!root || !root->isVisible()) return;
    if (isA(root, typePrefix)) out << root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) collectShown(child, typePrefix, out);
}
// Whether the glyph drawn in `rect` of `image` points right: its apex, the
// middle rows' ink, stands right of the ends, the top and bottom rows' ink.
// Null when nothing is drawn there.
std::optional<bool> pointsRight(const QImage &image, const QRect &rect) {
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty()) return std::nullopt;
    const int background = qGray(image.pixel(area.topLeft()));
    double middle = 0, middleInk = 0, ends = 0, endsInk = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const double at = double(y - area.top()) / area.height();
        const bool inMiddle = at > 0.4 && at < 0.6;
        const bool atEnds = (at > 0.15 && at < 0.35) || (at > 0.65 && at < 0.85);
        if (!inMiddle && !atEnds) continue;
        for (int x = area.left(); x <= area.right(); ++x) {
            const double ink = std::abs(qGray(image.pixel(x, y)) - background);
            (inMiddle ? middle : ends) += ink * x;
            (inMiddle ? middleInk : endsInk) += ink;
        }
    }
    if (middleInk < 1 || endsInk < 1) return std::nullopt;
    return middle / middleInk > ends / endsInk;
}
// The item named `name` under `root`, shown or not.
QQuickItem *findNamed(QQuickItem *root, const char *name) {
    if (root->objectName() == QLatin1String(name)) return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *hit = findNamed(child, name)) return hit;
    return nullptr;
}
// The nearest item above `item` that clips what it holds, or null.
QQuickItem *clipper(QQuickItem *item) {
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip()) return p;
    return nullptr;
}
} // namespace

class TestPagePresentation : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    Emulator m_emulator;

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location, 2);
    }
    QQuickItem *waitForShown(const QString &name) {
        QQuickItem *found = nullptr;
        waitFor([&] { return (found = item(name)) != nullptr && found->width() > 0; });
        return found;
    }
    // The offline indicator, told what the connectivity status would say.
    void setOnline(bool online) {
        QQuickItem *pill = findNamed(m_window->contentItem(), "offline-pill");
        QVERIFY(pill);
        pill->parentItem()->setProperty("online", online);
        QVERIFY(settle());
    }
    void signIn() {
        if (demoAuthController().signedIn()) return;
        QVERIFY(waitForOrThrow(demoAuthController().login(QStringLiteral("keys@example.com"),
                                                          QStringLiteral("keys-pass-1"))));
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        // The app's own API client (the releases page's) answered by this
        // emulator, pointed there before anything builds it.
        QVERIFY2(ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1")),
                 qPrintable(m_emulator.tlsBaseUrl()));
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
    }
    void cleanupTestCase() {
        demoPlayback().closeSession();
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
        closeWindow();
        chrome::installSessionPort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }
    void init() { m_guard->clear(); }
    void cleanup() {
        settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // While offline the pill stands over no page's title: the page starts
    // below it. (A wide window centres a capped page's column, and with it
    // much of its title, right under the pill.)
    void offlinePillClearsTheTitles_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        for (const char *where : {"/downloads", "/settings", "/releases", "/"}) {
            QTest::addRow("English, wide, %s", where) << "en" << QSize(1280, 800) << where;
            QTest::addRow("Persian, wide, %s", where) << "fa" << QSize(1280, 800) << where;
            QTest::addRow("English, narrow, %s", where) << "en" << QSize(560, 800) << where;
            QTest::addRow("Persian, narrow, %s", where) << "fa" << QSize(560, 800) << where;
        }
    }
    void offlinePillClearsTheTitles() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, location);
        setOnline(false);
        const auto online = qScopeGuard([this] { setOnline(true); });
        QVERIFY(start(language, size, location));
        QQuickItem *title = waitForShown(location == QLatin1String("/") ? QStringLiteral("home-title")
                                                                         : QStringLiteral("page-title"));
        QVERIFY2(title, "the page's title never showed");
        QQuickItem *pill = item(QStringLiteral("offline-pill"));
        QVERIFY2(pill, "the offline pill does not show");
        m_keys.keepScreenshot(QStringLiteral("offline") + QString(location).replace(QLatin1Char('/'), QLatin1Char('-')));
        QVERIFY2(!sceneRect(pill).intersects(sceneRect(title)),
                 qPrintable(QStringLiteral("the pill %1 covers the title %2")
                                .arg(rectText(sceneRect(pill)), rectText(sceneRect(title)))));
        QQuickItem *content = item(QStringLiteral("shell-content"));
        QVERIFY(content);
        QVERIFY2(sceneRect(pill).bottom() <= sceneRect(content).top(),
                 qPrintable(QStringLiteral("the pill %1 lies over the page %2")
                                .arg(rectText(sceneRect(pill)), rectText(sceneRect(content)))));
    }

    // Online, nothing stands above the page: it starts at the window's top.
    void onlinePagesStartAtTheTop() {
        QVERIFY(start(QStringLiteral("en"), QSize(1280, 800), QStringLiteral("/downloads")));
        QQuickItem *content = item(QStringLiteral("shell-content"));
        QVERIFY(content);
        QCOMPARE(sceneRect(content).top(), 0.0);
    }

    // A rail's "See all" chip carries a chevron pointing on in the reading
    // direction: right in English, left in Persian, as the category rows'
    // chevrons do; also after the language changed under a page.
    void seeAllChevronPointsOn_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<bool>("offline");
        for (const char *where : {"/", "/library"}) {
            for (const bool switched : {false, true}) {
                const char *how = switched ? "switched" : "built";
                if (!switched) {
                    QTest::addRow("English, wide, %s", where) << "en" << QSize(1280, 800) << where << false << false;
                    QTest::addRow("English, narrow, %s", where) << "en" << QSize(560, 800) << where << false << false;
                }
                QTest::addRow("Persian, wide, %s, %s", where, how) << "fa" << QSize(1280, 800) << where << switched << false;
                QTest::addRow("Persian, narrow, %s, %s", where, how) << "fa" << QSize(560, 800) << where << switched << false;
            }
            // Built again from what the first visit left in the cache, with
            // the service out of reach.
            QTest::addRow("Persian, wide, %s, offline", where) << "fa" << QSize(1280, 800) << where << true << true;
            QTest::addRow("Persian, narrow, %s, offline", where) << "fa" << QSize(560, 800) << where << true << true;
        }
    }
    void seeAllChevronPointsOn() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, location);
        QFETCH(bool, switched);
        QFETCH(bool, offline);
        signIn();
        const QString other = language == QLatin1String("fa") ? QStringLiteral("en") : QStringLiteral("fa");
        QVERIFY(start(switched ? other : language, size, location));
        QQuickItem *chip = waitForShown(QStringLiteral("headerChip"));
        QVERIFY2(chip, "no See all chip showed");
        const auto online = qScopeGuard([this, offline] { if (offline) setOnline(true); });
        if (offline) {
            setOnline(false);
            appRouter().go(QStringLiteral("/settings"));
            QVERIFY(settle());
        }
        if (switched) {
            appLanguage().setCode(language);
            QVERIFY(settle());
        }
        if (offline) {
            appRouter().go(location);
            QVERIFY(settle());
        }
        QVERIFY(waitFor([&] { return (chip = item(QStringLiteral("headerChip"))) != nullptr; }));
        QVERIFY(settle());
        m_keys.keepScreenshot(QStringLiteral("see-all") + QString(location).replace(QLatin1Char('/'), QLatin1Char('-')) +
                              (offline ? QStringLiteral("-offline") : QString()));
        const QImage shot = m_window->grabWindow();
        const qreal ratio = shot.width() / qreal(m_window->width());
        const bool rtl = language == QLatin1String("fa");
        // Every chip in sight, not only the first rail's.
        QList<QQuickItem *> glyphs;
        collectShown(m_window->contentItem(), "KitGlyph", glyphs);
        collectShown(m_window->contentItem(), "KitIcon", glyphs);
        int checked = 0;
        for (QQuickItem *glyph : std::as_const(glyphs)) {
            if (glyph->property("name").toString() != QLatin1String("forward")) continue;
            QQuickItem *p = glyph->parentItem();
            while (p && p->objectName() != QLatin1String("headerChip")) p = p->parentItem();
            if (!p) continue;
            const qreal glyphSize = glyph->property("size").toReal();
            const QRectF box = sceneRect(glyph);
            // Only one in sight: inside the window and every view that clips.
            QRectF sight(QPointF(0, 0), QSizeF(m_window->size()));
            for (QQuickItem *c = clipper(glyph); c; c = clipper(c)) sight = sight.intersected(sceneRect(c));
            if (!sight.contains(box)) continue;
            QCOMPARE(glyph->property("mirrored").toBool(), rtl);
            const QRectF drawn(box.center().x() - glyphSize / 2, box.center().y() - glyphSize / 2, glyphSize, glyphSize);
            const QRect pixels(QPoint(qRound(drawn.left() * ratio), qRound(drawn.top() * ratio)),
                               QPoint(qRound(drawn.right() * ratio) - 1, qRound(drawn.bottom() * ratio) - 1));
            const std::optional<bool> right = pointsRight(shot, pixels);
            QVERIFY2(right.has_value(), "nothing is drawn where the chevron stands");
            QVERIFY2(*right != rtl, rtl ? "the chevron points right in Persian" : "the chevron points left in English");
            ++checked;
        }
        QVERIFY2(checked > 0, "no See all chip with its chevron in sight");
    }

    // The sign-in pages' glows go on to the window's bottom behind the
    // Downloads button and the mini player, so no seam shows where the page
    // ends; the form itself ends with the page, above those controls.
    void signUpBackdropReachesTheBottom_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("playing");
        for (const bool playing : {false, true}) {
            const char *what = playing ? "mini player" : "button";
            QTest::addRow("English, wide, %s", what) << "en" << QSize(1280, 800) << playing;
            QTest::addRow("Persian, wide, %s", what) << "fa" << QSize(1280, 800) << playing;
            QTest::addRow("English, narrow, %s", what) << "en" << QSize(560, 800) << playing;
            QTest::addRow("Persian, narrow, %s", what) << "fa" << QSize(560, 800) << playing;
        }
    }
    void signUpBackdropReachesTheBottom() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, playing);
        const auto stop = qScopeGuard([] { demoPlayback().closeSession(); });
        if (playing) {
            fireAndForget(demoPlayback().play(demoCatalogById().value(QStringLiteral("sg1"))),
                          QStringLiteral("test play: "));
            QVERIFY2(waitFor([] { return demoPlayback().hasStarted(); }), "nothing started playing");
        }
        QVERIFY(start(language, size, QStringLiteral("/register")));
        QQuickItem *backdrop = waitForShown(QStringLiteral("auth-backdrop"));
        QVERIFY2(backdrop, "the sign-up page's backdrop never showed");
        QQuickItem *fab = waitForShown(QStringLiteral("app-shell-downloads-fab-slot"));
        QVERIFY2(fab, "the Downloads button does not show");
        QQuickItem *content = item(QStringLiteral("shell-content"));
        QVERIFY(content);
        // The case is the one reported: the page ends above the window's bottom.
        QVERIFY2(sceneRect(content).bottom() < m_window->height() - 40,
                 qPrintable(QStringLiteral("the page ends at %1").arg(sceneRect(content).bottom())));
        m_keys.keepScreenshot(playing ? QStringLiteral("register-playing") : QStringLiteral("register"));
        QCOMPARE(sceneRect(backdrop).bottom(), qreal(m_window->height()));
        QCOMPARE(sceneRect(backdrop).top(), sceneRect(content).top());

        QQuickItem *signIn = waitForShown(QStringLiteral("register-sign-in"));
        QVERIFY(signIn);
        QQuickItem *clip = clipper(signIn);
        QVERIFY2(clip && sceneRect(clip).bottom() <= sceneRect(content).bottom(),
                 "the form is drawn on below the page's end");
    }

    // The release cards keep 20 free at each side of the page's column, as
    // the settings and account pages do: on a narrow window no border of
    // theirs lies on or past the window's edge.
    void releaseCardsInsideTheWindow_data() { WindowKeys::addLanguageRows(true); }
    void releaseCardsInsideTheWindow() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/releases")));
        QVERIFY2(waitFor([this] {
                     QList<QQuickItem *> cards;
                     collectShown(m_window->contentItem(), "ReleaseFileCard", cards);
                     return !cards.isEmpty() && cards.first()->width() > 0;
                 }),
                 "no release card showed");
        QVERIFY(settle());
        m_keys.keepScreenshot(QStringLiteral("releases"));
        QList<QQuickItem *> cards;
        collectShown(m_window->contentItem(), "ReleaseFileCard", cards);
        const QRectF window(0, 0, m_window->width(), m_window->height());
        for (QQuickItem *card : std::as_const(cards)) {
            QQuickItem *column = named(card, "capped-column");
            QVERIFY(column);
            const QRectF rect = sceneRect(card);
            const QString where = QStringLiteral("the card %1 in the column %2 in the window %3")
                                      .arg(rectText(rect), rectText(sceneRect(column)), rectText(window));
            QVERIFY2(window.contains(rect), qPrintable(where));
            QVERIFY2(qFuzzyCompare(rect.left() - sceneRect(column).left(), 20.0), qPrintable(where));
            QVERIFY2(qFuzzyCompare(sceneRect(column).right() - rect.right(), 20.0), qPrintable(where));
            // What a card holds stands inside it.
            QList<QQuickItem *> buttons;
            collectShown(card, "AppButton", buttons);
            QVERIFY(!buttons.isEmpty());
            for (QQuickItem *button : std::as_const(buttons))
                QVERIFY2(rect.contains(sceneRect(button)),
                         qPrintable(QStringLiteral("the button %1 runs out of its card %2")
                                        .arg(rectText(sceneRect(button)), rectText(rect))));
        }
    }

    // An empty text field has its caret at the start of the line, where its
    // placeholder begins: at the right in Persian. A new profile's name, the
    // sign-up page's name, the account deletion's password.
    void emptyFieldCaretAtTheLineStart_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("opener"); // a row to press first, or ""
        QTest::addColumn<QString>("field");
        const struct {
            const char *name, *location, *opener, *field;
        } fields[] = {
            {"profile name", "/profiles/new", "", "profile-name"},
            {"sign-up name", "/register", "", "register-name"},
            {"deletion password", "/settings", "account-delete-account", "delete-account-password-input"},
        };
        for (const auto &f : fields) {
            QTest::addRow("English, wide, %s", f.name) << "en" << QSize(1280, 800) << f.location << f.opener << f.field;
            QTest::addRow("Persian, wide, %s", f.name) << "fa" << QSize(1280, 800) << f.location << f.opener << f.field;
            QTest::addRow("Persian, narrow, %s", f.name) << "fa" << QSize(560, 800) << f.location << f.opener << f.field;
        }
    }
    void emptyFieldCaretAtTheLineStart() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, location);
        QFETCH(QString, opener);
        QFETCH(QString, field);
        signIn();
        const auto closeSheets = qScopeGuard([] {
            for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        });
        QVERIFY(start(language, size, location));
        if (!opener.isEmpty()) {
            QVERIFY2(waitForShown(opener), qPrintable(opener + QStringLiteral(" never showed")));
            QVERIFY2(m_keys.tabTo([&](QQuickItem *f) { return named(f, qPrintable(opener)) != nullptr; }), where());
            key(Qt::Key_Return);
        }
        QQuickItem *input = waitForShown(field);
        QVERIFY2(input, qPrintable(field + QStringLiteral(" never showed")));
        QVERIFY2(waitFor([input] { return input->hasActiveFocus(); }), where());
        QVERIFY(settle());
        QCOMPARE(input->property("text").toString(), QString());
        m_keys.keepScreenshot(QStringLiteral("empty-") + field);
        const QRectF caret = input->property("cursorRectangle").toRectF();
        const qreal left = input->property("leftPadding").toReal();
        const qreal right = input->width() - input->property("rightPadding").toReal();
        const bool rtl = WindowKeys::rtl();
        QVERIFY2(rtl ? caret.right() >= right - 2 : caret.left() <= left + 2,
                 qPrintable(QStringLiteral("the caret stands at %1 in a line from %2 to %3")
                                .arg(caret.x()).arg(left).arg(right)));
        // The placeholder begins at that same end.
        QList<QQuickItem *> texts;
        collectShown(input, "QQuickPlaceholderText", texts);
        collectShown(input, "KitText", texts);
        QVERIFY(!texts.isEmpty());
        const int align = texts.first()->property("effectiveHorizontalAlignment").toInt();
        QCOMPARE(align, int(rtl ? Qt::AlignRight : Qt::AlignLeft));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestPagePresentation)
#include "tst_page_presentation.moc"

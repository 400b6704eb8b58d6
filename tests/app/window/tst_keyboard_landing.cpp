// Where a keyboard user lands, and whether the ring there can be seen, on the
// real root window (Main.qml with the shell), every step a key sent to the
// window: the reset page once its link is sent, the filter sheet and the
// sign-out sheet as they open, Home after signing in or up; the whole rings of
// the guest sidebar's buttons and their contrast; the year slider's track.
// English and Persian.

#include "app/app_fonts.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/router.h"
#include "core/network/api_client.h"
#include "features/auth/auth_controller.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "member_window_fixture.h"
#include "support/emulator.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {

// Relative luminance and contrast ratio as the accessibility guidelines
// define them, of opaque colours.
double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(const QColor &c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `over` at its own opacity on the opaque `under`.
QColor over(const QColor &top, const QColor &under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

QQuickItem *childNamed(QQuickItem *root, const char *name) {
    return root ? root->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

// The first clipping item around `item` that cuts part of `rect` off, or null.
QQuickItem *clipperCutting(QQuickItem *item, const QRectF &rect) {
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip() && !sceneRect(p).adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect)) return p;
    return nullptr;
}

} // namespace

class TestKeyboardLanding : public QObject, public MemberWindowFixture {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<ApiClient> m_guest;
    int m_accounts = 0;

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location);
    }
    void keepScreenshot(const QString &name) const { m_keys.keepScreenshot(name); }
    bool focusedShows(const char *name) {
        return waitFor([&] { return focusedIn(name) && showsFocus(focused()); });
    }

    // The filter sheet of Explore's films, opened by keys.
    bool openFilterSheet(const QString &language, QSize size) {
        if (!start(language, size, QStringLiteral("/explore?tab=movies"))) return false;
        if (!m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("explore-filters-button"); }))
            return false;
        key(Qt::Key_Return);
        return waitFor([this] { return item(QStringLiteral("explore-filter-sheet-footer")) != nullptr; }) && settle();
    }
    bool closeSheet() {
        key(Qt::Key_Escape);
        return waitFor([this] { return !item(QStringLiteral("app-sheet")); });
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_guest = std::make_unique<ApiClient>(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(), [] {},
            [] { return std::optional<QString>(); }, [] { return QString(); });
        installAppSearchResultsRepository(std::make_unique<RemoteSearchResultsRepository>(*m_guest));
        installAppSearchFacetsRepository(std::make_unique<RemoteSearchFacetsRepository>(*m_guest));
        QVERIFY2(openMemberWindow(false), "the app window did not open, show, take the keys and draw");
    }
    void cleanupTestCase() { closeMemberWindow(); }
    void init() { m_guard->clear(); }
    void cleanup() {
        closePlayer();
        signOut();
        QVERIFY2(warningsReport().isEmpty(), qPrintable(warningsReport()));
    }

    // The reset page once its link is sent: the field is gone and "Back to
    // sign in" holds the keys, ringed; Return there goes to sign in.
    void resetSentViewHoldsTheKeys_data() { WindowKeys::addLanguageRows(false); }
    void resetSentViewHoldsTheKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/forgot-password")));
        QVERIFY2(waitFor([this] { return focusedIn("forgot-email"); }), where());
        type(QStringLiteral("keys@example.com"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("forgot-sent-to")) != nullptr; }), where());
        QVERIFY2(focusedShows("forgot-submit"), where());
        keepScreenshot(QStringLiteral("reset-sent"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/login"); }), where());
    }

    // The filter sheet opens with its first stop ringed: the stop that Tab
    // comes back to after Shift+Tab, inside the sections.
    void filterSheetOpensOnItsFirstStop_data() { WindowKeys::addLanguageRows(true); }
    void filterSheetOpensOnItsFirstStop() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(openFilterSheet(language, size), where());
        QVERIFY2(waitFor([this] { return focusedIn("explore-filter-sheet-scroll") && showsFocus(focused()); }),
                 where());
        QQuickItem *first = focused();
        keepScreenshot(QStringLiteral("filter-sheet-open"));
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(settle());
        QVERIFY2(focused() != first && focusedIn("app-sheet"), where());
        key(Qt::Key_Tab);
        QVERIFY(settle());
        QVERIFY2(focused() == first, where());
        QVERIFY(closeSheet());
    }

    // The sign-out sheet opens on Cancel, ringed: Return at once keeps the
    // session and the page; the red button is one Shift+Tab away.
    void signOutSheetOpensOnCancel_data() { WindowKeys::addLanguageRows(false); }
    void signOutSheetOpensOnCancel() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signIn());
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("hub-sign-out")) != nullptr; }), where());
        QVERIFY2(tabToName("hub-sign-out"), where());
        key(Qt::Key_Return);
        QVERIFY2(focusedShows("logout-cancel"), where());
        keepScreenshot(QStringLiteral("sign-out-sheet"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-sheet")); }), where());
        QVERIFY(demoAuthController().signedIn());
        QCOMPARE(appRouter().path(), QStringLiteral("/auth"));
        QVERIFY2(focusedShows("hub-sign-out"), where());
        key(Qt::Key_Return);
        QVERIFY2(focusedShows("logout-cancel"), where());
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(focusedShows("logout-confirm"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return !demoAuthController().signedIn() && appRouter().location() == QLatin1String("/"); }),
                 where());
    }

    // Signed in or up by keys from the sidebar on Home: back on Home, its
    // first focus is placed and ringed, and the first arrow goes on from
    // there rather than from nowhere onto a card.
    void homeAfterSigningInShowsItsFocus_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("signUp");
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s, sign in", language) << QString::fromLatin1(language) << QSize(1280, 800) << false;
            QTest::addRow("%s, sign up", language) << QString::fromLatin1(language) << QSize(1280, 800) << true;
        }
    }
    void homeAfterSigningInShowsItsFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, signUp);
        QVERIFY(start(language, size, QStringLiteral("/")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("homeContent")) != nullptr; }), where());
        QVERIFY2(tabToName(signUp ? "account-card-register" : "account-card-login"), where());
        key(Qt::Key_Return);
        const char *firstField = signUp ? "register-name" : "login-email";
        QVERIFY2(waitFor([&] { return focusedIn(firstField); }), where());
        if (signUp) {
            type(QStringLiteral("Keys"));
            QVERIFY2(tabToName("register-email"), where());
            type(QStringLiteral("keys-new-%1@example.com").arg(++m_accounts));
            for (const char *field : {"register-password", "register-confirmation"}) {
                QVERIFY2(tabToName(field), where());
                type(QStringLiteral("keys-pass-1"));
            }
        } else {
            type(QStringLiteral("keys@example.com"));
            QVERIFY2(tabToName("login-password"), where());
            type(QStringLiteral("keys-pass-1"));
        }
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoAuthController().signedIn() && appRouter().location() == QLatin1String("/"); }),
                 where());
        QVERIFY2(waitFor([this] {
                     return item(QStringLiteral("homeContent")) && focusedIn("shell-content") && showsFocus(focused());
                 }),
                 where());
        QVERIFY(settle());
        QQuickItem *landed = focused();
        QVERIFY2(showsFocus(landed), where());
        keepScreenshot(signUp ? QStringLiteral("home-after-sign-up") : QStringLiteral("home-after-sign-in"));
        key(Qt::Key_Down);
        QVERIFY(settle());
        QVERIFY2(focused() != landed && focusedIn("homeContent"), where());
        const QRectF from = sceneRect(landed);
        QVERIFY2(sceneRect(focused()).center().y() > from.center().y(), where());
    }

    // The guest sidebar's Log in and Register: the ring of each is whole (no
    // clipping view around it cuts it) and stands out from the button it
    // rings by at least 3:1, in the colours given and in the picture drawn.
    void guestSidebarRingsAreWholeAndStandOut_data() { WindowKeys::addLanguageRows(false); }
    void guestSidebarRingsAreWholeAndStandOut() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore")));
        for (const char *name : {"account-card-login", "account-card-register"}) {
            QVERIFY2(tabToName(name), where());
            QQuickItem *button = named(focused(), name);
            QQuickItem *ring = childNamed(button, "focusRing");
            QQuickItem *glass = childNamed(button, "buttonGlass");
            QVERIFY(ring && glass);
            QVERIFY2(waitFor([&] { return ring->isVisible() && ring->opacity() > 0.99; }), name);
            const QRectF ringRect = sceneRect(ring);
            if (QQuickItem *cut = clipperCutting(ring, ringRect))
                QFAIL(qPrintable(QStringLiteral("%1's ring %2,%3 %4x%5 is cut by %6 at %7,%8 %9x%10")
                                     .arg(QLatin1String(name))
                                     .arg(ringRect.x()).arg(ringRect.y()).arg(ringRect.width()).arg(ringRect.height())
                                     .arg(cut->objectName().isEmpty() ? cut->metaObject()->className() : cut->objectName())
                                     .arg(sceneRect(cut).x()).arg(sceneRect(cut).y())
                                     .arg(sceneRect(cut).width()).arg(sceneRect(cut).height())));
            const QColor ringColor = ring->property("border").value<QObject *>()->property("color").value<QColor>();
            const QColor fill = glass->property("color").value<QColor>();
            if (fill.alpha() == 255) {
                const double given = contrast(over(ringColor, fill), fill);
                QVERIFY2(given >= 3.0, qPrintable(QStringLiteral("%1: ring %2 on fill %3 stands out %4:1")
                                                      .arg(QLatin1String(name), ringColor.name(QColor::HexArgb),
                                                           fill.name(QColor::HexArgb))
                                                      .arg(given)));
            }
            // As drawn: the middle of the ring's stroke at the start of the
            // pill, against the button's face just inside the ring.
            QVERIFY(settle());
            const QImage shot = m_window->grabWindow();
            const int y = int(ringRect.center().y());
            const int stroke = int(std::ceil(ringRect.left()));
            const int face = int(std::ceil(std::max(ringRect.left(), sceneRect(button).left()))) + 10;
            const QColor drawnRing = shot.pixelColor(stroke, y);
            const QColor drawnFace = shot.pixelColor(face, y);
            const double drawn = contrast(drawnRing, drawnFace);
            QVERIFY2(drawn >= 3.0, qPrintable(QStringLiteral("%1: ring drawn %2 on face %3 stands out %4:1")
                                                  .arg(QLatin1String(name), drawnRing.name(), drawnFace.name())
                                                  .arg(drawn)));
            keepScreenshot(QStringLiteral("guest-ring-%1").arg(QLatin1String(name)));
        }
    }

    // The filter sheet's year slider, reached by keys: between its two end
    // labels the track is drawn, every pixel of it standing out from the
    // sheet, from one handle to the other.
    void yearSliderDrawsItsTrack_data() { WindowKeys::addLanguageRows(true); }
    void yearSliderDrawsItsTrack() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(openFilterSheet(language, size), where());
        QVERIFY2(tabToName("explore-year-slider"), where());
        QQuickItem *slider = named(focused(), "range-slider");
        QVERIFY(slider);
        QObject *first = slider->property("first").value<QObject *>();
        QObject *second = slider->property("second").value<QObject *>();
        QQuickItem *track = slider->property("background").value<QQuickItem *>();
        QVERIFY(first && second && track);
        QQuickItem *low = first->property("handle").value<QQuickItem *>();
        QQuickItem *high = second->property("handle").value<QQuickItem *>();
        QVERIFY(low && high);
        QVERIFY2(waitFor([&] { return track->isVisible() && sceneRect(track).width() > 100; }),
                 qPrintable(QStringLiteral("the track is %1 wide").arg(sceneRect(track).width())));
        QVERIFY(settle());
        keepScreenshot(QStringLiteral("year-slider-track"));
        const QImage shot = m_window->grabWindow();
        const QRectF lowRect = sceneRect(low);
        const QRectF highRect = sceneRect(high);
        const int y = int(sceneRect(track).center().y());
        const int from = int(std::ceil(std::min(lowRect.right(), highRect.right()))) + 2;
        const int to = int(std::floor(std::max(lowRect.left(), highRect.left()))) - 2;
        QVERIFY2(to - from > 100, qPrintable(QStringLiteral("the handles stand %1 apart").arg(to - from)));
        // The sheet's own colour, just above the track's line.
        const QColor sheet = shot.pixelColor((from + to) / 2, int(sceneRect(low).top()) - 4);
        int bare = 0;
        for (int x = from; x <= to; ++x)
            if (contrast(shot.pixelColor(x, y), sheet) < 3.0) ++bare;
        QVERIFY2(bare == 0, qPrintable(QStringLiteral("%1 of %2 pixels of the track are not drawn").arg(bare).arg(to - from + 1)));
        QVERIFY(closeSheet());
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardLanding)
#include "tst_keyboard_landing.moc"

// Where focus goes on the real root window (Main.qml with the shell) after
// moves that are not arrows, every step a key sent to the window: a slider
// handle that keeps its arrows, a page opened from the
// sidebar or the account hub, a sign-in page left by Escape, a level chosen
// with Space, a PIN typed as the sheet opens, Pause turning into Resume, a
// download row holding focus while its progress moves and the downloads page
// coming back to the row left; and what a guest is shown instead of an error or a sheet meant for a member.
// English and Persian.

#include "app/app_fonts.h"
#include "app/bootstrap/port_wiring.h"
#include "core/cache/app_cache.h"
#include "core/data/demo_catalog.h"
#include "core/downloads/download_store.h"
#include "core/focus/input_modality.h"
#include "core/focus/section_focus_registry.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/network/api_client.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/focus/section_focus.h"
#include "features/auth/auth_controller.h"
#include "features/details/controllers/cover_palette.h"
#include "features/details/data/remote_detail_repository.h"
#include "features/devices/user_device.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "features/library/favorites.h"
#include "features/library/library_install.h"
#include "features/library/playlists.h"
#include "features/profiles/profile.h"
#include "features/profiles/profile_pin.h"
#include "app_window_rig.h"
#include "features/support/home_emulator.h"
#include "features/support/library_hooks.h"
#include "support/downloads_scene_rig.h"
#include "support/emulator.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <memory>
#include <utility>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {

QCoro::Task<std::optional<QString>> tokenNow(QString token) { co_return token; }

bool nameStartsWith(QQuickItem *item, const char *prefix) {
    return item && item->objectName().startsWith(QLatin1String(prefix));
}
} // namespace

class TestKeyboardPages : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<ApiClient> m_guest;
    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<DownloadsSceneRig> m_downloads;
    QQuickWindow *m_window = nullptr;
    WindowKeys m_keys;

    QQuickItem *focused() const { return m_keys.focused(); }
    const char *where() const { return m_keys.whereText(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { m_keys.key(key, modifiers); }
    bool settle() { return m_keys.settle(); }
    // Typed the way a person types: one key at a time.
    void type(const QString &text) {
        for (const QChar c : text) QTest::keyClick(m_window, c.toLatin1());
        QCoreApplication::processEvents();
    }
    bool waitFor(const std::function<bool()> &condition) { return m_keys.waitFor(condition); }
    QQuickItem *item(const QString &name) const { return findShown(m_window->contentItem(), name); }
    bool tabToName(const QString &name) {
        return m_keys.tabTo([&](QQuickItem *f) { return named(f, qPrintable(name)) != nullptr; });
    }
    bool focusedIs(const char *name) const { return focused() && named(focused(), name) != nullptr; }
    // The key of the section item holding focus and its section, "" off one.
    QString itemKey() const {
        SectionItemMarker *marker = focused() ? SectionItemMarker::markerOf(focused()) : nullptr;
        return marker ? marker->itemKey() : QString();
    }
    QString sectionId() const {
        SectionFocusArea *section = focused() ? SectionFocusArea::sectionOf(focused()) : nullptr;
        return section ? section->sectionId() : QString();
    }

    // The fake engine only records pauses and resumes: report each one back
    // the way the engine does once it took effect.
    void answerEngine() {
        FakeDownloadEngine &engine = m_downloads->engine();
        for (const QString &id : std::exchange(engine.paused, {})) engine.sendStatus(id, EngineTaskStatus::paused);
        for (const QString &id : std::exchange(engine.resumed, {})) engine.sendStatus(id, EngineTaskStatus::running);
    }

    static bool rtl() { return WindowKeys::rtl(); }

    // Puts `items` into the rig's store beside its own for one case; the
    // guard deletes them again.
    [[nodiscard]] auto addDownloads(QList<DownloadItem> items) {
        QStringList ids;
        for (const DownloadItem &item : items) ids << item.id;
        m_downloads->engine().restored.items = std::move(items);
        waitForOrThrow(m_downloads->store().restore());
        return qScopeGuard([this, ids] {
            for (const QString &id : ids) waitForOrThrow(m_downloads->store().del(id));
        });
    }
    static DownloadItem download(const QString &id, const QString &title, MediaKind kind, DownloadItemStatus status) {
        DownloadItem item;
        item.id = item.mediaId = id;
        item.title = title;
        item.kind = kind;
        item.status = status;
        item.totalBytes = 4 * 1024 * 1024;
        item.receivedBytes = status == DownloadItemStatus::done ? item.totalBytes : item.totalBytes / 4;
        return item;
    }
    // The objects of a QML type shown under `root`.
    static void collectShown(QQuickItem *root, const char *typePrefix, QList<QQuickItem *> &out) {
        if (!root || !root->isVisible()) return;
        if (QString::fromLatin1(root->metaObject()->className()).startsWith(QLatin1String(typePrefix))) out << root;
        const auto children = root->childItems();
        for (QQuickItem *child : children) collectShown(child, typePrefix, out);
    }

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location);
    }

    void keepScreenshot(const QString &name) const { m_keys.keepScreenshot(name); }

    static void languages() { WindowKeys::addLanguageRows(false); }
    static void languagesAndWidths() { WindowKeys::addLanguageRows(true); }

    void signIn() {
        if (demoAuthController().signedIn()) return;
        QVERIFY(waitForOrThrow(demoAuthController().login(QStringLiteral("keys@example.com"), QStringLiteral("keys-pass-1"))));
    }
    void signOut() {
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_guest = std::make_unique<ApiClient>(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(), [] {},
            [] { return std::optional<QString>(); }, [] { return QString(); });
        installAppSearchResultsRepository(std::make_unique<RemoteSearchResultsRepository>(*m_guest));
        installAppSearchFacetsRepository(std::make_unique<RemoteSearchFacetsRepository>(*m_guest));
        // A guest facing the service: devices and playlists answer 401.
        installAppDeviceRepository(std::make_unique<RemoteDeviceRepository>(*m_guest));
        setRemotePlaylistService(std::make_unique<RemotePlaylistService>(*m_guest));
        installPlaylistSignInGate();
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        // Downloads in every state.
        m_downloads = std::make_unique<DownloadsSceneRig>();
        m_downloads->populate();
        installDownloadStore(&m_downloads->store());

        m_window = test::openKeyedAppWindow(m_guard, m_engine, m_keys);
        QVERIFY2(m_window, "the app window did not open, show, take the keys and draw");
    }

    void cleanupTestCase() {
        test::closeKeyedAppWindow(m_guard, m_engine);
        installDownloadStore(nullptr);
        chrome::playlistSignInGate().reset();
        setRemotePlaylistService(nullptr);
        installAppDeviceRepository(nullptr);
        chrome::installSessionPort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }


    // The filter sheet's year slider: Tab to its upper handle, then the arrow
    // toward the lower years three times and back once. Each arrow moves the
    // focused handle one year and it keeps the focus; Tab then leaves it.
    void yearSliderKeepsItsArrows_data() { languages(); }
    void yearSliderKeepsItsArrows() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore?tab=movies&q=a")));
        QVERIFY2(tabToName(QStringLiteral("explore-filters-button")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return named(focused(), "app-sheet") != nullptr; }), where());
        QVERIFY(settle());
        QQuickItem *slider = nullptr;
        QObject *upper = nullptr;
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) {
                     slider = named(f, "range-slider");
                     if (!slider || !named(f, "explore-year-slider")) return false;
                     upper = slider->property("second").value<QObject *>();
                     return upper && upper->property("handle").value<QQuickItem *>() == f;
                 }),
                 where());
        QQuickItem *handle = focused();
        const int max = int(slider->property("to").toReal());
        QCOMPARE(int(upper->property("value").toReal()), max);
        // Toward the lower years: left in English, right in Persian, where
        // the slider runs from the right.
        const int down = rtl() ? Qt::Key_Right : Qt::Key_Left;
        const int up = rtl() ? Qt::Key_Left : Qt::Key_Right;
        for (int step = 1; step <= 3; ++step) {
            key(down);
            QVERIFY(settle());
            QVERIFY2(focused() == handle, where());
            QCOMPARE(int(upper->property("value").toReal()), max - step);
        }
        key(up);
        QVERIFY(settle());
        QVERIFY2(focused() == handle, where());
        QCOMPARE(int(upper->property("value").toReal()), max - 2);
        // The focused handle shows its ring.
        QObject *border = handle->property("border").value<QObject *>();
        QVERIFY(border && border->property("width").toReal() > 0);
        keepScreenshot(QStringLiteral("year-slider"));
        key(Qt::Key_Tab);
        QVERIFY(settle());
        QVERIFY2(focused() != handle && named(focused(), "app-sheet"), where());
        key(Qt::Key_Escape);
        QVERIFY(waitFor([this] { return !item(QStringLiteral("app-sheet")); }));
    }


    // A guest's devices page: the service answers 401, which asks to sign in
    // (as the profile list does) instead of blaming the connection; its
    // button takes the keys to the sign-in page, which comes back here.
    void guestDevicesAskToSignIn_data() { languagesAndWidths(); }
    void guestDevicesAskToSignIn() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/devices")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("devices-sign-in-action")) != nullptr; }), where());
        QVERIFY2(!item(QStringLiteral("stateAction")), "a guest is offered Retry");
        QVERIFY2(tabToName(QStringLiteral("devices-sign-in-action")), where());
        QVERIFY2(showsFocus(focused()), where());
        keepScreenshot(QStringLiteral("devices-guest"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/login"); }), where());
        QCOMPARE(appRouter().queryValue(QStringLiteral("from")), QStringLiteral("/devices"));
    }

    // Enter on the sidebar's Home, then the arrow toward the content: focus
    // enters the page at once and shows there.
    // Also for a person quicker than the page: the arrow pressed before the
    // next frame, Home still being built.
    void arrowFromSidebarEntersThePage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("quick");
        for (const bool quick : {false, true}) {
            QTest::addRow("English, wide%s", quick ? ", quick" : "") << "en" << QSize(1280, 800) << quick;
            QTest::addRow("Persian, wide%s", quick ? ", quick" : "") << "fa" << QSize(1280, 800) << quick;
        }
    }
    void arrowFromSidebarEntersThePage() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, quick);
        QVERIFY(start(language, size, QStringLiteral("/explore")));
        QVERIFY2(tabToName(QStringLiteral("nav-sidebar-entry-0")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/"); }), where());
        if (!quick) QVERIFY(settle());
        QVERIFY2(named(focused(), "shell-sidebar"), where());
        key(rtl() ? Qt::Key_Left : Qt::Key_Right);
        const auto inPage = [this] {
            QQuickItem *f = focused();
            return f && named(f, "shell-content") && f->objectName() != QLatin1String("shell-content") &&
                   (showsFocus(f) || f->property("highlighted").toBool());
        };
        QVERIFY2(waitFor(inPage), where());
        // The navigation's own late request for the sidebar entry (a slow
        // machine's frames, or a quick person) must not take it back.
        QQuickItem *navFocus = item(QStringLiteral("shell-nav-focus"));
        QVERIFY(navFocus);
        QVERIFY2(waitFor([navFocus] { return !navFocus->property("pending").toBool(); }), where());
        QVERIFY(settle());
        QVERIFY2(inPage(), where());
    }

    // The sidebar's Log in and Register open their page with the page they
    // were pressed on as its return; Escape leaves the way the close button
    // does, back to that page (Explore here), whose history entry the
    // sign-in page took over.
    void signInPagesLeaveToWhereTheyCameFrom_data() { languages(); }
    void signInPagesLeaveToWhereTheyCameFrom() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        for (const char *card : {"account-card-register", "account-card-login"}) {
            QVERIFY(start(language, size, QStringLiteral("/explore")));
            QVERIFY2(tabToName(QString::fromLatin1(card)), where());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([] { return appRouter().path() != QLatin1String("/explore"); }), where());
            QVERIFY(settle());
            QVERIFY2(named(focused(), "shell-content"), where());
            key(Qt::Key_Escape);
            QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/explore"); }), where());
        }
    }

    // Signing in from the sidebar on a film's page comes back to the page
    // with the focus where it was left in the page: on the item the section
    // the page last held gave up (a related film Tab walked through), in
    // view with its ring, whichever comes first of the page's own first
    // focus, its content built again for the member and that section.
    void signInComesBackToWhereTheFilmWasLeft_data() { languages(); }
    void signInComesBackToWhereTheFilmWasLeft() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signOut();
        QVERIFY(start(language, size, QStringLiteral("/movie/mv1")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("detail-play")) != nullptr; }), where());
        QVERIFY2(tabToName(QStringLiteral("account-card-login")), where());
        const auto section = SectionFocusRegistry::instance().lastSectionOf(appRouter().focusKey());
        QVERIFY2(section && section->contains(QLatin1String(":related")), qPrintable(section.value_or(QString())));
        const auto left = SectionFocusRegistry::instance().lastItemOf(*section);
        QVERIFY(left);
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/login"); }), where());
        QVERIFY2(waitFor([this] { return focused() && named(focused(), "login-email"); }) ||
                     tabToName(QStringLiteral("login-email")),
                 where());
        type(QStringLiteral("keys@example.com"));
        QVERIFY2(tabToName(QStringLiteral("login-password")), where());
        type(QStringLiteral("keys-pass-1"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/movie/mv1"); }), where());
        const auto backWhereLeft = [&] {
            QQuickItem *f = focused();
            QQuickItem *content = item(QStringLiteral("detailContent"));
            return f && content && sectionId() == *section && itemKey() == *left && showsFocus(f) &&
                   sceneRect(content).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(f));
        };
        QVERIFY2(waitFor(backWhereLeft), where());
        // And it stays there once the page has done loading for the member.
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("detailShimmer")); }), where());
        for (int i = 0; i < 10; ++i) QVERIFY(settle());
        QVERIFY2(backWhereLeft(), where());
        keepScreenshot(QStringLiteral("film-after-sign-in"));
        signOut();
    }

    // A guest's "Add to playlist" on a track row asks to sign in, as a like
    // does, instead of offering the sheet with "New playlist".
    void guestAddToPlaylistAsksToSignIn_data() { languages(); }
    void guestAddToPlaylistAsksToSignIn() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/album/al1")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("track-add")) != nullptr; }), where());
        QVERIFY2(tabToName(QStringLiteral("track-add")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("app-dialog")) != nullptr; }), where());
        QVERIFY(settle());
        QVERIFY2(!item(QStringLiteral("app-sheet")), "a guest was shown the playlist sheet");
        // The ring shows on the preferred action, Sign in, the last one.
        QVERIFY2(waitFor([this] {
                     QQuickItem *f = focused();
                     return named(f, "app-dialog") && showsFocus(f) && f->property("index").toInt() == 1;
                 }),
                 where());
        keepScreenshot(QStringLiteral("guest-playlist"));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-dialog")); }), where());
    }


    // Back on the account hub from a page one of its rows opened, the
    // focus is on that row, ringed and in view, not on the avatar at the
    // top of a hub that comes back scrolled to the row.
    void hubBackComesToTheRowThatOpened_data() { languagesAndWidths(); }
    void hubBackComesToTheRowThatOpened() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn();
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(tabToName(QStringLiteral("hub-recently-played")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library/continue-watching"); }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth"); }), where());
        QVERIFY2(waitFor([this] {
                     QQuickItem *f = focused();
                     QQuickItem *frame = f ? f->findChild<QQuickItem *>(QStringLiteral("focusFrame")) : nullptr;
                     return focusedIs("hub-recently-played") && showsFocus(f) && frame && frame->isVisible() &&
                            frame->opacity() > 0.99 && QRectF(QPointF(0, 0), m_window->size()).contains(sceneRect(f));
                 }),
                 where());
        keepScreenshot(QStringLiteral("hub-back"));
    }

    // Pages opened from the account hub, and the list the editor's Save
    // leads back to, put focus on their first stop in the page (never on
    // what floats over the pages), and the next Tab goes on in the page.
    void hubPagesTakeTheFocus_data() { languages(); }
    void hubPagesTakeTheFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn();
        const auto inBody = [](QQuickItem *f) {
            return f && named(f, "capped-column") && f->objectName() != QLatin1String("page-back-button") && showsFocus(f);
        };
        const auto expectBodyFocus = [&]() -> bool {
            if (!waitFor([&] { return inBody(focused()); })) return false;
            key(Qt::Key_Tab);
            return settle() && named(focused(), "capped-column") != nullptr;
        };
        for (const char *row : {"account-edit-action", "hub-manage-profiles"}) {
            QVERIFY(start(language, size, QStringLiteral("/auth")));
            QVERIFY2(tabToName(QString::fromLatin1(row)), where());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([] { return appRouter().path() != QLatin1String("/auth"); }), where());
            QVERIFY2(expectBodyFocus(), where());
            keepScreenshot(QStringLiteral("hub-") + QString::fromLatin1(row));
        }
        // Add Profile, a name, Save: back on the list, focus is on it again.
        QVERIFY2(tabToName(QStringLiteral("profile-add")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/profiles/new"); }), where());
        QVERIFY2(waitFor([this] { return focusedIs("profile-name"); }), where());
        type(QStringLiteral("Kim"));
        QVERIFY2(tabToName(QStringLiteral("profile-save")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/profiles"); }), where());
        QVERIFY2(expectBodyFocus(), where());
        demoProfileRepository().reset();
    }

    // On a new profile's page a content level chosen with Space keeps the
    // focus (and shows it), so the next keys still reach the page.
    void levelChosenBySpaceKeepsFocus_data() { languages(); }
    void levelChosenBySpaceKeepsFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn();
        QVERIFY(start(language, size, QStringLiteral("/profiles/new")));
        QVERIFY2(waitFor([this] { return focusedIs("profile-name"); }), where());
        QVERIFY2(tabToName(QStringLiteral("level-teen")), where());
        key(Qt::Key_Space);
        QVERIFY(settle());
        QVERIFY2(focusedIs("level-teen") && showsFocus(focused()), where());
        QVERIFY(item(QStringLiteral("exit-pin-tile")));
        keepScreenshot(QStringLiteral("profile-level"));
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(settle());
        QVERIFY2(named(focused(), "profile-levels") && !focusedIs("level-teen"), where());
    }

    // The signed-in hub opens with the keys on its first control, the
    // avatar of the account card.
    void signedInHubFocusesItsFirstControl_data() { languages(); }
    void signedInHubFocusesItsFirstControl() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn();
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(waitFor([this] { return focusedIs("account-header-avatar"); }), where());
    }

    // A short window: the kids profile's editor (with its exit-PIN section)
    // and a long profile list scroll, so Tab brings their last controls into
    // view instead of leaving them below the window's edge.
    void profilePagesScrollToTheirLastControl_data() { languages(); }
    void profilePagesScrollToTheirLastControl() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn();
        const QSize shortWindow(size.width(), 480);
        const auto inWindow = [this](QQuickItem *f) {
            if (!f) return false;
            const QRectF r = sceneRect(f);
            return r.top() >= 0 && r.bottom() <= m_window->height();
        };
        // The sample profiles are shared by every row: each row starts from
        // them and puts them back, also when it fails half way.
        demoProfileRepository().reset();
        const auto resetProfiles = qScopeGuard([] { demoProfileRepository().reset(); });
        QVERIFY(start(language, shortWindow, QStringLiteral("/profiles/p3/edit")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("profile-delete-action")) != nullptr; }), where());
        QVERIFY2(tabToName(QStringLiteral("profile-delete-action")), where());
        QVERIFY2(waitFor([&] { return inWindow(focused()); }), where());
        keepScreenshot(QStringLiteral("profile-editor-short"));
        for (int i = 0; i < 6; ++i)
            waitForOrThrow(demoProfileRepository().create(i, false, QStringLiteral("adult"), QStringLiteral("Guest %1").arg(i)));
        QVERIFY(start(language, shortWindow, QStringLiteral("/profiles")));
        // The list builds its rows as they come near the window: the last
        // one, below nine profiles, may not be there before Tab goes down.
        // The list is there once a row of it holds the focus.
        QVERIFY2(waitFor([this] { return focusedIs("profile-list"); }), where());
        QVERIFY2(tabToName(QStringLiteral("profile-add")), where());
        QVERIFY2(waitFor([&] { return inWindow(focused()); }), where());
        keepScreenshot(QStringLiteral("profile-list-short"));
    }

    // The profile switcher: the forward arrow walks the tiles and the last
    // one shows its focus like the others.
    void switcherArrowsReachTheLastTile_data() { languages(); }
    void switcherArrowsReachTheLastTile() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn();
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(tabToName(QStringLiteral("hub-switch-profile")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIs("profile-tile-p1"); }), where());
        const int forward = rtl() ? Qt::Key_Left : Qt::Key_Right;
        for (const char *tile : {"profile-tile-p2", "profile-tile-p3"}) {
            key(forward);
            QVERIFY(settle());
            QVERIFY2(focusedIs(tile) && showsFocus(focused()), where());
        }
        keepScreenshot(QStringLiteral("switcher-last-tile"));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("profile-tiles")); }), where());
    }

    // Leaving the kids profile asks for the exit PIN: the pad takes the
    // digits typed as soon as the sheet shows.
    void pinSheetTakesDigitsAtOnce_data() { languages(); }
    void pinSheetTakesDigitsAtOnce() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn();
        waitForOrThrow(setProfileSwitchPin(QStringLiteral("1234")));
        activeProfileId().setValue(QStringLiteral("p3"));
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(tabToName(QStringLiteral("hub-switch-profile")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIs("profile-tile-p1"); }), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("pin-keypad")) != nullptr; }), where());
        type(QStringLiteral("1234"));
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/profile/p1"); }), where());
        // The profile page makes the switch once it is built: its unit may
        // still be loading when the location changes.
        QVERIFY2(waitFor([] { return activeProfileId().value() == QLatin1String("p1"); }), where());
        waitForOrThrow(clearProfileSwitchPin());
    }

    // On the downloads page Enter on Pause leaves the focus on the button in
    // its place, now Resume, so a second Enter resumes; Pause all and Resume
    // all hand the focus to each other.
    // An episode's download button, reached by keys, shows that it has the
    // focus.
    void episodeDownloadShowsItsRing_data() { languagesAndWidths(); }
    void episodeDownloadShowsItsRing() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/series/sr1")));
        QVERIFY2(tabToName(QStringLiteral("episodeDownload")), where());
        QVERIFY2(waitFor([&] { return showsFocus(focused()); }), where());
        // The ring fills the button: a button of no size shows none.
        QVERIFY2(focused()->width() >= 24 && focused()->height() >= 24, where());
        keepScreenshot(QStringLiteral("episode-download"));
    }

    // On an artist's page the Follow button stands above Play: Up from Play
    // reaches it with its ring, Down goes back to Play.
    void artistFollowAbovePlay_data() { languagesAndWidths(); }
    void artistFollowAbovePlay() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/artist/ar1")));
        QVERIFY2(tabToName(QStringLiteral("detail-play")), where());
        key(Qt::Key_Up);
        QVERIFY2(waitFor([&] { return focusedIs("detail-follow-button") && showsFocus(focused()); }), where());
        keepScreenshot(QStringLiteral("artist-follow"));
        key(Qt::Key_Down);
        QVERIFY2(waitFor([&] { return focusedIs("detail-play") && showsFocus(focused()); }), where());
    }

    // Each episode's download button that Tab reaches comes to stand clear
    // of the floating downloads button, the rows above the last too.
    void episodeDownloadsClearTheFloatingButton_data() { languages(); }
    void episodeDownloadsClearTheFloatingButton() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/series/sr1")));
        QQuickItem *fab = item(QStringLiteral("app-shell-downloads-fab-slot"));
        QVERIFY(fab);
        QVERIFY2(tabToName(QStringLiteral("episodeDownload")), where());
        int seen = 0;
        for (int i = 0; i < WindowKeys::kMaxTabs && seen < 4; ++i) {
            if (QQuickItem *f = named(focused(), "episodeDownload")) {
                ++seen;
                QVERIFY2(waitFor([&] { return !sceneRect(f).intersects(sceneRect(fab)); }),
                         qPrintable(QStringLiteral("episode download %1 stays under the floating button; %2")
                                        .arg(seen).arg(m_keys.where())));
                if (seen == 2) keepScreenshot(QStringLiteral("second-episode-download"));
            }
            key(Qt::Key_Tab);
            QVERIFY(settle());
        }
        QVERIFY2(seen >= 2, where());
    }

    void pauseAndResumeKeepFocus_data() { languages(); }
    void pauseAndResumeKeepFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        const auto onEpisode = [](QQuickItem *f) {
            return nameStartsWith(f, "download-pause-ep2") || nameStartsWith(f, "download-resume-ep2");
        };
        QVERIFY2(m_keys.tabTo(onEpisode), where());
        for (int press = 0; press < 2; ++press) {
            const QString before = focused()->objectName();
            const QString after = before.contains(QLatin1String("pause")) ? QStringLiteral("download-resume-ep2")
                                                                           : QStringLiteral("download-pause-ep2");
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] {
                         answerEngine();
                         return focused() && focused()->objectName() == after && showsFocus(focused());
                     }),
                     where());
        }
        const auto onBulk = [](QQuickItem *f) {
            return nameStartsWith(f, "downloads-pause-all") || nameStartsWith(f, "downloads-resume-all");
        };
        QVERIFY2(m_keys.pressUntil(onBulk, Qt::Key_Tab, Qt::ShiftModifier), where());
        for (int press = 0; press < 2; ++press) {
            const QString before = focused()->objectName();
            const QString after = before.contains(QLatin1String("pause")) ? QStringLiteral("downloads-resume-all")
                                                                           : QStringLiteral("downloads-pause-all");
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] {
                         answerEngine();
                         return focused() && focused()->objectName() == after && showsFocus(focused());
                     }),
                     where());
        }
        keepScreenshot(QStringLiteral("downloads-bulk"));
    }


    // A downloading row keeps the focus while its progress moves; the arrows
    // go along the row's buttons and from row to row within its group.
    void downloadRowKeepsFocusWhileItMoves_data() { languages(); }
    void downloadRowKeepsFocusWhileItMoves() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Downloading, whatever the cases before left it at.
        m_downloads->engine().sendStatus(QStringLiteral("ep2"), EngineTaskStatus::running);
        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return named(f, "download-row-ep2") != nullptr; }), where());
        QCOMPARE(sectionId(), QStringLiteral("downloads-series-sr1"));
        QCOMPARE(itemKey(), QStringLiteral("ep2"));
        QQuickItem *held = focused();
        QQuickItem *bar = findShown(named(held, "download-row-ep2"), QStringLiteral("download-progress"));
        QVERIFY(bar);
        const qint64 mb = 1024 * 1024;
        for (int step = 1; step <= 3; ++step) {
            const qreal before = bar->width();
            m_downloads->engine().sendProgress(QStringLiteral("ep2"), (160 + 60 * step) * mb, 400 * mb);
            QVERIFY2(waitFor([&] { return qAbs(bar->width() - before) > 0.5; }), where());
            QVERIFY(settle());
            QVERIFY2(focused() == held && showsFocus(held), where());
        }
        // Along the row toward its end and back: the arrow that points there
        // in each language.
        key(rtl() ? Qt::Key_Left : Qt::Key_Right);
        QVERIFY2(waitFor([&] { return focused() != held && itemKey() == QLatin1String("ep2"); }), where());
        key(rtl() ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY2(waitFor([&] { return focused() == held; }), where());
        key(Qt::Key_Down);
        QVERIFY2(waitFor([&] { return itemKey() == QLatin1String("ep3") && showsFocus(focused()); }), where());
        QCOMPARE(sectionId(), QStringLiteral("downloads-series-sr1"));
        key(Qt::Key_Up);
        QVERIFY2(waitFor([&] { return itemKey() == QLatin1String("ep2") && showsFocus(focused()); }), where());
        keepScreenshot(QStringLiteral("downloads-row-progress"));
    }

    // A detail page downloads its cover once: its wash takes its colours
    // from the picture its head shows instead of fetching the cover again.
    // Each row opens another item, so no picture is in memory yet.
    void detailPageFetchesItsCoverOnce_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("cover");
        QTest::newRow("English, album") << "en" << "/album/al3" << "/covers/al3.png?w=512";
        QTest::newRow("Persian, film") << "fa" << "/movie/mv5" << "/covers/mv5.png?w=512";
        QTest::newRow("English, artist") << "en" << "/artist/ar2" << "/covers/ar2.png?w=512";
        QTest::newRow("Persian, artist") << "fa" << "/artist/ar4" << "/covers/ar4.png?w=512";
    }
    void detailPageFetchesItsCoverOnce() {
        QFETCH(QString, language);
        QFETCH(QString, location);
        QFETCH(QString, cover);
        installAppDetailRepository(std::make_unique<RemoteDetailRepository>(*m_guest));
        // The pages this case loads stay in the details cache, and the
        // downloads page lists every cached item for offline browsing: the
        // cache goes back to what it held, or the later downloads walks meet
        // rows of this case's items.
        const auto cached = appCache().details().entries();
        const auto restore = qScopeGuard([&cached] {
            installAppDetailRepository(nullptr);
            appCache().details().clear();
            for (const auto &[key, entry] : cached) appCache().details().restore(key, entry.value, entry.storedAt, entry.version);
        });
        HomeHooks hooks(m_emulator);
        hooks.send("DELETE", QStringLiteral("/_test/details"));
        const auto asked = [&] {
            int n = 0;
            const Json log = json::parse(hooks.send("GET", QStringLiteral("/_test/details/covers")));
            for (const Json &path : log["data"])
                if (QString::fromStdString(path.get<std::string>()) == cover) ++n;
            return n;
        };
        QVERIFY(start(language, QSize(1280, 800), location));
        // The page's wash has the cover's colour.
        QString origin = m_emulator.apiBase();
        origin.truncate(origin.indexOf(QStringLiteral("/api/")));
        const auto washed = [&] { return coverColorService().cachedCoverColor(origin + cover).has_value(); };
        QVERIFY2(waitFor(washed), where());
        QVERIFY(waitForFrames(m_window, 3));
        QCOMPARE(asked(), 1);
    }

    // An album whose four tracks are downloaded shows it: the download
    // button of the album and of every track row turn to a check, also on a
    // page opened after the downloads ended; while one track is still on its
    // way the album's button is busy and that row's too.
    void albumShowsItsDownloadedTracks_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("oneOnItsWay");
        QTest::newRow("English, all done") << "en" << QSize(1280, 800) << false;
        QTest::newRow("Persian, all done") << "fa" << QSize(560, 800) << false;
        QTest::newRow("English, one on its way") << "en" << QSize(560, 800) << true;
        QTest::newRow("Persian, one on its way") << "fa" << QSize(1280, 800) << true;
    }
    void albumShowsItsDownloadedTracks() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, oneOnItsWay);
        const auto detail = demoAlbumDetails().constFind(QStringLiteral("al1"));
        QVERIFY(detail != demoAlbumDetails().cend());
        const QStringList tracks = detail->trackIds();
        QCOMPARE(tracks.size(), 4);
        QList<DownloadItem> records;
        for (const QString &id : tracks) {
            const bool last = id == tracks.last();
            records << download(id, id, MediaKind::Song,
                                oneOnItsWay && last ? DownloadItemStatus::paused : DownloadItemStatus::done);
            records.last().albumId = QStringLiteral("al1");
        }
        const auto added = addDownloads(records);
        QVERIFY(start(language, size, QStringLiteral("/album/al1")));
        const auto rowsShow = [&] {
            for (const QString &id : tracks) {
                QQuickItem *row = item(QStringLiteral("track-") + id);
                QQuickItem *button = row ? findShown(row, QStringLiteral("track-download")) : nullptr;
                if (!button) return false;
                const bool busy = oneOnItsWay && id == tracks.last();
                if (button->property("icon").toString() != (busy ? QLatin1String("arrowDownCircle") : QLatin1String("check")))
                    return false;
                if (button->property("loading").toBool() != busy) return false;
            }
            return true;
        };
        QVERIFY2(waitFor(rowsShow), where());
        QQuickItem *album = item(QStringLiteral("detail-download"));
        QVERIFY(album);
        QCOMPARE(album->property("icon").toString(), oneOnItsWay ? QStringLiteral("arrowDownCircle") : QStringLiteral("check"));
        QCOMPARE(album->property("loading").toBool(), oneOnItsWay);
        keepScreenshot(QStringLiteral("album-downloaded"));
    }

    // Every download row is a stop of its section: Down from the first
    // group's header walks the rows themselves (never the buttons at their
    // ends), Tab stops on a row before its buttons, the arrow toward the
    // row's end reaches its buttons and the other one comes back, and
    // Return opens a finished download as a click does.
    void downloadRowsAreStops_data() { languagesAndWidths(); }
    void downloadRowsAreStops() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const auto added = addDownloads({download(QStringLiteral("mv1"), QStringLiteral("Midnight Circuit"),
                                                  MediaKind::Movie, DownloadItemStatus::done)});
        m_downloads->engine().sendStatus(QStringLiteral("ep2"), EngineTaskStatus::running);
        // The rows the page lists, in its order: the series' episodes, then
        // the loose downloads (the album starts folded).
        QStringList episodes, loose;
        for (const DownloadItemPtr &d : m_downloads->store().items()) {
            if (d->seriesId == QLatin1String("sr1")) episodes << d->id;
            else if (!d->seriesId && !d->albumId) loose << d->id;
        }
        QVERIFY(!episodes.isEmpty() && !loose.isEmpty());
        const QStringList expected = episodes + loose;
        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        // The walk starts at the series' header, the page's first group; on a
        // busy machine Tab may reach the album's header first.
        QVERIFY2(waitFor([&] { return item(QStringLiteral("download-row-") + episodes.first()) != nullptr; }), where());
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) {
                     return f->objectName() == QLatin1String("download-group-header") &&
                            named(f, "download-group-series-sr1") != nullptr;
                 }),
                 where());
        // Each section is entered where it was left: at its first row here.
        SectionFocusRegistry::instance().remember(QStringLiteral("downloads-series-sr1"), episodes.first());
        SectionFocusRegistry::instance().remember(QStringLiteral("downloads-standalone"), loose.first());
        QStringList walked;
        QQuickItem *before = nullptr;
        for (int i = 0; i < 40 && focused() != before; ++i) {
            before = focused();
            key(Qt::Key_Down);
            QVERIFY(settle());
            const QString name = focused()->objectName();
            if (name.startsWith(QLatin1String("download-row-"))) {
                QVERIFY2(showsFocus(focused()), where());
                if (walked.isEmpty() || walked.last() != name.mid(13)) walked << name.mid(13);
            }
            // Never a button at a row's end.
            QQuickItem *inRow = ancestor(focused(), [](QQuickItem *p) {
                return p->objectName().startsWith(QLatin1String("download-row-"));
            });
            QVERIFY2(!inRow || inRow == focused(), where());
        }
        QVERIFY2(walked == expected, qPrintable(QStringLiteral("walked %1 of %2; %3")
                                                    .arg(walked.join(u','), expected.join(u','), m_keys.where())));

        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName().startsWith(QLatin1String("download-row-")); }),
                 where());
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("download-row-ep2"); }), where());
        QQuickItem *row = focused();
        key(Qt::Key_Tab);
        QVERIFY2(waitFor([&] { return focusedIs("download-pause-ep2") && showsFocus(focused()); }), where());
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(waitFor([&] { return focused() == row; }), where());
        key(rtl() ? Qt::Key_Left : Qt::Key_Right);
        QVERIFY2(waitFor([&] { return focusedIs("download-pause-ep2") && showsFocus(focused()); }), where());
        key(rtl() ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY2(waitFor([&] { return focused() == row && showsFocus(row); }), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->objectName() == QLatin1String("download-row-mv1"); },
                                   Qt::Key_Down),
                 where());
        keepScreenshot(QStringLiteral("downloads-row-focus"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path().endsWith(QLatin1String("/mv1")); }), where());
    }

    // A like the network loses on a song's page: Return on the heart fills
    // it, and it comes back off with the library's toast at the top of the
    // window, in the page's language.
    void lostLikeIsToldOnThePage_data() { languagesAndWidths(); }
    void lostLikeIsToldOnThePage() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn();
        LibraryHooks hooks(m_emulator);
        hooks.reset();
        const QString token = hooks.token();
        ApiClient member([token]() -> QCoro::Task<std::optional<QString>> { return tokenNow(token); },
                         m_emulator.apiBase(), [] {}, [] { return std::optional<QString>(); },
                         [] { return activeProfileId().value(); });
        setRemoteFavoritesService(std::make_unique<RemoteFavoritesService>(member));
        LibraryStorePort port;
        installLibraryPort(&port);
        const auto restore = qScopeGuard([&hooks] {
            installLibraryPort(nullptr);
            setRemoteFavoritesService(nullptr);
            hooks.reset();
            chrome::ChromeToasts::instance().clear();
        });
        hooks.drop(QStringLiteral("/library"), QStringLiteral("POST"), 3);
        QVERIFY(start(language, size, QStringLiteral("/track/sg2")));
        QVERIFY2(tabToName(QStringLiteral("detail-save")), where());
        QQuickItem *heart = focused();
        QVERIFY(!heart->property("selected").toBool());
        key(Qt::Key_Return);
        const QString expected = rtl() ? QStringLiteral("تغییر شما همگام\u200cسازی نشد. دوباره تلاش کنید.")
                                       : QStringLiteral("Couldn't sync your change. Try again.");
        const auto toastText = [this] {
            QQuickItem *text = item(QStringLiteral("shell-toast-text"));
            return text ? text->property("text").toString() : QString();
        };
        QVERIFY2(waitFor([&] { return toastText() == expected; }),
                 qPrintable(QStringLiteral("toast \"%1\"; %2").arg(toastText(), m_keys.where())));
        QVERIFY2(!heart->property("selected").toBool(), "the heart stayed filled");
        keepScreenshot(QStringLiteral("lost-like-toast"));
    }

    // Return on a finished episode's row opens the episode's page as it
    // does a finished film's: its series, at the episode's season, with the
    // episode listed.
    void finishedEpisodeRowOpensItsPage_data() { languages(); }
    void finishedEpisodeRowOpensItsPage() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        DownloadItem episode = download(QStringLiteral("sr1-s1e2"), QStringLiteral("The Signal"), MediaKind::Series,
                                        DownloadItemStatus::done);
        episode.seriesId = QStringLiteral("sr1");
        episode.seasonNumber = 1;
        episode.episodeNumber = 2;
        const auto added = addDownloads({episode});
        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("download-row-sr1-s1e2"); }),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/series/sr1-s1e2"); }),
                 qPrintable(QStringLiteral("Return left the page at %1; %2").arg(appRouter().path(), m_keys.where())));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("episode-sr1-s1e2")) != nullptr; }),
                 "the episode's page does not list the episode");
        keepScreenshot(QStringLiteral("downloads-episode-page"));
    }

    // The More sheet of a downloading row names every button, starts on its
    // first action, and its way out says "Cancel" in the page's language.
    void downloadSheetNamesEveryButton_data() { languages(); }
    void downloadSheetNamesEveryButton() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        m_downloads->engine().sendStatus(QStringLiteral("ep2"), EngineTaskStatus::running);
        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(tabToName(QStringLiteral("download-more-ep2")), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return named(focused(), "app-sheet") != nullptr; }), where());
        QVERIFY(settle());
        QCOMPARE(focused()->property("label").toString(), rtl() ? QStringLiteral("لغو دانلود")
                                                                : QStringLiteral("Cancel download"));
        QVERIFY2(showsFocus(focused()) || focused()->property("highlighted").toBool(), where());
        QList<QQuickItem *> rows;
        collectShown(named(focused(), "app-sheet"), "AppActionSheetRow", rows);
        QCOMPARE(rows.size(), 3);
        for (QQuickItem *row : rows) QVERIFY2(!row->property("label").toString().trimmed().isEmpty(), where());
        QQuickItem *cancel = item(QStringLiteral("app-action-sheet-cancel"));
        QVERIFY(cancel);
        QCOMPARE(cancel->property("label").toString(), rtl() ? QStringLiteral("لغو") : QStringLiteral("Cancel"));
        keepScreenshot(QStringLiteral("downloads-sheet"));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !named(focused(), "app-sheet") && focusedIs("download-more-ep2"); }), where());
    }

    // An episode's download button shows where its download stands, as the
    // film page's does: a spinner while it runs, a check once it is done,
    // the arrow again when it failed.
    void episodeDownloadShowsItsState_data() { languages(); }
    void episodeDownloadShowsItsState() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        auto done = download(QStringLiteral("sr1-s1e1"), QStringLiteral("E1"), MediaKind::Series, DownloadItemStatus::done);
        auto running = download(QStringLiteral("sr1-s1e2"), QStringLiteral("E2"), MediaKind::Series,
                                DownloadItemStatus::downloading);
        done.seriesId = running.seriesId = QStringLiteral("sr1");
        const auto added = addDownloads({done, running});
        QVERIFY(start(language, size, QStringLiteral("/series/sr1")));
        const auto button = [this](const char *episode) -> QQuickItem * {
            QQuickItem *tile = item(QStringLiteral("episode-") + QLatin1String(episode));
            return tile ? findShown(tile, QStringLiteral("episodeDownload")) : nullptr;
        };
        const auto shows = [&](const char *episode, const char *icon, bool loading) {
            QQuickItem *b = button(episode);
            return b && b->property("icon").toString() == QLatin1String(icon) && b->property("loading").toBool() == loading;
        };
        QVERIFY2(waitFor([&] { return shows("sr1-s1e1", "check", false); }), "a finished episode shows no check");
        QVERIFY2(shows("sr1-s1e2", "arrowDownCircle", true), "a running episode shows no spinner");
        QVERIFY2(shows("sr1-s1e3", "arrowDownCircle", false), "an episode never downloaded shows no arrow");
        keepScreenshot(QStringLiteral("episode-download-states"));
        m_downloads->engine().sendStatus(QStringLiteral("sr1-s1e2"), EngineTaskStatus::failed);
        QVERIFY2(waitFor([&] { return shows("sr1-s1e2", "arrowDownCircle", false); }), "a failed episode keeps its spinner");
    }

    // Left and opened again, the page gives the focus back to the item it
    // was on: a row of a group or a loose row after going back and coming
    // again by the shell's Downloads button, an offline item after opening
    // it and coming back.
    void downloadsComeBackToTheItemLeft_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("location");
        const QString plain = QStringLiteral("/downloads");
        // Reached from Settings, the location carries where Back goes; the
        // page is the same one and remembers the same way.
        const QString fromSettings = QStringLiteral("/downloads?from=/settings");
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s, group row", language)
                << language << "download-row-ep3" << "downloads-series-sr1" << false << plain;
            QTest::addRow("%s, loose row", language) << language << "download-row-p1" << "downloads-standalone" << false << plain;
            QTest::addRow("%s, offline item", language) << language << "" << "downloads-offline" << true << plain;
            QTest::addRow("%s, loose row, opened from Settings", language)
                << language << "download-row-p1" << "downloads-standalone" << false << fromSettings;
        }
    }
    void downloadsComeBackToTheItemLeft() {
        QFETCH(QString, language);
        QFETCH(QString, target);
        QFETCH(QString, section);
        QFETCH(bool, opens);
        QFETCH(QString, location);
        const QSize size(1280, 800);
        // A detail page seen once is kept for offline browsing.
        QVERIFY(start(language, size, QStringLiteral("/series/sr1")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("detail-play")) != nullptr; }), where());
        QVERIFY(start(language, size, location));
        const QByteArray name = target.toLatin1();
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) {
                     return name.isEmpty() ? sectionId() == section : named(f, name.constData()) != nullptr;
                 }),
                 where());
        QCOMPARE(sectionId(), section);
        const QString left = itemKey();
        QVERIFY(!left.isEmpty());
        if (opens) {
            key(Qt::Key_Return);
            QVERIFY2(waitFor([] { return appRouter().path() != QLatin1String("/downloads"); }), where());
            QVERIFY(settle());
            key(Qt::Key_Escape);
        } else {
            key(Qt::Key_Escape);
            QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/settings"); }), where());
            QVERIFY(settle());
            QVERIFY2(tabToName(QStringLiteral("app-shell-downloads-fab-slot")), where());
            key(Qt::Key_Return);
        }
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/downloads"); }), where());
        QVERIFY2(waitFor([&] { return sectionId() == section && itemKey() == left && showsFocus(focused()); }),
                 where());
        keepScreenshot(QStringLiteral("downloads-back-") + section);
    }

    // Under the Queued filter a row whose download starts leaves the list,
    // its section with it: the focus goes on to the block that closes up in
    // its place (the loose rows after a group, the offline items after the
    // loose rows), never to nothing.
    void downloadLeavingTheFilterHandsFocusOn_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("leaving");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("staying"); // "" for any item of the section
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s, group row leaves", language) << language << "ep3" << "downloads-standalone" << "p1";
            QTest::addRow("%s, loose row leaves", language) << language << "p1" << "downloads-offline" << "";
        }
    }
    void downloadLeavingTheFilterHandsFocusOn() {
        QFETCH(QString, language);
        QFETCH(QString, leaving);
        QFETCH(QString, section);
        QFETCH(QString, staying);
        FakeDownloadEngine &engine = m_downloads->engine();
        // The two queued rows, whatever the cases before left them at.
        for (const char *id : {"ep3", "p1"}) engine.sendStatus(QString::fromLatin1(id), EngineTaskStatus::enqueued);
        const auto requeue = qScopeGuard([&] { engine.sendStatus(leaving, EngineTaskStatus::enqueued); });
        const QSize size(1280, 800);
        // A detail page seen once is kept for offline browsing.
        QVERIFY(start(language, size, QStringLiteral("/series/sr1")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("detail-play")) != nullptr; }), where());
        QVERIFY(start(language, size, QStringLiteral("/downloads")));
        QVERIFY2(tabToName(QStringLiteral("downloads-status-%1").arg(int(DownloadItemStatus::queued))), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("download-row-ep2")); }), where());
        const QByteArray row = QStringLiteral("download-row-%1").arg(leaving).toLatin1();
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) { return named(f, row.constData()) != nullptr; }), where());
        engine.sendStatus(leaving, EngineTaskStatus::running);
        QVERIFY2(waitFor([&] { return !item(QString::fromLatin1(row)); }), where());
        QVERIFY2(waitFor([&] {
                     return sectionId() == section && (staying.isEmpty() || itemKey() == staying) &&
                            showsFocus(focused());
                 }),
                 where());
    }

    // A search with a single result shows its card where the first card of
    // a full row stands: at the start of the row, not in its middle.
    void singleResultStandsAtTheRowStart_data() { languages(); }
    void singleResultStandsAtTheRowStart() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const auto firstCard = [this]() -> QQuickItem * {
            QQuickItem *grid = item(QStringLiteral("explore-results-grid"));
            if (!grid) return nullptr;
            QQuickItem *first = nullptr;
            const auto cards = grid->childItems();
            for (QQuickItem *card : cards) {
                if (!card->isVisible() || card->width() <= 0) continue;
                // The first in reading order: the top row's leftmost, or
                // rightmost in Persian.
                if (!first || card->y() < first->y() ||
                    (card->y() == first->y() && (rtl() ? card->x() > first->x() : card->x() < first->x())))
                    first = card;
            }
            return first;
        };
        const auto cardsShown = [this]() {
            QQuickItem *grid = item(QStringLiteral("explore-results-grid"));
            int n = 0;
            if (grid)
                for (QQuickItem *card : grid->childItems()) n += card->isVisible() && card->width() > 0;
            return n;
        };
        QVERIFY(start(language, size, QStringLiteral("/explore?tab=movies&q=a")));
        QVERIFY2(waitFor([&] { return cardsShown() > 2; }), "a broad search found fewer than three films");
        const QRectF full = sceneRect(firstCard());
        QVERIFY(start(language, size, QStringLiteral("/explore?tab=movies&q=lighthouse")));
        QVERIFY2(waitFor([&] { return cardsShown() == 1; }), "the search for one film did not find just it");
        QVERIFY(settle());
        const QRectF single = sceneRect(firstCard());
        QCOMPARE(single.top(), full.top());
        QCOMPARE(rtl() ? single.right() : single.left(), rtl() ? full.right() : full.left());
        keepScreenshot(QStringLiteral("single-result"));
    }

    void init() { m_guard->clear(); }
    void cleanup() {
        signOut();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velnoria"));
    vel::InputModality::instance();
    vel::appLanguage().setCode(QStringLiteral("en"));
    TestKeyboardPages tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_keyboard_pages.moc"

// What a press does on the real root window (Main.qml with the shell), every
// step a key or a click sent to the window: a card's Play in a library grid
// plays, a film in Continue Watching plays through the profile (the play
// method is asked, a kids' profile refuses it), pressable rows open on every activate key, a section item and the
// kit's buttons ignore an activate key pressed with a modifier, an incomplete reset link puts the focus on its one button,
// and a suggestion picked with the pointer takes the keys out of the search
// field. English and Persian.

#include "app/app_fonts.h"
#include "app/bootstrap/port_wiring.h"
#include "core/bootstrap/app_preferences.h"
#include "core/history/watch_history.h"
#include "core/l10n/app_language.h"
#include "core/network/active_profile.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "features/profiles/profile_prompts.h"
#include "core/models/media_item.h"
#include "core/navigation/router.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/session/player_overlay_controller.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/download_bulb_notification/download_bulb.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "features/library/library_controller.h"
#include "member_window_fixture.h"
#include "support/wait.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

class TestKeyboardPress : public QObject, public MemberWindowFixture {
    Q_OBJECT

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location);
    }
    bool locationStartsWith(const char *prefix) const { return appRouter().location().startsWith(QLatin1String(prefix)); }
    // Any shown item below `root` whose name starts with `prefix`.
    static QQuickItem *shownStartingWith(QQuickItem *root, const QString &prefix) {
        if (!root || !root->isVisible()) return nullptr;
        if (root->objectName().startsWith(prefix)) return root;
        const auto children = root->childItems();
        for (QQuickItem *child : children)
            if (QQuickItem *hit = shownStartingWith(child, prefix)) return hit;
        return nullptr;
    }

    // A shown item below `root` whose text is `text`.
    static QQuickItem *shownText(QQuickItem *root, const QString &text) {
        if (!root || !root->isVisible() || root->opacity() == 0) return nullptr;
        if (root->property("text").toString() == text) return root;
        const auto children = root->childItems();
        for (QQuickItem *child : children)
            if (QQuickItem *hit = shownText(child, text)) return hit;
        return nullptr;
    }

private slots:
    void initTestCase() {
        // As main() does, before the playback controller is made.
        wireProfileMaturityCheck();
        QVERIFY2(openMemberWindow(false), "the app window did not open, show, take the keys and draw");
    }
    void cleanupTestCase() {
        LibraryController::setLikesLoaderForNewControllers({});
        closeMemberWindow();
    }

    void init() { m_guard->clear(); }
    void cleanup() {
        closePlayer();
        signOut();
        settle();
        QVERIFY2(warningsReport().isEmpty(), qPrintable(warningsReport()));
    }

    // Liked albums: Tab reaches the Play on an album's card and Return plays
    // the album's tracks.
    void libraryGridCardPlays_data() { WindowKeys::addLanguageRows(false); }
    void libraryGridCardPlays() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signIn());
        LibraryController::setLikesLoaderForNewControllers([](QString) -> QCoro::Task<QList<LibraryEntry>> {
            LibraryEntry album;
            album.id = QStringLiteral("al1");
            album.targetId = QStringLiteral("al1");
            album.title = QStringLiteral("Album");
            album.kind = MediaKind::Album;
            album.artSeed = 3;
            co_return QList<LibraryEntry>{album};
        });
        QVERIFY(start(language, size, QStringLiteral("/library/likes?kind=album")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("playAction")) != nullptr; }), where());
        QVERIFY2(tabToName("playAction"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoPlayback().currentItem().kind() == MediaKind::Song; }),
                 "Play on the album's card played nothing");
        LibraryController::setLikesLoaderForNewControllers({});
    }

    // With "Ask every time" a film resumed from Continue Watching, on the
    // hub and on its own section, first asks how to play it: the "Play with"
    // sheet opens and the built-in player plays nothing; Escape leaves
    // nothing playing. Once the profile has been made a kids' one while the
    // page is shown, the film is refused with "Not available on this
    // profile" and asks nothing.
    void continueWatchingPlaysThroughTheProfile_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("madeKids");
        for (const char *language : {"en", "fa"}) {
            const QSize size(1280, 800);
            QTest::addRow("%s, hub", language) << language << size << "/library" << "library-hub-continue" << false;
            QTest::addRow("%s, section", language) << language << size << "/library/continue-watching"
                                                   << "library-section-list" << false;
            QTest::addRow("%s, hub, made kids", language) << language << size << "/library" << "library-hub-continue"
                                                          << true;
            QTest::addRow("%s, section, made kids", language) << language << size << "/library/continue-watching"
                                                              << "library-section-list" << true;
        }
    }
    void continueWatchingPlaysThroughTheProfile() {
        using namespace std::chrono_literals;
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, location);
        QFETCH(QString, list);
        QFETCH(bool, madeKids);
        QVERIFY(signIn());
        // Sara's profile, known to be an adult's: the film (with advisories)
        // is listed, as the app's start-up filters the pages.
        const QString before = activeProfileId().value();
        const QString profile = QStringLiteral("p1");
        ActiveProfileMaturityCache &cache = appActiveProfileCache();
        cache.setGuestTest([] { return false; });
        activeProfileId().setValue(profile);
        cache.reset();
        (void)startProfileMaturity(appPreferences());
        const std::optional<Profile> sara = waitForOrThrow(cache.resolve());
        QVERIFY(sara && !isRestrictedProfile(*sara));
        const WatchHistoryStore history(appPreferences());
        const auto forget = qScopeGuard([&] {
            appPreferences().remove(WatchHistoryStore::recordKey(profile));
            demoSettings().setPlayMethod(PlayMethod::builtIn);
            activeProfileId().setValue(before);
            cache.setGuestTest({});
            cache.reset();
        });
        waitForOrThrow(history.recordProgress({.duration = 240000ms, .kind = MediaKind::Movie,
                                               .mediaId = QStringLiteral("mv1"), .position = 60000ms,
                                               .profileId = profile}));
        demoSettings().setPlayMethod(PlayMethod::askEveryTime);
        QSignalSpy asked(&profilePrompts(), &ProfilePrompts::playMethodRequested);
        QSignalSpy toasts(&demoPlayback(), &PlaybackController::toastRequested);
        QVERIFY(start(language, size, location));
        const QByteArray name = list.toLatin1();
        QVERIFY2(waitFor([&] { return item(list) != nullptr; }), where());
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) { return named(f, name.constData()) != nullptr && f != item(list); }),
                 where());
        if (madeKids) cache.noteSaved(Profile{profile, sara->name, sara->avatarIndex, QStringLiteral("kids"), true});
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return asked.size() > 0 || toasts.size() > 0 || demoPlayback().isPlaying(); }),
                 where());
        QVERIFY(!demoPlayback().isPlaying());
        QVERIFY(!demoPlayerOverlay().isOpen());
        if (madeKids) {
            QCOMPARE(asked.size(), 0);
            QCOMPARE(toasts.size(), 1);
            const QString refused = language == QLatin1String("fa") ? QStringLiteral("در این پروفایل در دسترس نیست")
                                                                    : QStringLiteral("Not available on this profile");
            QCOMPARE(toasts.constFirst().constFirst().toString(), refused);
            QVERIFY2(waitFor([] { return !demoPlayback().phase().pendingItem(); }), where());
            QVERIFY(!demoPlayback().isPlaying());
            return;
        }
        QVERIFY2(asked.size() == 1, "the film did not ask how to play");
        const QString playWith = language == QLatin1String("fa") ? QStringLiteral("پخش با") : QStringLiteral("Play with");
        QVERIFY2(waitFor([&] { return shownText(item(QStringLiteral("app-sheet")), playWith) != nullptr; }), where());
        QVERIFY(settle());
        m_keys.keepScreenshot(QStringLiteral("continue-watching-play-with"));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-sheet")) && !demoPlayback().phase().pendingItem(); }),
                 where());
        QVERIFY(!demoPlayback().isPlaying());
        QVERIFY(!demoPlayerOverlay().isOpen());
    }

    // "Download all" by keys sends the dot to the Downloads button.
    void downloadAllFliesTheDot_data() { WindowKeys::addLanguageRows(false); }
    void downloadAllFliesTheDot() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signIn());
        QVERIFY(start(language, size, QStringLiteral("/album/al1")));
        QQuickItem *chip = nullptr;
        QVERIFY2(waitFor([&] {
                     chip = item(QStringLiteral("headerChip"));
                     return chip && chip->isEnabled();
                 }),
                 where());
        QVERIFY2(tabToName("headerChip"), where());
        const int before = DownloadBulb::instance().flying();
        key(Qt::Key_Return);
        QVERIFY2(waitFor([before] { return DownloadBulb::instance().flying() > before; }), "no dot flew");
    }

    // The album's artist row opens on Select; pressed with Shift, an
    // activate key does nothing.
    void pressableRowsOpenOnEveryActivateKey_data() { WindowKeys::addLanguageRows(false); }
    void pressableRowsOpenOnEveryActivateKey() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/album/al1")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("artist-link")) != nullptr; }), where());
        QVERIFY2(tabToName("artist-link"), where());
        key(Qt::Key_Space, Qt::ShiftModifier);
        QVERIFY(settle());
        QVERIFY2(locationStartsWith("/album/"), where());
        key(Qt::Key_Select);
        QVERIFY2(waitFor([this] { return locationStartsWith("/artist/"); }), where());
    }

    // A library category opens on Return alone; with Shift or Control held
    // the key is some other command and the hub stays.
    void sectionItemIgnoresModifiedActivateKeys_data() { WindowKeys::addLanguageRows(false); }
    void sectionItemIgnoresModifiedActivateKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(signIn());
        QVERIFY(start(language, size, QStringLiteral("/library")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("library-category-songs")) != nullptr; }), where());
        QVERIFY2(tabToName("library-category-songs"), where());
        key(Qt::Key_Return, Qt::ShiftModifier);
        key(Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(settle());
        QCOMPARE(appRouter().location(), QStringLiteral("/library"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/library/likes?kind=song"); }), where());
    }

    // The kit's pill button, icon button and chip run on Return or Space
    // alone: with Shift, Control, Alt or Meta held the key means something
    // else and the page stays.
    void kitButtonsIgnoreModifiedActivateKeys_data() { WindowKeys::addLanguageRows(false); }
    void kitButtonsIgnoreModifiedActivateKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const auto pressModified = [this] {
            key(Qt::Key_Return, Qt::ShiftModifier);
            key(Qt::Key_Space, Qt::ControlModifier);
            key(Qt::Key_Return, Qt::AltModifier);
            key(Qt::Key_Space, Qt::MetaModifier);
            return settle();
        };

        QVERIFY(start(language, size, QStringLiteral("/reset-password")));
        QVERIFY2(waitFor([this] { return focusedIn("reset-primary"); }), where());
        QVERIFY(pressModified());
        QVERIFY2(locationStartsWith("/reset-password"), where());
        key(Qt::Key_Space);
        QVERIFY2(waitFor([this] { return locationStartsWith("/forgot-password"); }), where());

        QVERIFY(start(language, size, QStringLiteral("/")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("headerChip")) != nullptr; }), where());
        QVERIFY2(tabToName("homeAccountButton"), where());
        QVERIFY(pressModified());
        QCOMPARE(appRouter().location(), QStringLiteral("/"));
        QVERIFY2(tabToName("headerChip"), where());
        QVERIFY(pressModified());
        QCOMPARE(appRouter().location(), QStringLiteral("/"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() != QLatin1String("/"); }), where());

        QVERIFY(start(language, size, QStringLiteral("/")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("homeAccountButton")) != nullptr; }), where());
        QVERIFY2(tabToName("homeAccountButton"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() != QLatin1String("/"); }), where());
    }

    // An incomplete reset link: the keys start on "Send Reset Link", and
    // Return there goes to ask for a new link.
    void incompleteResetLinkFocusesItsButton_data() { WindowKeys::addLanguageRows(false); }
    void incompleteResetLinkFocusesItsButton() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/reset-password")));
        QVERIFY2(waitFor([this] { return focusedIn("reset-primary"); }), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return locationStartsWith("/forgot-password"); }), where());
    }

    // A suggestion clicked: its search runs and the caret leaves the field.
    void suggestionPickedByPointerLeavesTheField_data() { WindowKeys::addLanguageRows(false); }
    void suggestionPickedByPointerLeavesTheField() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/explore")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("exploreSearchField")) != nullptr; }), where());
        QVERIFY2(tabToName("exploreSearchField"), where());
        type(QStringLiteral("af"));
        QQuickItem *row = nullptr;
        QVERIFY2(waitFor([&] { return (row = shownStartingWith(m_window->contentItem(), QStringLiteral("suggest-"))); }),
                 where());
        QVERIFY(settle());
        const QPointF centre = sceneRect(row).center();
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QVERIFY2(waitFor([] { return appRouter().location().contains(QLatin1String("q=")); }), where());
        QQuickItem *field = item(QStringLiteral("exploreSearchField"));
        QVERIFY(field);
        QVERIFY2(waitFor([field] { return !field->hasActiveFocus(); }), where());
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardPress)

#include "tst_keyboard_press.moc"

// A signed-in member's library by keys alone on the real root window
// (Main.qml with the shell), every step a key sent to the window: rows opened
// by Enter and left by Escape with focus back on the row, row menus opened by
// the context-menu key, playlists made, renamed and deleted through their
// sheets and from their own page, tracks added to and removed from a
// playlist. Focus stays inside an
// open sheet or dialog, comes back to what opened it, and is never lost when
// the row it stood on goes away. English and Persian, wide and narrow.

#include "app/app_fonts.h"
#include "core/bootstrap/app_preferences.h"
#include "core/storage/preferences_store.h"
#include "app_localizations.h"
#include "core/focus/input_modality.h"
#include "core/history/watch_history.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/focus/section_focus.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "features/follows/follows_controller.h"
#include "features/follows/follows_repository.h"
#include "features/library/library_install.h"
#include "features/library/playlists.h"
#include "app_window_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QGlyphRun>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <limits>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
// Drawn with a size: a column leaves out an item of none, which keys can
// still reach.
bool drawn(const QQuickItem *item) { return item && item->width() > 0 && item->height() > 0; }

// The key of the row (a marked list or group entry) holding `item`, or "".
QString rowKey(QQuickItem *item) {
    SectionItemMarker *marker = item ? SectionItemMarker::markerOf(item) : nullptr;
    return marker ? marker->itemKey() : QString();
}

// The focus frame of `item` (or of the kit button's ring), when shown, lies
// whole inside every clipping item above it: nothing of it is cut away.
bool frameShownWhole(QQuickItem *item) {
    QQuickItem *frame = item ? item->findChild<QQuickItem *>(QStringLiteral("focusFrame")) : nullptr;
    if (!frame || !frame->isVisible() || frame->opacity() < 0.99) return false;
    const QRectF rect = sceneRect(frame);
    for (QQuickItem *p = frame->parentItem(); p; p = p->parentItem())
        if (p->clip() && !sceneRect(p).adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect)) return false;
    return true;
}
// The shown Text under `root` that reads `text`.
QQuickItem *textItemReading(QQuickItem *root, const QString &text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->inherits("QQuickText") && root->property("text").toString() == text) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = textItemReading(child, text)) return hit;
    return nullptr;
}

// Where the characters [from, from + length) of a Text item begin on the
// left, as Qt lays that item's text out in its font and width.
qreal leftOfCharacters(QQuickItem *textItem, qsizetype from, qsizetype length) {
    QTextLayout layout(textItem->property("text").toString(), textItem->property("font").value<QFont>());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(textItem->width());
    layout.endLayout();
    qreal left = std::numeric_limits<qreal>::max();
    for (const QGlyphRun &run : layout.glyphRuns(int(from), int(length))) left = std::min(left, run.boundingRect().left());
    return left;
}
} // namespace

class TestKeyboardLibrary : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location);
    }
    // No modal open, drawn.
    bool modalsClosed() {
        return waitFor([this] { return !item(QStringLiteral("app-sheet")) && !item(QStringLiteral("app-dialog")); }) &&
               settle();
    }
    // Focus on a row of the list `list`; its key, "" when not.
    QString rowIn(const char *list) const {
        return focused() && named(focused(), list) ? rowKey(focused()) : QString();
    }
    // The dialog's last (confirming) action, by keys.
    bool tabToConfirm() {
        return m_keys.tabTo([](QQuickItem *f) {
            QQuickItem *area = f->parentItem();
            return named(f, "app-dialog") && area && area->property("count").isValid() &&
                   f->property("index").toInt() == area->property("count").toInt() - 1;
        });
    }

    // From the open options sheet: Delete, then the dialog's confirming
    // action, all by keys, until no modal is left.
    bool deleteFromSheet() {
        if (!tabToName("playlist-option-delete") || !drawn(focused())) return false;
        key(Qt::Key_Return);
        if (!waitFor([this] { return focusedIn("app-dialog"); }) || !tabToConfirm()) return false;
        key(Qt::Key_Return);
        return modalsClosed();
    }

    static QString seedPlaylist(const QString &name, const QStringList &items) {
        const Playlist playlist = demoPlaylistService().create(name);
        for (const QString &id : items) demoPlaylistService().addItem(playlist.id, id);
        return playlist.id;
    }
    static void clearPlaylists() {
        for (const Playlist &p : demoPlaylistService().playlists()) demoPlaylistService().del(p.id);
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        installPlaylistSheetPort();
        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
        QVERIFY(waitForOrThrow(demoAuthController().login(QStringLiteral("keys@example.com"), QStringLiteral("keys-pass-1"))));
    }

    void cleanupTestCase() {
        clearPlaylists();
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
        closeWindow();
        chrome::installSessionPort(nullptr);
        chrome::installPlaylistServicePort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() {
        m_guard->clear();
        clearPlaylists();
    }
    void cleanup() {
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // Continue Watching, opened from the hub, stands at its top: the back
    // button, the title and the first row, whose ring shows, whole in the
    // window; each row shows its title beside its still, in both directions;
    // Up from the first row reaches the back button, in view.
    void continueWatchingOpensAtItsTop_data() { WindowKeys::addLanguageRows(true); }
    void continueWatchingOpensAtItsTop() {
        using namespace std::chrono_literals;
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString profile = activeProfileId().value();
        const WatchHistoryStore history(appPreferences());
        auto forget = qScopeGuard([&] { appPreferences().remove(WatchHistoryStore::recordKey(profile)); });
        for (const char *id : {"mv1", "mv2", "mv3"})
            waitForOrThrow(history.recordProgress({.duration = 240000ms, .kind = MediaKind::Movie,
                                                   .mediaId = QString::fromLatin1(id), .position = 60000ms,
                                                   .profileId = profile}));
        QVERIFY(start(language, size, QStringLiteral("/library")));
        QVERIFY2(tabToName("library-category-continue-watching"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library/continue-watching"); }), where());
        const auto inWindow = [this](QQuickItem *i) {
            return i && i->isVisible() && QRectF(QPointF(0, 0), m_window->size()).contains(sceneRect(i));
        };
        // The focused row's title is drawn beside its still, inside the row.
        const auto titleShown = [](QQuickItem *row) {
            QList<QQuickItem *> texts;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
                if (!i->isVisible()) return;
                if (i->inherits("QQuickText") && !i->property("text").toString().isEmpty()) texts << i;
                for (QQuickItem *child : i->childItems()) walk(child);
            };
            walk(row);
            return !texts.isEmpty() && std::all_of(texts.begin(), texts.end(), [&](QQuickItem *t) {
                return t->width() >= 40 && sceneRect(row).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(t));
            });
        };
        QVERIFY2(waitFor([&] {
                     QQuickItem *f = focused();
                     QQuickItem *back = item(QStringLiteral("library-section:continue-watching:toolbar:back"));
                     return f && named(f, "library-section-list") && !rowKey(f).isEmpty() && showsFocus(f) &&
                            inWindow(f) && inWindow(back) && titleShown(f);
                 }),
                 where());
        QQuickItem *back = item(QStringLiteral("library-section:continue-watching:toolbar:back"));
        QQuickItem *list = item(QStringLiteral("library-section-list"));
        // Where the list comes to rest is what the person sees.
        qreal last = -1e9;
        for (int still = 0, frame = 0; still < 5; ++frame) {
            QVERIFY2(frame < 400 && settle(), "the list never stood still");
            const qreal y = list->property("contentY").toReal();
            still = qAbs(y - last) < 0.01 ? still + 1 : 0;
            last = y;
        }
        QVERIFY2(inWindow(back) && sceneRect(back).top() >= sceneRect(list).top(), where());
        QVERIFY2(inWindow(focused()) && titleShown(focused()), where());
        m_keys.keepScreenshot(QStringLiteral("continue-watching"));
        key(Qt::Key_Up);
        QVERIFY2(waitFor([&] {
                     return focused() == back && showsFocus(back) && inWindow(back) &&
                            sceneRect(back).top() >= sceneRect(list).top();
                 }),
                 where());
    }

    // The hub: each category opened by Enter, its page's first row or card
    // reached by Tab and opened too, and Escape twice back on the category.
    void hubCategoriesOpenAndComeBack_data() { WindowKeys::addLanguageRows(true); }
    void hubCategoriesOpenAndComeBack() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        seedPlaylist(QStringLiteral("Morning"), {QStringLiteral("sg1")});
        for (const char *category : {"library-category-playlists", "library-category-songs", "library-category-artists",
                                     "library-category-my-list"}) {
            // The sample library's liked songs give way to a stored list, so
            // the followed artist is there only while its category is walked.
            const bool artists = qstrcmp(category, "library-category-artists") == 0;
            waitForOrThrow(artists ? appFollowsRepository().follow(QStringLiteral("ar1"))
                                   : appFollowsRepository().unfollow(QStringLiteral("ar1")));
            waitForOrThrow(appFollowsController().refresh());
            QVERIFY(start(language, size, QStringLiteral("/library")));
            QVERIFY2(tabToName(category), where());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([] { return appRouter().path() != QLatin1String("/library"); }), where());
            const QString section = appRouter().location();
            QVERIFY(settle());
            // Into the page's content: its first row or card.
            QVERIFY2(m_keys.tabTo([](QQuickItem *f) {
                         // A row itself: not the list header's back button, not a
                         // button inside the row.
                         return !rowKey(f).isEmpty() && rowKey(f) != QLatin1String("back") &&
                                f->property("highlight").isValid() &&
                                (named(f, "library-section-list") || named(f, "library-section-grid") ||
                                 named(f, "followed-artists-list"));
                     }),
                     where());
            const QString row = rowKey(focused());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] { return appRouter().location() != section; }), where());
            QVERIFY(settle());
            key(Qt::Key_Escape);
            QVERIFY2(waitFor([&] { return appRouter().location() == section; }), where());
            QVERIFY2(waitFor([&] { return rowKey(focused()) == row && focused()->property("highlight").toBool(); }),
                     where());
            key(Qt::Key_Escape);
            QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/library"); }), where());
            QVERIFY2(waitFor([&] { return focusedIn(category); }), where());
        }
    }

    // The playlists: Down to the second row, Enter opens it, Escape comes
    // back with focus on that row again.
    void playlistRowOpensAndComesBack_data() { WindowKeys::addLanguageRows(true); }
    void playlistRowOpensAndComesBack() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        seedPlaylist(QStringLiteral("Morning"), {QStringLiteral("sg1")});
        const QString second = seedPlaylist(QStringLiteral("Evening"), {QStringLiteral("sg2")});
        seedPlaylist(QStringLiteral("Night"), {QStringLiteral("sg3")});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("library-section-list").isEmpty(); }), where());
        const QString first = rowIn("library-section-list");
        key(Qt::Key_Down);
        QVERIFY(settle());
        const QString moved = rowIn("library-section-list");
        QVERIFY2(!moved.isEmpty() && moved != first, where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return appRouter().path() == QStringLiteral("/library/playlist/") + moved; }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library/playlists"); }), where());
        QVERIFY2(waitFor([&] { return rowIn("library-section-list") == moved; }), where());
        QVERIFY2(focused()->property("highlight").toBool(), where());
        Q_UNUSED(second);
    }

    // A playlist's tracks: the row menu's Remove, confirmed, takes the row
    // away with focus on a row that is left; Add to Playlist from
    // the menu adds it to another playlist with focus back on the row.
    void playlistTracksByKeys_data() { WindowKeys::addLanguageRows(true); }
    void playlistTracksByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString id =
            seedPlaylist(QStringLiteral("Morning"), {QStringLiteral("sg1"), QStringLiteral("sg2"), QStringLiteral("sg3")});
        const QString other = seedPlaylist(QStringLiteral("Other"), {});
        QVERIFY(start(language, size, QStringLiteral("/library/playlist/") + id));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return rowIn("playlist-rows") == QLatin1String("sg1"); }), where());

        // Add to Playlist: the action sheet's first row, then the other
        // playlist in the picker.
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());
        QVERIFY2(rowIn("playlist-rows") == QLatin1String("sg1"), where());
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        // The list of playlists takes the focus.
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("playlist-list"); }), where());
        m_keys.keepScreenshot(QStringLiteral("add-to-playlist"));
        QVERIFY2(m_keys.pressUntil([&](QQuickItem *f) { return named(f, "playlist-list") && rowKey(f) == other; },
                                   Qt::Key_Down),
                 where());
        key(Qt::Key_Return);
        QVERIFY(modalsClosed());
        QCOMPARE(demoPlaylistService().byId(other)->itemIds, QStringList{QStringLiteral("sg1")});
        QVERIFY2(waitFor([this] { return rowIn("playlist-rows") == QLatin1String("sg1"); }), where());

        // Remove: the menu's second row, confirmed.
        key(Qt::Key_Down);
        QVERIFY(settle());
        QVERIFY2(rowIn("playlist-rows") == QLatin1String("sg2"), where());
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("app-dialog"); }), where());
        QVERIFY2(tabToConfirm(), where());
        key(Qt::Key_Return);
        QVERIFY(modalsClosed());
        QCOMPARE(demoPlaylistService().byId(id)->itemIds, (QStringList{QStringLiteral("sg1"), QStringLiteral("sg3")}));
        QVERIFY2(waitFor([this] {
                     const QString now = rowIn("playlist-rows");
                     return !now.isEmpty() && now != QLatin1String("sg2") && focused()->property("highlight").toBool();
                 }),
                 where());
        m_keys.keepScreenshot(QStringLiteral("playlist-removed"));
    }

    // A playlist's page opened by keys puts the focus on Play; an empty one,
    // where Play is off, on the action of its empty block.
    void playlistPageFirstFocus_data() { WindowKeys::addLanguageRows(false); }
    void playlistPageFirstFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString full = seedPlaylist(QStringLiteral("Morning"), {QStringLiteral("sg1")});
        const QString empty = seedPlaylist(QStringLiteral("Evening"), {});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("library-section-list").isEmpty(); }), where());
        for (const QString &id : {full, empty}) {
            QVERIFY2(m_keys.pressUntil([&](QQuickItem *) { return rowIn("library-section-list") == id; }, Qt::Key_Down),
                     where());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] { return appRouter().path() == QStringLiteral("/library/playlist/") + id; }), where());
            const char *first = id == full ? "playlist-play" : "library-empty-action";
            QVERIFY2(waitFor([&] { return focusedIn(first) && showsFocus(focused()); }), where());
            m_keys.keepScreenshot(QStringLiteral("playlist-first-focus-") + id);
            key(Qt::Key_Escape);
            QVERIFY2(waitFor([&] { return rowIn("library-section-list") == id; }), where());
        }
    }

    // A playlist row's menu by the context-menu key: the options sheet holds
    // the focus, Escape gives it back to the row; Rename types a new name
    // over the old and focus comes back to the row.
    void playlistMenuRenames_data() { WindowKeys::addLanguageRows(true); }
    void playlistMenuRenames() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString id = seedPlaylist(QStringLiteral("Morning"), {QStringLiteral("sg1")});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("library-section-list").isEmpty(); }), where());
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());
        QVERIFY2(rowIn("library-section-list") == id, where());

        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        QVERIFY2(tabToName("playlist-option-rename") && drawn(focused()), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("playlist-name-field"); }), where());
        QCOMPARE(focused()->property("text").toString(), QStringLiteral("Morning"));
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Dawn"));
        key(Qt::Key_Return);
        QVERIFY(modalsClosed());
        QCOMPARE(demoPlaylistService().byId(id)->name, QStringLiteral("Dawn"));
        QVERIFY2(waitFor([&] { return rowIn("library-section-list") == id; }), where());
    }

    // The delete confirmation of a playlist named in Latin letters reads in
    // the language: in Persian the name comes first on the right and the
    // question mark ends the line on its left; in English as always.
    void playlistDeleteTitleReadsInTheLanguage_data() { WindowKeys::addLanguageRows(true); }
    void playlistDeleteTitleReadsInTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString id = seedPlaylist(QStringLiteral("Gamma"), {});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(m_keys.tabTo([&](QQuickItem *) { return rowIn("library-section-list") == id; }), where());
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        QVERIFY2(tabToName("playlist-option-delete") && drawn(focused()), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("app-dialog"); }) && settle(), where());
        const bool fa = language == QLatin1String("fa");
        const QString title = currentLocalizations().libraryDeleteTitle(QStringLiteral("Gamma"));
        QQuickItem *text = textItemReading(item(QStringLiteral("app-dialog")), title);
        QVERIFY2(text && drawn(text), qPrintable(title));
        const qsizetype name = title.indexOf(QStringLiteral("Gamma"));
        const qsizetype verb = title.indexOf(fa ? QStringLiteral("حذف") : QStringLiteral("Delete"));
        const qsizetype mark = title.indexOf(fa ? QChar(0x061F) : QChar(u'?'));
        QVERIFY(name >= 0 && verb >= 0 && mark >= 0);
        const qreal nameX = leftOfCharacters(text, name, 5);
        const qreal verbX = leftOfCharacters(text, verb, fa ? 3 : 6);
        const qreal markX = leftOfCharacters(text, mark, 1);
        const QByteArray at = QByteArray::number(nameX) + " verb " + QByteArray::number(verbX) + " mark " +
                              QByteArray::number(markX);
        QVERIFY2(nameX > verbX, at.constData());
        QVERIFY2(fa ? markX < nameX : markX > nameX, at.constData());
        m_keys.keepScreenshot(QStringLiteral("playlist-delete-title"));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-dialog")) && focusedIn("app-sheet"); }), where());
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());
    }

    // Deleting by keys: the confirmation's Delete removes the row and focus
    // goes to a row that is left; after the last one the empty
    // block's action holds it.
    void playlistsDeletedToEmpty_data() { WindowKeys::addLanguageRows(true); }
    void playlistsDeletedToEmpty() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        seedPlaylist(QStringLiteral("Morning"), {});
        seedPlaylist(QStringLiteral("Evening"), {});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("library-section-list").isEmpty(); }), where());
        for (int left = 2; left > 0; --left) {
            const QString doomed = rowIn("library-section-list");
            QVERIFY2(!doomed.isEmpty(), where());
            key(Qt::Key_Menu);
            QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
            QVERIFY2(tabToName("playlist-option-delete") && drawn(focused()), where());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([this] { return focusedIn("app-dialog"); }), where());
            // Escape cancels the confirmation and leaves the sheet open.
            key(Qt::Key_Escape);
            QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-dialog")) && focusedIn("app-sheet"); }), where());
            QVERIFY2(deleteFromSheet(), where());
            QVERIFY(!demoPlaylistService().byId(doomed));
            if (left > 1) {
                QVERIFY2(waitFor([&] {
                             const QString now = rowIn("library-section-list");
                             return !now.isEmpty() && now != doomed && focused()->property("highlight").toBool();
                         }),
                         where());
            }
        }
        QVERIFY2(waitFor([this] { return item(QStringLiteral("library-section-empty")) != nullptr; }), where());
        QVERIFY2(waitFor([this] { return focusedIn("library-section-empty") || focusedIn("library-new-playlist"); }),
                 where());
        m_keys.keepScreenshot(QStringLiteral("playlists-empty"));
    }

    // New playlist from the header: Escape on the name sheet cancels with
    // focus back on the button; a name and Enter add the first row
    // to the empty list.
    void newPlaylistByKeys_data() { WindowKeys::addLanguageRows(false); }
    void newPlaylistByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(tabToName("library-new-playlist"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("playlist-name-field"); }), where());
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());
        QVERIFY2(focusedIn("library-new-playlist"), where());
        QVERIFY(demoPlaylistService().playlists().isEmpty());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("playlist-name-field"); }), where());
        type(QStringLiteral("Road"));
        key(Qt::Key_Return);
        QVERIFY(modalsClosed());
        QCOMPARE(demoPlaylistService().playlists().size(), 1);
        // The list loads again with the new row: focus shows on the button
        // or on the list's current row, never nowhere.
        QVERIFY2(waitFor([this] {
                     return (focusedIn("library-new-playlist") || !rowIn("library-section-list").isEmpty()) &&
                            showsFocus(focused());
                 }),
                 where());
    }

    // A playlist deleted from its own page's options: the list of playlists
    // follows, with focus shown in it.
    void playlistDeletedFromItsPage_data() { WindowKeys::addLanguageRows(false); }
    void playlistDeletedFromItsPage() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        seedPlaylist(QStringLiteral("Evening"), {});
        const QString id = seedPlaylist(QStringLiteral("Morning"), {QStringLiteral("sg1")});
        QVERIFY(start(language, size, QStringLiteral("/library/playlist/") + id));
        QVERIFY2(tabToName("playlist-options"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        // Open is not offered on the playlist's own page.
        QVERIFY(!item(QStringLiteral("playlist-option-open")));
        QVERIFY2(deleteFromSheet(), where());
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library/playlists"); }), where());
        QVERIFY2(waitFor([this] { return focusedIn("shell-content") && showsFocus(focused()); }), where());
    }

    // A confirmation opens with its ring on the action that destroys
    // nothing, so Enter there keeps the playlist and the sheet.
    void confirmationOpensOnCancel_data() { WindowKeys::addLanguageRows(false); }
    void confirmationOpensOnCancel() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString id = seedPlaylist(QStringLiteral("Morning"), {});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("library-section-list").isEmpty(); }), where());
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        QVERIFY2(tabToName("playlist-option-delete"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] {
                     return focusedIn("app-dialog") && focused()->property("index").toInt() == 0 && showsFocus(focused());
                 }),
                 where());
        m_keys.keepScreenshot(QStringLiteral("delete-confirmation"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-dialog")) && focusedIn("app-sheet"); }), where());
        QVERIFY(demoPlaylistService().byId(id));
    }

    // After a deletion the focus stands on the deleted row's neighbour (the
    // row that took its place, or the new last row), the arrows follow the
    // rows on screen (Up never goes down the list), and Enter opens the row
    // that shows the ring.
    void arrowsFollowRowsAfterDelete_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("doomed");
        for (const char *language : {"en", "fa"}) {
            for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
                const QByteArray where = QByteArray(language) + (size.width() > 600 ? ", wide" : ", narrow");
                QTest::newRow(where + ", middle row") << QString::fromLatin1(language) << size << 2;
                QTest::newRow(where + ", last row") << QString::fromLatin1(language) << size << 4;
            }
        }
    }
    void arrowsFollowRowsAfterDelete() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, doomed);
        for (const char *name : {"Morning", "Evening", "Night", "Dawn", "Noon"}) seedPlaylist(QLatin1String(name), {});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("library-section-list").isEmpty(); }), where());
        // The rows top to bottom, then back up to the one to delete.
        QStringList rows{rowIn("library-section-list")};
        for (int i = 1; i < 5; ++i) {
            key(Qt::Key_Down);
            QVERIFY(settle());
            rows << rowIn("library-section-list");
            QVERIFY2(!rows.last().isEmpty() && rows.indexOf(rows.last()) == i, where());
        }
        QVERIFY2(m_keys.pressUntil([&](QQuickItem *) { return rowIn("library-section-list") == rows.at(doomed); },
                                   Qt::Key_Up),
                 where());
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        QVERIFY2(deleteFromSheet(), where());
        // The neighbour: the row that moved up into the deleted one's place,
        // or, for the last row, the one above it.
        const QString neighbour = rows.at(doomed + 1 < rows.size() ? doomed + 1 : doomed - 1);
        rows.removeAt(doomed);
        QVERIFY2(waitFor([&] {
                     return rowIn("library-section-list") == neighbour && focused()->property("highlight").toBool();
                 }),
                 where());
        QVERIFY(settle());
        m_keys.keepScreenshot(QStringLiteral("playlist-deleted-") + QString::number(doomed));
        // Up, then Down: each goes the way of the arrow on screen, to the
        // row next to it in the list.
        int at = rows.indexOf(neighbour);
        for (const int arrow : {Qt::Key_Up, Qt::Key_Down}) {
            const qreal top = sceneRect(focused()).top();
            key(arrow);
            QVERIFY(settle());
            at += arrow == Qt::Key_Down ? 1 : -1;
            QVERIFY2(rowIn("library-section-list") == rows.at(at), where());
            const qreal now = sceneRect(focused()).top();
            QVERIFY2(arrow == Qt::Key_Down ? now > top : now < top, where());
        }
        const QString shown = rowIn("library-section-list");
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return appRouter().path() == QStringLiteral("/library/playlist/") + shown; }), where());
    }

    // The sort anchor, reached by Tab, shows its whole label in either
    // language and width, and stays inside the page across.
    void sortLabelShownWhole_data() { WindowKeys::addLanguageRows(true); }
    void sortLabelShownWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        seedPlaylist(QStringLiteral("Morning"), {});
        seedPlaylist(QStringLiteral("Evening"), {});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(tabToName("library-sort-trigger") && showsFocus(focused()), where());
        QQuickItem *label = item(QStringLiteral("library-sort-label"));
        QVERIFY(label);
        QVERIFY2(!label->property("truncated").toBool() && label->width() >= label->implicitWidth() - 0.5,
                 qPrintable(QStringLiteral("the label \"%1\" is cut to %2 of %3")
                                .arg(label->property("text").toString())
                                .arg(label->width())
                                .arg(label->implicitWidth())));
        // Across, the anchor stays inside the page's width.
        const QRectF page = sceneRect(item(QStringLiteral("library-section-list")));
        const QRectF trigger = sceneRect(focused());
        QVERIFY2(trigger.left() >= page.left() && trigger.right() <= page.right(),
                 qPrintable(QStringLiteral("the sort anchor spans %1 to %2, the page %3 to %4")
                                .arg(trigger.left()).arg(trigger.right()).arg(page.left()).arg(page.right())));
        m_keys.keepScreenshot(QStringLiteral("playlists-sort"));
    }

    // A row's "more" button is the next stop after the row, by Tab and by
    // the arrow toward it; it opens the row's menu and gets the focus back,
    // and the arrow back returns to the row. On the playlists and on a
    // playlist's tracks.
    void rowMoreButtonByKeys_data() { WindowKeys::addLanguageRows(true); }
    void rowMoreButtonByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString id = seedPlaylist(QStringLiteral("Morning"), {QStringLiteral("sg1"), QStringLiteral("sg2")});
        const std::pair<QString, const char *> pages[] = {{QStringLiteral("/library/playlists"), "library-section-list"},
                                                          {QStringLiteral("/library/playlist/") + id, "playlist-rows"}};
        for (const auto &[location, list] : pages) {
            QVERIFY(start(language, size, location));
            const int toward = WindowKeys::rtl() ? Qt::Key_Left : Qt::Key_Right;
            const int back = WindowKeys::rtl() ? Qt::Key_Right : Qt::Key_Left;
            QVERIFY2(m_keys.tabTo([this, list = list](QQuickItem *f) {
                         return !rowIn(list).isEmpty() && f->property("highlight").isValid();
                     }),
                     where());
            QQuickItem *row = focused();
            const QString key0 = rowKey(row);
            key(Qt::Key_Tab);
            QVERIFY2(waitFor([&] { return focusedIn("library-row-more") && rowKey(focused()) == key0 && showsFocus(focused()); }),
                     where());
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY2(waitFor([&] { return focused() == row; }), where());
            key(toward);
            QVERIFY2(waitFor([&] { return focusedIn("library-row-more") && rowKey(focused()) == key0 && showsFocus(focused()); }),
                     where());
            m_keys.keepScreenshot(QStringLiteral("row-more-") + QLatin1String(list));
            key(Qt::Key_Return);
            QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
            key(Qt::Key_Escape);
            QVERIFY(modalsClosed());
            QVERIFY2(focusedIn("library-row-more") && rowKey(focused()) == key0, where());
            key(back);
            QVERIFY2(waitFor([&] { return focused() == row && showsFocus(row); }), where());
        }
    }

    // The rows of the playlist sheets show their focus ring whole: the
    // options sheet's rows, and the add-to-playlist sheet's new row and
    // playlists.
    void sheetRowsShowTheirWholeRing_data() { WindowKeys::addLanguageRows(true); }
    void sheetRowsShowTheirWholeRing() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString id = seedPlaylist(QStringLiteral("Morning"), {QStringLiteral("sg1")});
        seedPlaylist(QStringLiteral("Evening"), {});
        QVERIFY(start(language, size, QStringLiteral("/library/playlists")));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("library-section-list").isEmpty(); }), where());
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        for (const char *name : {"playlist-option-open", "playlist-option-rename", "playlist-option-delete"}) {
            QVERIFY2(tabToName(name), where());
            QVERIFY2(waitFor([this] { return frameShownWhole(focused()); }), where());
        }
        m_keys.keepScreenshot(QStringLiteral("options-sheet-ring"));
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());

        QVERIFY(start(language, size, QStringLiteral("/library/playlist/") + id));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("playlist-rows").isEmpty(); }), where());
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("playlist-list"); }), where());
        QVERIFY2(waitFor([this] { return frameShownWhole(focused()); }), where());
        m_keys.keepScreenshot(QStringLiteral("add-to-playlist-ring"));
        QVERIFY2(tabToName("playlist-new"), where());
        QVERIFY2(waitFor([this] { return frameShownWhole(focused()); }), where());
    }

    void likedSongRow_data() { WindowKeys::addLanguageRows(true); }
    void likedSongRow() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/library/likes?kind=song")));
        QVERIFY2(m_keys.tabTo([this](QQuickItem *) { return !rowIn("library-section-list").isEmpty(); }), where());
        const QString row = rowIn("library-section-list");
        key(Qt::Key_Menu);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        m_keys.keepScreenshot(QStringLiteral("liked-song-menu"));
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());
        QVERIFY2(rowIn("library-section-list") == row, where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path().startsWith(QLatin1String("/track/")); }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library/likes"); }), where());
        QVERIFY2(waitFor([&] { return rowIn("library-section-list") == row; }), where());
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardLibrary)

#include "tst_keyboard_library.moc"

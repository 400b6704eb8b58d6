/*
 * Backs the shared sheets with data and carries out what is picked in them. The models read from
 * the router, stores and ports they are given, hand QML plain maps and strings, and pass choices
 * back to those same services. Signing out and mirroring a playlist run as coroutines that are
 * started and not awaited, so the calls that start them do not wait for the outcome. Sign-out
 * reports its result later through a signal, while a failed mirror stays silent.
 */
#include "core/widgets/sheets/sheet_models.h"

#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/chrome/chrome_rules.h"

#include "app_localizations.h"

#include <QPointer>
#include <QQmlEngine>

#include <exception>

namespace vel {

namespace {

QVariantMap option(int value, const QString &label, const QString &icon) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}, {QStringLiteral("icon"), icon}};
}

// Whether a sheet's answer is a choice (a dismissed sheet answers undefined).
bool isChoice(const QVariant &result) {
    // toMap() gives an empty map for a plain number or string, so those count as no choice too,
    // while {value: 1, remember: false} is one.
    return result.isValid() && !result.isNull() && result.toMap().contains(QStringLiteral("value"));
}

// Model, router and history may be destroyed while logout is suspended, so they are guarded and
// checked again afterwards. The session has no guard and must outlive the call. If the sheet
// closes in the meantime, the move home still happens and only the signal is dropped. A logout
// that throws leaves the user on the page and reports false.
QCoro::Task<> signOutTask(QPointer<MoreSheetModel> model, chrome::SessionPort *session, Router *router,
                          HistoryService *history) {
    const QPointer<Router> routerAlive(router);
    const QPointer<HistoryService> historyAlive(history);
    bool ok = false;
    try {
        co_await session->logout(false);
        ok = true;
    } catch (...) {
        printWithPrefix(QStringLiteral("MoreSheet sign out: "), describeException(std::current_exception()));
    }
    // Home with a history of its own: back never leads into the pages of
    // whoever was signed in.
    if (ok && routerAlive && historyAlive) startAfresh(*router, *history, QStringLiteral("/"));
    if (model) emit model->signOutFinished(ok);
}

// All parameters are taken by value: the coroutine can outlive its caller, whose playlist is only
// a reference.
QCoro::Task<> mirrorTask(chrome::RemotePlaylistMirror mirror, chrome::Playlist playlist, QString itemId) {
    // The item stays in the local playlist whatever happens here, and the
    // user is told nothing: the mirror is best effort.
    try {
        co_await mirror(std::move(playlist), std::move(itemId));
    } catch (...) {
    }
}

} // namespace

MoreSheetModel::MoreSheetModel(QObject *parent)
    : MoreSheetModel(appRouter(), appHistory(), chrome::sessionPort(), downloadStore(), parent) {}

// The four services are kept as references, so they must outlive the model.
MoreSheetModel::MoreSheetModel(Router &router, HistoryService &history, chrome::SessionPort &session,
                               DownloadStore &downloads, QObject *parent)
    : QObject(parent), m_router(router), m_history(history), m_session(session), m_downloads(downloads) {
    connect(&m_session, &chrome::SessionPort::changed, this, &MoreSheetModel::signedInChanged);
    connect(&m_downloads, &DownloadStore::snapshots, this, &MoreSheetModel::recount);
    // Counted once here, or the sheet would show 0 until the next snapshot arrives.
    m_activeDownloads = chrome::activeDownloadCount(m_downloads.items());
}

bool MoreSheetModel::signedIn() const { return m_session.hasSession(); }

// Snapshots that leave the count alone stay quiet: going from 2 active to 2 emits nothing, from 2
// to 1 notifies QML.
void MoreSheetModel::recount(const DownloadSnapshot &items) {
    const int count = chrome::activeDownloadCount(items);
    if (count == m_activeDownloads) return;
    m_activeDownloads = count;
    emit activeDownloadsChanged();
}

// The router is read at the moment of the call, so ask for this before navigating away from the
// page under the sheet.
QString MoreSheetModel::settingsLocation() const {
    return chrome::locationWithFrom(QStringLiteral("/settings"), m_router.location());
}

QString MoreSheetModel::downloadsLocation() const {
    return chrome::locationWithFrom(QStringLiteral("/downloads"), m_router.location());
}

void MoreSheetModel::open(const QString &location) { goOrReplace(m_router, location, m_history); }

void MoreSheetModel::signOut() {
    fireAndForget(signOutTask(QPointer<MoreSheetModel>(this), &m_session, &m_router, &m_history),
                  QStringLiteral("MoreSheet sign out: "));
}

MethodChoices::MethodChoices(SettingsService &settings, QObject *parent) : QObject(parent), m_settings(settings) {}

MethodChoices *MethodChoices::create(QQmlEngine *, QJSEngine *) {
    // One instance is shared by every engine that asks. C++ ownership keeps an engine from
    // deleting it on shutdown, which would leave the static pointer dangling for the next one.
    static MethodChoices *choices = new MethodChoices(demoSettings());
    QQmlEngine::setObjectOwnership(choices, QQmlEngine::CppOwnership);
    return choices;
}

// Each value is the enum's number, which applyPlayMethodChoice casts back. Labels are looked up on
// each call, so a list fetched before a language change keeps its old texts.
QVariantList MethodChoices::playMethodOptions() {
    const AppLocalizations &t = currentLocalizations();
    return {option(static_cast<int>(PlayMethod::builtIn), t.choicePlayBuiltIn(), QStringLiteral("playCircle")),
            option(static_cast<int>(PlayMethod::vlc), t.choicePlayVlc(), QStringLiteral("video"))};
}

QVariantList MethodChoices::downloadMethodOptions() {
    const AppLocalizations &t = currentLocalizations();
    return {option(static_cast<int>(DownloadMethod::builtIn), t.choiceDownloadBuiltIn(), QStringLiteral("download")),
            option(static_cast<int>(DownloadMethod::browser), t.choiceDownloadBrowser(), QStringLiteral("openInBrowser"))};
}

// The keys must match the ones isChoice and the two apply methods look up.
QVariantMap MethodChoices::result(const QVariant &value, bool remember) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("remember"), remember}};
}

// With {value: 1, remember: true} the settings receive method 1 and 1 is returned; with remember
// false, 1 is returned and nothing is stored. The number is cast straight to the enum, so it has
// to be one that playMethodOptions() handed out.
QVariant MethodChoices::applyPlayMethodChoice(const QVariant &result) {
    if (!isChoice(result)) return {};
    const QVariantMap map = result.toMap();
    const QVariant value = map.value(QStringLiteral("value"));
    if (map.value(QStringLiteral("remember")).toBool()) m_settings.setPlayMethod(static_cast<PlayMethod>(value.toInt()));
    return value;
}

// Works like applyPlayMethodChoice, with values from downloadMethodOptions().
QVariant MethodChoices::applyDownloadMethodChoice(const QVariant &result) {
    if (!isChoice(result)) return {};
    const QVariantMap map = result.toMap();
    const QVariant value = map.value(QStringLiteral("value"));
    if (map.value(QStringLiteral("remember")).toBool())
        m_settings.setDownloadMethod(static_cast<DownloadMethod>(value.toInt()));
    return value;
}

AddToPlaylistModel::AddToPlaylistModel(QObject *parent) : AddToPlaylistModel(chrome::playlistServicePort(), parent) {}

AddToPlaylistModel::AddToPlaylistModel(chrome::PlaylistServicePort &playlists, QObject *parent)
    : QObject(parent), m_playlists(playlists) {}

void AddToPlaylistModel::setItemId(const QString &id) {
    // The same id is skipped only once there are rows. If the first read found no playlists,
    // setting the id again reads the list anew.
    if (m_itemId == id && !m_rows.isEmpty()) return;
    m_itemId = id;
    emit itemIdChanged();
    load();
}

void AddToPlaylistModel::load() {
    // Read once: the open sheet does not follow later changes of the list.
    const AppLocalizations &t = currentLocalizations();
    // Rows are appended below, so without clearing, a second item would list every playlist twice.
    m_rows.clear();
    for (const chrome::Playlist &playlist : m_playlists.playlists()) {
        const auto count = static_cast<int>(playlist.itemIds.size());
        m_rows.append(QVariantMap{{QStringLiteral("id"), playlist.id},
                                  {QStringLiteral("name"), playlist.name},
                                  {QStringLiteral("count"), count},
                                  {QStringLiteral("subtitle"), t.libraryPlaylistItemCount(count)},
                                  {QStringLiteral("selected"), playlist.itemIds.contains(m_itemId)}});
    }
    // hasPlaylists shares this signal, so it has to follow the filled rows.
    emit rowsChanged();
}

QString AddToPlaylistModel::addToPlaylist(const chrome::Playlist &playlist) {
    // Must be asked before addItem: afterwards the item could count as already present and the
    // toast would pick the wrong text. The add itself runs in both cases.
    const bool already = playlist.itemIds.contains(m_itemId);
    m_playlists.addItem(playlist.id, m_itemId);
    if (const auto &mirror = chrome::remotePlaylistMirror()) {
        fireAndForget(mirrorTask(*mirror, playlist, m_itemId), QStringLiteral("AddToPlaylist mirror: "));
    }
    const AppLocalizations &t = currentLocalizations();
    return already ? t.playlistAlreadyIn(playlist.name) : t.playlistAddedTo(playlist.name);
}

// Searches the service's current list, not the rows on display, so a playlist removed since the
// sheet opened yields an empty string and no add. Returning from inside the loop also means the
// list is not walked further after the add has changed it.
QString AddToPlaylistModel::addTo(const QString &playlistId) {
    for (const chrome::Playlist &playlist : m_playlists.playlists()) {
        if (playlist.id == playlistId) return addToPlaylist(playlist);
    }
    return {};
}

// A name of only spaces creates nothing and returns an empty string; "  Mix " creates "Mix".
QString AddToPlaylistModel::createAndAdd(const QString &name) {
    const QString clean = cleanName(name);
    if (clean.isEmpty()) return {};
    return addToPlaylist(m_playlists.create(clean));
}

QString AddToPlaylistModel::cleanName(const QString &text) { return text.trimmed(); }

PlaylistSheetGate *PlaylistSheetGate::create(QQmlEngine *, QJSEngine *) {
    // The constructor is private, so instances come from here; sharing and ownership work as in
    // MethodChoices::create.
    static PlaylistSheetGate *gate = new PlaylistSheetGate();
    QQmlEngine::setObjectOwnership(gate, QQmlEngine::CppOwnership);
    return gate;
}

bool PlaylistSheetGate::askGuestToSignIn() {
    // With no gate set the answer is false, so the sheet is not held back.
    const auto &gate = chrome::playlistSignInGate();
    return gate && (*gate)();
}

} // namespace vel

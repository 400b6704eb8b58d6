/*
 * Runs the saved state of a media item from press to service and back. LibrarySaveToggler::toggle
 * first settles whether the user must sign in; if not, sync applies the flipped state through the
 * caller's callback, sends it to the service of the target's list and applies the old state again
 * on refusal. The load and write functions are the per-list read and local write a page can build
 * that callback from. The sign-in prompt and the change logger are process-wide objects, so the
 * toggles share one open question and one log target.
 */
#include "features/library/library_save.h"

#include "core/l10n/l10n_support.h"
#include "app_localizations.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_support.h"
#include "features/follows/follows_controller.h"
#include "features/follows/follows_repository.h"
#include "features/library/watchlist.h"

#include <QQmlEngine>

namespace vel {

// Covers the same four members as operator==, so equal targets hash alike. The + 1 keeps an unset
// favoriteType, hashed as 0, apart from an enumerator whose value is 0.
size_t qHash(const LibrarySaveTarget &target, size_t seed) {
    return qHashMulti(seed, int(target.list), target.id, int(target.kind),
                      target.favoriteType ? int(*target.favoriteType) + 1 : 0);
}

// Each list has its own source of truth: follows come from the controller after its load, the
// watchlist from the local service, and favorites from the branches below. A null local service
// reads as not saved.
QCoro::Task<bool> loadLibrarySaved(LibrarySaveTarget target, const FavoritesService *favorites,
                                   const WatchlistService *watchlist, std::optional<QString> profileId) {
    // Fixed before the first co_await, so a profile switch during a load does not mix two profiles
    // in one answer.
    const QString profile = profileId.value_or(activeProfileId().value());
    switch (target.list) {
    case LibraryList::Follows: {
        FollowsController &follows = appFollowsController();
        co_await follows.ensureLoaded();
        co_return follows.isFollowing(target.id);
    }
    case LibraryList::Watchlist:
        co_return watchlist ? watchlist->contains(profile, target.id) : false;
    case LibraryList::Favorites:
        break;
    }
    // An unset favoriteType also takes this branch, since an empty optional differs from Podcast.
    if (target.favoriteType != FavoriteMediaType::Podcast) {
        const QStringList ids = co_await loadLikedMediaIds(profile);
        co_return ids.contains(target.id);
    }
    // Podcasts ask the installed service first; the local favorites answer when none is installed.
    if (RemoteFavoritesService *remote = remoteFavoritesService()) {
        const QStringList ids = co_await remote->likedRefIdsOfType();
        co_return ids.contains(target.id);
    }
    co_return favorites ? favorites->contains(profile, target.id) : false;
}

// Writes for the profile active at the call and never suspends. A null service for the target's
// list makes it a no-op.
QCoro::Task<> writeLocalLibrarySaved(LibrarySaveTarget target, bool saved, const FavoritesService *favorites,
                                     const WatchlistService *watchlist) {
    const QString profile = activeProfileId().value();
    switch (target.list) {
    case LibraryList::Follows:
        appFollowsController().setFollowing(target.id, saved);
        break;
    case LibraryList::Watchlist:
        if (watchlist) saved ? watchlist->add(profile, target.id) : watchlist->remove(profile, target.id);
        break;
    case LibraryList::Favorites:
        if (favorites) saved ? favorites->add(profile, target.id) : favorites->remove(profile, target.id);
        break;
    }
    co_return;
}

// Without an installed service a save stays on the device, so a guest may make it.
bool libraryWriteNeedsSignIn(bool remoteInstalled) { return remoteInstalled && !chrome::sessionPort().hasSession(); }

bool libraryRemoteInstalled(LibraryList list) {
    switch (list) {
    case LibraryList::Favorites: return remoteFavoritesService() != nullptr;
    case LibraryList::Watchlist: return remoteWatchlistService() != nullptr;
    case LibraryList::Follows: return remoteFollowsRepository() != nullptr;
    }
    return false;
}

QString librarySignInMessage(LibraryList list) {
    const AppLocalizations &t = currentLocalizations();
    switch (list) {
    case LibraryList::Favorites: return t.librarySignInLikes();
    case LibraryList::Watchlist: return t.librarySignInMyList();
    case LibraryList::Follows: return t.librarySignInFollows();
    }
    return {};
}

// Allocated once and never deleted, so the reference stays valid through static destruction.
LibrarySignInPrompt &LibrarySignInPrompt::instance() {
    static LibrarySignInPrompt *prompt = new LibrarySignInPrompt();
    return *prompt;
}

LibrarySignInPrompt *LibrarySignInPrompt::create(QQmlEngine *, QJSEngine *) {
    LibrarySignInPrompt *prompt = &instance();
    // The QML engine would otherwise take ownership of the object and could delete it while C++
    // still uses instance().
    QQmlEngine::setObjectOwnership(prompt, QQmlEngine::CppOwnership);
    return prompt;
}

QCoro::Task<bool> LibrarySignInPrompt::ask(QString message) {
    if (override) co_return co_await override(message);
    // With nobody connected no answer could ever arrive, and the caller would wait forever.
    if (!isSignalConnected(QMetaMethod::fromSignal(&LibrarySignInPrompt::requested))) co_return false;
    // One dialog at a time: a second question closes the first as cancelled.
    if (m_pending) m_pending->setValue(false);
    SharedFuture<bool> pending;
    // Stored before the signal goes out, because a connected handler may call answer() while emit
    // is still running. Both copies refer to the same result.
    m_pending = pending;
    emit requested(currentLocalizations().librarySignInTitle(), message);
    co_return co_await pending;
}

void LibrarySignInPrompt::answer(bool signIn) {
    if (!m_pending) return;
    SharedFuture<bool> pending = *m_pending;
    // Cleared before the value is set, so a waiter that asks a new question on resuming does not
    // have it wiped here.
    m_pending.reset();
    pending.setValue(signIn);
}

QCoro::Task<> promptLibrarySignIn(QPointer<QObject> context, std::function<void()> beforeNavigate, QString message) {
    const bool signIn = co_await LibrarySignInPrompt::instance().ask(message);
    if (!signIn || !context) co_return;
    // The location must be read before go(), which replaces it with the sign-in route.
    demoPendingIntent().set(appRouter().location());
    if (beforeNavigate) beforeNavigate();
    appRouter().go(QStringLiteral("/auth"));
}

LibraryChangeLogger &libraryChangeLogger() {
    static LibraryChangeLogger logger;
    return logger;
}

LibrarySaveToggler::LibrarySaveToggler(QObject *parent) : QObject(parent) {}

void LibrarySaveToggler::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<> LibrarySaveToggler::toggle(QPointer<QObject> context, Apply apply, LibrarySaveTarget target, bool saved,
                                         std::function<void()> beforeNavigate) {
    // Busy is not raised while the sign-in question is open, so a second press then asks again and
    // cancels the first question.
    if (m_busy) co_return;
    if (libraryWriteNeedsSignIn(libraryRemoteInstalled(target.list))) {
        co_await promptLibrarySignIn(context, std::move(beforeNavigate), librarySignInMessage(target.list));
        co_return;
    }
    setBusy(true);
    // The exception is carried past setBusy(false); leaving directly would keep busy raised and
    // drop every later press.
    std::exception_ptr failure;
    try {
        co_await sync(context, apply, target, saved);
    } catch (...) {
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> LibrarySaveToggler::sync(QPointer<QObject> context, Apply apply, LibrarySaveTarget target, bool saved) {
    // Here saved is still the state before the press: with saved true, next is false, and the
    // watchlist case sends a removal.
    const bool next = !saved;
    co_await apply(next);
    bool accepted = false;
    switch (target.list) {
    case LibraryList::Follows:
        accepted = co_await syncFollowRemote(target.id, next);
        break;
    case LibraryList::Watchlist:
        if (saved)
            accepted = co_await syncWatchlistRemoveRemote(target.id);
        else
            accepted = co_await syncWatchlistAddRemote(target.id, target.kind);
        break;
    case LibraryList::Favorites:
        accepted = co_await syncFavoriteToggleRemote(target.favoriteType.value_or(FavoriteMediaType::Song), target.id,
                                                     next);
        break;
    }
    if (accepted) {
        if (const LibraryChangeLogger &log = libraryChangeLogger())
            log(next, target.id, QString::fromLatin1(mediaKindName(target.kind).data(), qsizetype(mediaKindName(target.kind).size())), target.list);
        co_return;
    }
    co_await apply(saved);
    // The rollback above runs even when the page is gone; the toast is left out then.
    if (context) chrome::ChromeToasts::instance().error(currentLocalizations().librarySyncFailed());
}

} // namespace vel

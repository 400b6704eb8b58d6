#pragma once
// The one save mechanism behind Like, My List and Follow: the state is shown
// and written locally at once, sent to the service, and rolled back with an
// error toast when the service refuses. A guest facing an installed service
// is asked to sign in instead, and nothing changes.

#include "core/models/media_item.h"
#include "core/utils/shared_future.h"
#include "features/library/favorites.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class WatchlistService;

enum class LibraryList { Favorites, Watchlist, Follows };

struct LibrarySaveTarget {
    LibraryList list = LibraryList::Favorites;
    QString id;
    MediaKind kind = MediaKind::Song;
    // Set when the list is Favorites.
    std::optional<FavoriteMediaType> favoriteType;
    bool operator==(const LibrarySaveTarget &) const = default;
};
size_t qHash(const LibrarySaveTarget &target, size_t seed = 0);

QCoro::Task<bool> loadLibrarySaved(LibrarySaveTarget target, const FavoritesService *favorites,
                                   const WatchlistService *watchlist = nullptr,
                                   std::optional<QString> profileId = std::nullopt);
QCoro::Task<> writeLocalLibrarySaved(LibrarySaveTarget target, bool saved, const FavoritesService *favorites = nullptr,
                                     const WatchlistService *watchlist = nullptr);

// True exactly when the list's service is installed and nobody is signed in.
bool libraryWriteNeedsSignIn(bool remoteInstalled);
// Whether the service store of this list is installed.
bool libraryRemoteInstalled(LibraryList list);
QString librarySignInMessage(LibraryList list);

// The sign-in dialog of a save: the page's QML shows it when asked and gives
// the answer back; without a page that listens, the answer is no.
class LibrarySignInPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static LibrarySignInPrompt &instance();
    static LibrarySignInPrompt *create(QQmlEngine *, QJSEngine *);
    // True when the user chose to sign in.
    QCoro::Task<bool> ask(QString message);
    Q_INVOKABLE void answer(bool signIn);
    // Tests answer the dialog themselves; null goes back to the page's dialog.
    std::function<QCoro::Task<bool>(QString)> override;

signals:
    void requested(const QString &title, const QString &message);

private:
    LibrarySignInPrompt() = default;
    std::optional<SharedFuture<bool>> m_pending;
};

// Shows the dialog; on "Sign in", while `context` still exists, keeps the
// current location as the route to resume, runs beforeNavigate and goes to
// "/auth".
QCoro::Task<> promptLibrarySignIn(QPointer<QObject> context, std::function<void()> beforeNavigate, QString message);

// Where an accepted change is logged; empty while there is no analytics facade.
using LibraryChangeLogger = std::function<void(bool added, const QString &id, const QString &kind, LibraryList list)>;
LibraryChangeLogger &libraryChangeLogger();

class LibrarySaveToggler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    using Apply = std::function<QCoro::Task<>(bool saved)>;
    explicit LibrarySaveToggler(QObject *parent = nullptr);
    bool busy() const { return m_busy; }
    // `saved` is the state shown now. A press during a running flip is dropped.
    QCoro::Task<> toggle(QPointer<QObject> context, Apply apply, LibrarySaveTarget target, bool saved,
                         std::function<void()> beforeNavigate = {});

signals:
    void busyChanged();

private:
    QCoro::Task<> sync(QPointer<QObject> context, Apply apply, LibrarySaveTarget target, bool saved);
    void setBusy(bool busy);
    bool m_busy = false;
};

} // namespace vel

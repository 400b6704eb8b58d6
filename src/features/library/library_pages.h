#pragma once
// What the library pages show and do, so their QML only lays out and binds:
// the hub's load, the playlist page's playlist and items, the followed
// artists' pages, and the playlist actions of the sheets.

#include "core/models/media_item.h"
#include "core/utils/lifetime.h"
#include "features/follows/followed_artist.h"
#include "features/library/library_save.h"
#include "features/library/playlists.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

// Whole seconds of the duration (the remainder dropped) times the progress,
// rounded to the nearest second; none without a duration or a progress.
std::optional<std::int64_t> resumeStartSeconds(std::optional<double> progress,
                                               std::optional<std::chrono::microseconds> duration);
// Plays the one item through the profile gate, from `startSeconds` when given,
// for `screen` (the page's state): a play still waiting when that page is no
// longer shown is given up.
void playLibraryItem(const MediaItem &item, std::optional<std::int64_t> startSeconds, const QObject *screen);

// Columns of the hub's category list for a window width: 3, 2 or 1.
int libraryCategoryColumns(double width);

class LibraryHubState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int status READ status NOTIFY changed)
    Q_PROPERTY(QVariantList continueWatching READ continueWatching NOTIFY changed)
    Q_PROPERTY(QVariantList myList READ myList NOTIFY changed)
    Q_PROPERTY(bool myListFailed READ myListFailed NOTIFY changed)
    Q_PROPERTY(int playlistsCount READ playlistsCount NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
    enum Status { Loading, Failed, Ready };
    Q_ENUM(Status)
    explicit LibraryHubState(QObject *parent = nullptr);
    ~LibraryHubState() override;

    int status() const { return m_status; }
    QVariantList continueWatching() const;
    QVariantList myList() const;
    bool myListFailed() const { return m_myListFailed; }
    int playlistsCount() const;
    bool signedIn() const;
    bool empty() const;
    // A pull-to-refresh's load is on its way.
    bool refreshing() const { return m_refreshing; }

    Q_INVOKABLE void reload();
    // reload() for the pull-to-refresh: refreshing holds until the load ends.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openCategory(const QString &id);
    Q_INVOKABLE void resumeEntry(int index);
    Q_INVOKABLE void openMyListItem(int index);
    Q_INVOKABLE void createPlaylist(const QString &name);
    Q_INVOKABLE static int columnsFor(double width) { return libraryCategoryColumns(width); }
    Q_INVOKABLE static QString sectionLocation(const QString &categoryId);
    // ASCII digits in the current language's digits.
    Q_INVOKABLE static QString digits(const QString &text);

signals:
    void changed();

private:
    QCoro::Task<> load();
    int m_status = Loading;
    bool m_refreshing = false;
    quint64 m_generation = 0;
    QList<std::pair<MediaItem, double>> m_continue;
    QList<MediaItem> m_myList;
    bool m_myListFailed = false;
    int m_remoteOnly = 0;
    LifeToken m_life;
};

class PlaylistDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(bool local READ local NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList artworkItems READ artworkItems NOTIFY changed)
    Q_PROPERTY(bool playable READ playable NOTIFY changed)
public:
    explicit PlaylistDetailState(QObject *parent = nullptr);
    ~PlaylistDetailState() override;
    QString playlistId() const { return m_id; }
    void setPlaylistId(const QString &id);
    bool loading() const { return m_loading; }
    bool found() const { return current().has_value(); }
    bool local() const;
    QString name() const;
    QString subtitle() const;
    QVariantList rows() const;
    QVariantList artworkItems() const;
    bool playable() const;

    Q_INVOKABLE void play(bool shuffle);
    Q_INVOKABLE void openItem(int index);
    // By id: the confirmation names an item, and the rows may have moved
    // (a sync, another window) before the answer comes.
    Q_INVOKABLE void removeItem(const QString &id);
    Q_INVOKABLE QString itemTitle(int index) const;
    Q_INVOKABLE QString itemId(int index) const;

signals:
    void changed();

private:
    std::optional<Playlist> current() const;
    QList<MediaItem> shownItems() const;
    QCoro::Task<> start();
    QString m_id;
    bool m_loading = false;
    std::optional<Playlist> m_fallback;
    bool m_profileKnown = false;
    bool m_profileRestricted = true;
    QSet<QString> m_removed;
    LifeToken m_life;
};

// The rename, delete and create of the playlist sheets; the page passes what
// it shows.
class PlaylistActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static PlaylistActions *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE QString createPlaylist(const QString &name);
    Q_INVOKABLE bool isLocal(const QString &id) const;
    Q_INVOKABLE void rename(const QString &id, const QString &name);
    // True when something was deleted (afterDelete then runs).
    Q_INVOKABLE void deletePlaylist(const QString &id);
    Q_INVOKABLE QString currentName(const QString &id, const QString &fallback) const;
    Q_INVOKABLE QVariantList artworkItemsFor(const QString &id) const;
    // Trimmed; empty stands for none.
    Q_INVOKABLE static QString cleanName(const QString &text) { return text.trimmed(); }

signals:
    // A remote-only playlist's delete finished (or failed): the page's afterDelete.
    void remoteDeleted(const QString &id);

private:
    PlaylistActions() = default;
};

class FollowedArtistsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool guest READ guest NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList artists READ artists NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
    explicit FollowedArtistsState(QObject *parent = nullptr);
    ~FollowedArtistsState() override;
    bool guest() const;
    bool loading() const { return m_loading; }
    bool error() const { return m_error; }
    QVariantList artists() const;
    bool hasMore() const { return m_hasMore; }
    bool busy() const { return m_toggler->busy(); }
    // A pull-to-refresh is on its way (the first page and the followed set).
    bool refreshing() const { return m_refreshing; }
    const QList<FollowedArtist> &artistList() const { return m_artists; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE void open(int index);
    QCoro::Task<> reloadTask();
    QCoro::Task<> loadMoreTask();
    QCoro::Task<> refreshTask();

signals:
    void changed();

private:
    QList<FollowedArtist> m_artists;
    QHash<QString, bool> m_followed;
    qint64 m_lastPage = 0;
    bool m_hasMore = false;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_error = false;
    bool m_refreshing = false;
    std::shared_ptr<LibrarySaveToggler> m_toggler = std::make_shared<LibrarySaveToggler>();
    LifeToken m_life;
};

} // namespace vel

#pragma once
// One library section's rows (continue watching, likes, My List or
// playlists), filtered for the active profile, with the page's kind filter
// and sort applied for display.

#include "core/utils/lifetime.h"
#include "features/library/library_entry.h"
#include "features/library/playlists.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace vel {

struct LibraryCriteria {
    bool continueWatching = false;
    bool likes = false;
    bool myList = false;
    bool playlists = false;
    bool isDefault() const { return *this == LibraryCriteria{}; }
    bool operator==(const LibraryCriteria &) const = default;
    // The criteria of a section id; the default ones for an unknown id.
    static LibraryCriteria forSection(const QString &section);
};

enum class LibrarySort { Recent, Title };

struct LibraryViewOptions {
    std::optional<MediaKind> kind;
    LibrarySort sort = LibrarySort::Recent;
    bool operator==(const LibraryViewOptions &) const = default;

    // "kind" must name a kind exactly; "sort" is the title sort only when it
    // is exactly "title".
    static LibraryViewOptions fromQuery(const QHash<QString, QString> &query);
    static LibraryViewOptions fromQuery(const QVariantMap &query);
    // "kind", then "sort" when it is not the recent one; empty for the defaults.
    QList<std::pair<QString, QString>> toQuery() const;
    QString locationFor(const QString &section) const;
    QList<LibraryEntry> apply(const QList<LibraryEntry> &rows) const;
    static QList<MediaKind> kindsIn(const QList<LibraryEntry> &rows);
    LibraryViewOptions withKind(std::optional<MediaKind> newKind) const { return {newKind, sort}; }
    LibraryViewOptions withSort(LibrarySort newSort) const { return {kind, newSort}; }
};

QList<MediaItem> playlistDisplayItems(const Playlist &playlist);
QHash<QString, std::chrono::milliseconds> playlistItemDurations(const Playlist &playlist,
                                                                const QList<MediaItem> &displayItems);

class LibraryController : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY stateChanged)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY stateChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY shownChanged)
    Q_PROPERTY(bool allSongs READ allSongs NOTIFY shownChanged)
    // The kinds of the loaded rows, as names, in kind order.
    Q_PROPERTY(QStringList kinds READ kindNames NOTIFY stateChanged)
    // The display options, as the route's query gives them.
    Q_PROPERTY(QString kindFilter READ kindFilter WRITE setKindFilter NOTIFY optionsChanged)
    Q_PROPERTY(QString sort READ sortName WRITE setSortName NOTIFY optionsChanged)
    Q_PROPERTY(bool ordered READ ordered WRITE setOrdered NOTIFY optionsChanged)
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        ArtSeedRole,
        KindRole,
        KindNameRole,
        TargetIdRole,
        ProgressRole,
        ArtworkUrlRole,
        ItemCountRole,
        ItemRole,
    };
    using Loader = std::function<QCoro::Task<QList<LibraryEntry>>(QString profileId)>;

    explicit LibraryController(QObject *parent = nullptr);
    ~LibraryController() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    LibraryCriteria criteria() const { return m_criteria; }
    const QList<LibraryEntry> &entries() const { return m_entries; }
    const QList<LibraryEntry> &shown() const { return m_shown; }
    bool loading() const { return m_loading; }
    QString errorKey() const { return m_errorKey.value_or(QString()); }
    int loadedCount() const { return int(m_entries.size()); }
    bool allSongs() const;
    QStringList kindNames() const;
    LibraryViewOptions options() const { return m_options; }
    void setOptions(const LibraryViewOptions &options);
    QString kindFilter() const;
    void setKindFilter(const QString &kind);
    QString sortName() const;
    void setSortName(const QString &sort);
    // Whether the options order and filter the rows (not for continue watching).
    bool ordered() const { return m_ordered; }
    void setOrdered(bool ordered);

    QCoro::Task<> applyCriteria(LibraryCriteria criteria);
    QCoro::Task<> refresh();
    Q_INVOKABLE void dispose();
    // QML: the section's criteria, applied once; a section change re-applies.
    Q_INVOKABLE void applySection(const QString &section);
    Q_INVOKABLE void reload();
    // The location of the current options with one change.
    Q_INVOKABLE QString locationWithKind(const QString &section, const QString &kind) const;
    Q_INVOKABLE QString locationWithSort(const QString &section, const QString &sort) const;
    Q_INVOKABLE vel::MediaItem itemAt(int row) const;
    Q_INVOKABLE QVariantList itemsForPreview() const;
    // The subtitle of a shown row, with localised digits for films and series.
    Q_INVOKABLE QString subtitleAt(int row) const;
    // Resumes a continue-watching row: its item from where it was left (an
    // episode plays its series from the start); an unknown item opens its page.
    Q_INVOKABLE void openContinueEntry(int row);

    // The likes loader of every controller made from now on; none goes back
    // to the service's likes (benchmarks of the section page).
    static void setLikesLoaderForNewControllers(Loader loader);

    // Tests and benchmarks replace the loaders.
    Loader continueWatchingLoader;
    Loader likesLoader;
    Loader myListLoader;
    std::function<QCoro::Task<QList<Playlist>>()> playlistsLoader;

signals:
    void stateChanged();
    void shownChanged();
    void optionsChanged();

private:
    QCoro::Task<> load();
    void reshow();

    LibraryCriteria m_criteria;
    QList<LibraryEntry> m_entries;
    QList<LibraryEntry> m_shown;
    bool m_loading = false;
    std::optional<QString> m_errorKey;
    bool m_disposed = false;
    bool m_ordered = true;
    quint64 m_generation = 0;
    LibraryViewOptions m_options;
    PlaylistService *m_playlistService;
    RemotePlaylistService *m_remotePlaylists;
    LifeToken m_life;
};

// The default loaders of the section page.
QCoro::Task<QList<LibraryEntry>> defaultContinueWatchingEntries(QString profileId);
QCoro::Task<QList<LibraryEntry>> likedEntriesForProfile(QString profileId);
QCoro::Task<QList<LibraryEntry>> myListEntries(QString profileId);
QList<LibraryEntry> playlistEntries(const QList<Playlist> &playlists);

} // namespace vel

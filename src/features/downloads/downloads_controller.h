#pragma once
// The state of the downloads page: a mirror of the store's snapshots, the
// page's filters, the groups and rows they leave, and every action of the
// page and its rows, handed to the store.

#include "core/downloads/download_store.h"
#include "core/models/media_item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vel {

class AppLocalizations;

struct SeriesDownloadGroup {
    QString seriesId;
    QList<DownloadItemPtr> items;
    QString title() const { return items.isEmpty() ? QString() : items.first()->subtitle; }
};
struct AlbumDownloadGroup {
    QString albumId;
    QList<DownloadItemPtr> items;
    QString title() const { return items.isEmpty() ? QString() : items.first()->subtitle; }
};

// The page's list as keyed entries. The top level holds the blocks (a group,
// the loose downloads, the offline items), each a focus section whose rows
// are a model of their own; a snapshot changes entries in place by key at
// both levels, so focus and scroll position survive progress updates.
class DownloadsEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        TypeRole = Qt::UserRole + 1,
        KeyRole,
        SectionIdRole,
        DataRole,
        RowsRole,
    };
    struct Entry {
        // Blocks: "noMatch", "group", "standalone", "offline"; rows: "row", "offline".
        QString type;
        QString key;
        QString sectionId;
        QVariantMap data;
        // A block's rows; null for a row and for the no-match text.
        DownloadsEntryModel *rows = nullptr;
        bool operator==(const Entry &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void apply(QList<Entry> next);
    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

class DownloadsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool showsEmptyPage READ showsEmptyPage NOTIFY changed)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY changed)
    Q_PROPERTY(QString totalBytesText READ totalBytesText NOTIFY changed)
    Q_PROPERTY(bool hasActiveFilters READ hasActiveFilters NOTIFY changed)
    Q_PROPERTY(bool canPauseAll READ canPauseAll NOTIFY changed)
    Q_PROPERTY(bool canResumeAll READ canResumeAll NOTIFY changed)
    // False while the downloads are only listed (their folder cannot be
    // written): nothing offers to delete what could not be deleted.
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    // -1: none; otherwise a DownloadItemStatus or a MediaKind value.
    Q_PROPERTY(int statusFilter READ statusFilterValue WRITE setStatusFilterValue NOTIFY changed)
    Q_PROPERTY(int kindFilter READ kindFilterValue WRITE setKindFilterValue NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY changed)
    Q_PROPERTY(QVariantList kindChips READ kindChips NOTIFY changed)
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY changed)
    Q_PROPERTY(vel::DownloadsEntryModel *entries READ entries CONSTANT)

public:
    struct Deps {
        DownloadStore *store = nullptr;
        // True on Wi-Fi or Ethernet, false on another known network, nothing
        // while unknown.
        std::function<std::optional<bool>()> wifiProbe;
        // What the viewing scope opened and the cache holds: the page's
        // Available offline section.
        std::function<QList<MediaItem>()> offlineItems;
        // What the cache holds for every scope; read when a row opens, since
        // the device's downloads open for whoever uses it. None when empty.
        std::function<QList<MediaItem>()> deviceOfflineItems;
        std::function<QHash<QString, double>()> watchProgress;
        std::function<const AppLocalizations &()> texts;
        // Where exports go; empty: the user's downloads folder.
        std::function<QString()> exportFolder;
    };

    explicit DownloadsController(QObject *parent = nullptr);
    DownloadsController(Deps deps, QObject *parent = nullptr);
    ~DownloadsController() override;

    // Derived values, from the latest snapshot at every read.
    bool isEmpty() const { return m_items.isEmpty(); }
    bool showsEmptyPage() const { return m_items.isEmpty() && m_offline.isEmpty(); }
    qint64 totalBytes() const;
    QString totalBytesText() const;
    bool hasActiveFilters() const;
    bool canPauseAll() const;
    bool canResumeAll() const;
    bool canDelete() const { return m_store.engine().canWrite(); }
    QList<DownloadItemPtr> standalone() const;
    QList<DownloadItemPtr> visibleStandalone() const;
    QList<SeriesDownloadGroup> seriesGroups() const;
    QList<AlbumDownloadGroup> albumGroups() const;
    QList<SeriesDownloadGroup> visibleSeriesGroups() const;
    QList<AlbumDownloadGroup> visibleAlbumGroups() const;
    std::optional<double> watchProgressFor(const QString &mediaId) const;
    bool isWifiBlocked(const DownloadItem &item) const;
    // What a row opens: the item known to this run, else the viewing scope's
    // cached one, else any scope's.
    std::optional<MediaItem> resolveMediaItem(const QString &mediaId) const;
    bool passes(const DownloadItem &item) const;

    std::optional<DownloadItemStatus> statusFilter() const { return m_statusFilter; }
    std::optional<MediaKind> kindFilter() const { return m_kindFilter; }
    void setStatusFilter(std::optional<DownloadItemStatus> status);
    void setKindFilter(std::optional<MediaKind> kind);
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &text);
    int statusFilterValue() const { return m_statusFilter ? int(*m_statusFilter) : -1; }
    void setStatusFilterValue(int value);
    int kindFilterValue() const { return m_kindFilter ? int(*m_kindFilter) : -1; }
    void setKindFilterValue(int value);
    QVariantList kindChips() const;
    QVariantList statusChips() const;
    DownloadsEntryModel *entries() { return &m_entries; }

    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void pause(const QString &id);
    Q_INVOKABLE void resume(const QString &id);
    Q_INVOKABLE void retry(const QString &id);
    Q_INVOKABLE void cancel(const QString &id);
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void bump(const QString &id);
    Q_INVOKABLE void sendToBack(const QString &id);
    Q_INVOKABLE void pauseAll();
    Q_INVOKABLE void resumeAll();
    Q_INVOKABLE void removeAll();
    Q_INVOKABLE void removeAllForAlbum(const QString &albumId);
    Q_INVOKABLE void removeAllForSeries(const QString &seriesId);
    Q_INVOKABLE void refreshHistory();
    // Flips a group's rows; shown while expanded or while a filter is active.
    Q_INVOKABLE void toggleGroup(const QString &key);
    // A finished download opens its catalog item; anything else does nothing.
    Q_INVOKABLE void openItem(const QString &id);
    Q_INVOKABLE void openOffline(const QString &mediaId);
    // The group delete confirmation acts on the group by its key.
    Q_INVOKABLE void removeGroup(const QString &key);
    // Back leads to `from` only when it names a page of this app.
    Q_INVOKABLE QString backFallback(const QString &from) const;
    // Copies the finished file into the user's downloads folder, saying
    // that it started and then where the copy went, or that it failed.
    Q_INVOKABLE void exportItem(const QString &id);
    // Where the focus goes once the list has changed under the stop it was
    // on: a row (its section and key) or a group's header (its block's key;
    // no section). The same stop while it is listed; else the stop that took
    // its place when it went, or the one before it at the list's end; a stop
    // this page never listed (a page built anew after a change of identity)
    // by where its kind of block stands. The answer names the block's index
    // among the entries, and the row's section and key, or no section for
    // the block's first stop. Empty when the list has no stop, or no stop is
    // given: the page's own first focusable item takes the focus.
    Q_INVOKABLE QVariantMap focusTarget(const QString &sectionId, const QString &itemKey,
                                        const QString &blockKey = QString()) const;

signals:
    void changed();

private:
    void onSnapshot(const DownloadSnapshot &items);
    void rebuild();
    // The rows model of the block `key`, made on first use and kept (emptied
    // while the block is away) for the controller's life: the block's view
    // may still hold it while it goes.
    DownloadsEntryModel *rowsOf(const QString &key);
    void start(QCoro::Task<> task);
    QString statusLine(const DownloadItem &item) const;
    QVariantMap rowData(const DownloadItem &item) const;
    int clampedPriority(const QString &id, int delta) const;
    const AppLocalizations &texts() const;

    Deps m_deps;
    DownloadStore &m_store;
    QList<DownloadItemPtr> m_items;
    QList<MediaItem> m_offline;
    QHash<QString, double> m_watchProgress;
    std::optional<DownloadItemStatus> m_statusFilter;
    std::optional<MediaKind> m_kindFilter;
    QString m_searchQuery;
    QHash<QString, bool> m_expanded;
    QHash<QString, bool> m_fileExists;
    DownloadsEntryModel m_entries;
    QHash<QString, DownloadsEntryModel *> m_rows;
    bool m_rebuildPending = false;

    // A place the focus can stand on in the list, in the order shown: a
    // group's header (no section) or a row.
    struct FocusStop {
        int block = 0;
        QString blockKey;
        QString sectionId;
        QString itemKey;
    };
    void placeStops(const QList<DownloadsEntryModel::Entry> &blocks,
                    const QHash<QString, QList<DownloadsEntryModel::Entry>> &rows);
    QList<FocusStop> m_stops;
    // By stop id, where it stands in m_stops.
    QHash<QString, qsizetype> m_stopIndex;
    // By stop id, the stops beside each one when it was last listed: a stop
    // that went is found again by its neighbours, even after more changes.
    QHash<QString, QString> m_stopAfter;
    QHash<QString, QString> m_stopBefore;
};

struct DownloadExporter {
    // The title (or id) with the characters file systems refuse replaced, and
    // ".mp4" for films and series, ".mp3" for the rest.
    static QString suggestedExportFilename(const DownloadItem &item);
    // Copies the item's file into `folder` under its suggested name (a number
    // added when taken), through a temporary name on a worker thread; throws
    // std::runtime_error ("No file to export", or what failed).
    static QCoro::Task<QString> exportTo(DownloadItem item, QString folder);
};

} // namespace vel

#pragma once
// The holders behind the shared sheets.
//
// MoreSheetModel (QML element): signedIn, activeDownloads (both follow their
//   services while the sheet is open); settingsLocation(), downloadsLocation()
//   (the page with "from" = the location under the sheet); open(location)
//   (replacing or pushing as the route table says); signOut() (this device
//   only, then home; `signOutFinished(ok)` afterwards)
// MethodChoices (QML singleton): playMethodOptions(), downloadMethodOptions()
//   ([{value, label, icon}] in the language in force), result(value,
//   remember) -> {value, remember}, applyPlayMethodChoice(result) and
//   applyDownloadMethodChoice(result) (store a remembered choice; give the
//   chosen value, undefined for none)
// AddToPlaylistModel (QML element): itemId (in), sectionId, rows ([{id, name,
//   subtitle, count, selected}], read once when the item is set), hasPlaylists;
//   addTo(playlistId) and createAndAdd(name) -> the toast text;
//   cleanName(text) -> the trimmed name ("" for none)
// PlaylistSheetGate (QML singleton): askGuestToSignIn() -> true when a guest
//   was asked to sign in instead of being shown the sheet

#include "core/downloads/download_store.h"
#include "core/settings/settings_enums.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class HistoryService;
class Router;
class SettingsService;

namespace chrome {
class PlaylistServicePort;
class SessionPort;
struct Playlist;
} // namespace chrome

class MoreSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(int activeDownloads READ activeDownloads NOTIFY activeDownloadsChanged)
public:
    // Over the application's router, history, session and downloads.
    explicit MoreSheetModel(QObject *parent = nullptr);
    MoreSheetModel(Router &router, HistoryService &history, chrome::SessionPort &session,
                   DownloadStore &downloads, QObject *parent = nullptr);

    bool signedIn() const;
    int activeDownloads() const { return m_activeDownloads; }

    Q_INVOKABLE QString settingsLocation() const;
    Q_INVOKABLE QString downloadsLocation() const;
    Q_INVOKABLE void open(const QString &location);
    Q_INVOKABLE void signOut();

signals:
    void signedInChanged();
    void activeDownloadsChanged();
    void signOutFinished(bool ok);

private:
    void recount(const DownloadSnapshot &items);

    Router &m_router;
    HistoryService &m_history;
    chrome::SessionPort &m_session;
    DownloadStore &m_downloads;
    int m_activeDownloads = 0;
};

class MethodChoices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit MethodChoices(SettingsService &settings, QObject *parent = nullptr);
    static MethodChoices *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static QVariantList playMethodOptions();
    Q_INVOKABLE static QVariantList downloadMethodOptions();
    Q_INVOKABLE static QVariantMap result(const QVariant &value, bool remember);
    Q_INVOKABLE QVariant applyPlayMethodChoice(const QVariant &result);
    Q_INVOKABLE QVariant applyDownloadMethodChoice(const QVariant &result);

private:
    SettingsService &m_settings;
};

class AddToPlaylistModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)
    Q_PROPERTY(QString sectionId READ sectionId NOTIFY itemIdChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool hasPlaylists READ hasPlaylists NOTIFY rowsChanged)
public:
    // Over the application's playlists.
    explicit AddToPlaylistModel(QObject *parent = nullptr);
    explicit AddToPlaylistModel(chrome::PlaylistServicePort &playlists, QObject *parent = nullptr);

    QString itemId() const { return m_itemId; }
    void setItemId(const QString &id);
    QString sectionId() const { return QStringLiteral("add-to-playlist:") + m_itemId; }
    QVariantList rows() const { return m_rows; }
    bool hasPlaylists() const { return !m_rows.isEmpty(); }

    Q_INVOKABLE QString addTo(const QString &playlistId);
    Q_INVOKABLE QString createAndAdd(const QString &name);
    Q_INVOKABLE static QString cleanName(const QString &text);

signals:
    void itemIdChanged();
    void rowsChanged();

private:
    void load();
    QString addToPlaylist(const chrome::Playlist &playlist);

    chrome::PlaylistServicePort &m_playlists;
    QString m_itemId;
    QVariantList m_rows;
};

// Before the add-to-playlist sheet opens: a guest whose playlists would be
// kept on the service is asked to sign in, as a guest's like or follow is.
class PlaylistSheetGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static PlaylistSheetGate *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE static bool askGuestToSignIn();

private:
    PlaylistSheetGate() = default;
};

} // namespace vel

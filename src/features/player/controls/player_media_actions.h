#pragma once
// The player's save and download actions for the item on screen, plus
// whether it can be sent to Telegram. Each player body owns one; the bar
// reads the action descriptions and calls back into it.

#include "core/downloads/download_actions.h"
#include "core/downloads/download_store.h"
#include "core/downloads/single_download.h"
#include "core/models/media_item.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/utils/lifetime.h"
#include "features/library/library_save.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class FavoritesService;
class WatchlistService;

// Where a download pressed in the player starts. Until the app installs its
// own start (sign-in check, method choice, redirect), the default resolves
// the item and queues it in `store`; true when something was queued.
// `shown` reads whether the player that asked is still open.
using PlayerDownloadHook = std::function<QCoro::Task<bool>(DownloadStore &store, MediaItem item, DownloadPlacement placement,
                                                           std::function<void()> beforeRedirect,
                                                           std::function<bool()> shown)>;
PlayerDownloadHook &playerDownloadHook();

class PlayerMediaActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The overlay model the body shows; its item and episode follow it.
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    // Bar action descriptions ({id, icon, label, selected, primary}); empty when absent.
    Q_PROPERTY(QVariantMap saveAction READ saveAction NOTIFY changed)
    Q_PROPERTY(QVariantMap downloadAction READ downloadAction NOTIFY changed)
    Q_PROPERTY(QVariantMap telegramAction READ telegramAction NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(bool canOfferDownload READ canOfferDownload NOTIFY changed)
public:
    struct Deps {
        // Null: the app's store.
        DownloadStore *downloads = nullptr;
    };
    explicit PlayerMediaActions(QObject *parent = nullptr);
    PlayerMediaActions(Deps deps, QObject *parent = nullptr);
    ~PlayerMediaActions() override;

    static std::optional<LibrarySaveTarget> targetFor(const MediaItem &item, const std::optional<EpisodeLocation> &episode);

    void update(std::optional<MediaItem> item, std::optional<EpisodeLocation> episode = std::nullopt);
    Q_INVOKABLE void updateItem(const QVariant &item);

    QObject *source() const { return m_source; }
    void setSource(QObject *source);

    bool saved() const { return m_saved; }
    ItemDownloadState downloadState() const { return m_downloadState; }
    const std::optional<LibrarySaveTarget> &target() const { return m_target; }
    bool canOfferDownload() const;
    bool canSendToTelegram() const;
    QVariantMap saveAction() const;
    QVariantMap downloadAction() const;
    QVariantMap telegramAction() const;

    // `context`: the calling view (nothing is shown once it is gone).
    QCoro::Task<> toggleSaved(QPointer<QObject> context, std::function<void()> beforeNavigate = {});
    QCoro::Task<bool> download(QPointer<QObject> context, std::function<void()> beforeRedirect = {});
    // The save button: flips the item's saved state.
    Q_INVOKABLE void pressSave(QObject *context = nullptr, const QJSValue &beforeNavigate = QJSValue());
    // The download button: starts a download, or says it is running or done.
    Q_INVOKABLE void pressDownload(QObject *context = nullptr, const QJSValue &beforeRedirect = QJSValue());
    Q_INVOKABLE void pressTelegram(QObject *context = nullptr, const QJSValue &beforeNavigate = QJSValue());
    Q_INVOKABLE void dispose();

    // Completes once the local lists are loaded and the first refresh ran.
    QCoro::Task<> refreshSaved();

signals:
    void changed();
    void sourceChanged();

private slots:
    void syncFromSource();

private:
    void loadServices();
    void onDownloads(const DownloadSnapshot &items, bool notify);
    void notify();
    DownloadStore &store() const;

    Deps m_deps;
    std::unique_ptr<FavoritesService> m_favorites;
    std::unique_ptr<WatchlistService> m_watchlist;
    std::shared_ptr<LibrarySaveToggler> m_toggler = std::make_shared<LibrarySaveToggler>();
    QMetaObject::Connection m_downloadSubscription;
    QPointer<QObject> m_source;
    QMetaObject::Connection m_sourceConnection;
    LifeToken m_life;
    bool m_disposed = false;
    std::optional<MediaItem> m_item;
    std::optional<EpisodeLocation> m_episode;
    std::optional<LibrarySaveTarget> m_target;
    bool m_saved = false;
    int m_saveGeneration = 0;
    ItemDownloadState m_downloadState = ItemDownloadState::none;
};

} // namespace vel

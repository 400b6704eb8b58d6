#pragma once
// What every detail page's state shares: the controller over the route id,
// the loading / error / content status, the hero texts, the action bar's
// inputs, the saved flag kept by DetailSaveState and the page's toasts, which
// show only while the page is shown. The pages bind; nothing is decided in QML.

#include "core/models/media_item.h"
#include "core/notifications/chrome_toasts.h"
#include "core/utils/lifetime.h"
#include "features/details/controllers/detail_controllers.h"
#include "features/details/controllers/detail_ports.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

#include <functional>
#include <memory>

namespace vel {

class DetailRepository;

// The rules the page kit's views ask for.
class DetailKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DetailKit *create(QQmlEngine *, QJSEngine *);

    // Two columns from a body 780 wide; without a known body width, from a
    // screen 1024 wide.
    Q_INVOKABLE static bool isTwoColumn(double availableWidth, double screenWidth);
    Q_INVOKABLE static QString trackDuration(qint64 durationMs);
    Q_INVOKABLE static QString episodeTitle(int episodeNumber, const QString &title);
    Q_INVOKABLE static QString shareUrl(const QString &path);
    Q_INVOKABLE static QString localDigits(const QString &text, const QString &localeName);
    // A genre chip's label shortened to fit `maxWidth` in `font`.
    Q_INVOKABLE static QString fitGenreLabel(const QString &label, const QFont &font, double maxWidth);
    Q_INVOKABLE static double audioDetailCoverSize(double availableWidth);
    Q_INVOKABLE static QString metaLineText(const QStringList &parts);
    // The advisory keys of an item as the language names them.
    Q_INVOKABLE static QStringList advisoryLabels(const QStringList &advisories, const QString &localeName);
    // The items of a rail as QML reads them.
    static QVariantList itemList(const QList<MediaItem> &items);

private:
    DetailKit() = default;
};

class DetailScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the detail page states")
    Q_PROPERTY(QString routeId READ routeId WRITE setRouteId NOTIFY routeIdChanged)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY changed)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    Q_PROPERTY(QVariant item READ itemValue NOTIFY changed)
    Q_PROPERTY(QVariant seed READ seedValue NOTIFY changed)
    Q_PROPERTY(QString heroSubtitle READ heroSubtitle NOTIFY changed)
    Q_PROPERTY(bool heroSubtitleLinked READ heroSubtitleLinked NOTIFY changed)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed)
    Q_PROPERTY(QString sectionPrefix READ sectionPrefix NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(bool playEnabled READ playEnabled NOTIFY changed)
    Q_PROPERTY(bool hasShuffle READ hasShuffle NOTIFY changed)
    Q_PROPERTY(bool hasSave READ hasSave NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString saveIcon READ saveIcon NOTIFY changed)
    // What screen readers hear on the save control ("Following, Unfollow").
    Q_PROPERTY(QString saveSemanticLabel READ saveSemanticLabel NOTIFY changed)
    Q_PROPERTY(bool followMode READ followMode CONSTANT)
    Q_PROPERTY(bool hasDownload READ hasDownload NOTIFY changed)
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
    // Whether a long press of Play or of the download button asks how to play
    // or download even when a default method is set.
    Q_PROPERTY(bool hasPlayLongPress READ hasPlayLongPress NOTIFY changed)
    Q_PROPERTY(bool hasDownloadLongPress READ hasDownloadLongPress NOTIFY changed)
    // "", "active", "done" or "failed": the app's download record of the item.
    Q_PROPERTY(QString downloadState READ downloadState NOTIFY changed)
public:
    enum class Status { Loading, Error, Content };
    Q_ENUM(Status)
    enum class SaveMode { Favorite, Watchlist, Follow };

    explicit DetailScreenState(SaveMode saveMode, QObject *parent = nullptr);
    ~DetailScreenState() override;

    // Tests: the data source and where navigation goes (before the route id).
    void setRepository(DetailRepository *repository) { m_repository = repository; }
    void setNavigator(std::function<void(const QString &)> go) { m_go = std::move(go); }

    QString routeId() const { return m_routeId; }
    void setRouteId(const QString &id);

    Status status() const;
    QString windowTitle() const;
    // The window title's part before the product name.
    virtual QString pageTitle() const;
    QVariant itemValue() const;
    QVariant seedValue() const;
    virtual QString heroSubtitle() const;
    virtual bool heroSubtitleLinked() const { return false; }
    virtual QString metaLine() const { return {}; }
    QString sectionPrefix() const;
    virtual QString playLabel() const;
    virtual bool playEnabled() const { return true; }
    virtual bool hasShuffle() const { return false; }
    virtual bool hasSave() const { return true; }
    bool saved() const { return m_save.saved(); }
    QString saveLabel() const;
    QString saveIcon() const;
    QString saveSemanticLabel() const;
    bool followMode() const { return m_saveMode == SaveMode::Follow; }
    virtual bool hasDownload() const { return false; }
    virtual QVariantList menuEntries() const;
    virtual bool hasPlayLongPress() const { return false; }
    virtual bool hasDownloadLongPress() const { return false; }
    // The page's main item; a page whose item is a collection answers for
    // what it downloads.
    virtual QString downloadState() const;
    // Where the download of `mediaId` stands: "done", "active", "failed", or
    // "" for none (a cancelled one counts as none). The state follows the
    // store from the first call on.
    QString downloadStateOf(const QString &mediaId) const;

    DetailControllerBase *controller() const { return m_controller.get(); }

    Q_INVOKABLE void retry();
    Q_INVOKABLE virtual void play(bool forceMethodChoice = false) = 0;
    Q_INVOKABLE virtual void shuffle() {}
    Q_INVOKABLE void toggleSaved();
    Q_INVOKABLE virtual void download(bool forceMethodChoice = false);
    // The link put on the clipboard (the page copies it).
    Q_INVOKABLE QString share();
    Q_INVOKABLE virtual void runMenuEntry(const QString &id);
    Q_INVOKABLE virtual void openSubtitle() {}
    Q_INVOKABLE void openItem(const QVariant &item);
    // Play on a card of one of the page's rails or grids (cardPlayAction).
    Q_INVOKABLE void playFromList(const QVariantList &items, int index);
    Q_INVOKABLE void addToQueue(const QVariant &item);
    // Play from a card's preview: songs and albums as their card plays them, a
    // film alone; nothing else plays from a preview.

    // The answer of the last saved-state read that was not made stale.
    QCoro::Task<> refreshSaved();

signals:
    void routeIdChanged();
    void changed();
    // For the page: the text to put on the clipboard was made.
    void shareLinkReady(const QString &url);

protected:
    virtual std::unique_ptr<DetailControllerBase> makeController(const QString &id, DetailRepository *repository) = 0;
    // The kind name used in section ids and share paths ("track", ...).
    virtual QString pageKind() const = 0;
    // The page's own path for its share link: the kind and the route id.
    virtual QString sharePath() const;
    virtual std::optional<LibrarySaveTarget> saveTarget() const;
    virtual void onLoaded() {}
    void go(const QString &location) const;
    void toast(const QString &text, chrome::ChromeToasts::Kind kind = chrome::ChromeToasts::Information) const;
    void emitChanged() { emit changed(); }
    DetailRepository *repository() const { return m_repository; }
    LifeWatch alive() const { return m_life.watch(); }
    // Whether this page is still the one shown, for work that answers it later.
    std::function<bool()> shownWhileAlive() const;
    void runPlay(QList<MediaItem> items, DetailPlayOptions options) const;
    // runPlay that ends once the play request is handled.
    QCoro::Task<> playAndWait(QList<MediaItem> items, DetailPlayOptions options) const;
    static QVariantMap menuEntry(const QString &id, const QString &label, const QString &icon);

    std::unique_ptr<DetailControllerBase> m_controller;

private:
    QCoro::Task<> startLoad();
    QCoro::Task<> writeToggle(bool value);

    QString m_routeId;
    SaveMode m_saveMode;
    DetailRepository *m_repository = nullptr;
    std::function<void(const QString &)> m_go;
    DetailSaveState m_save;
    bool m_toggling = false;
    mutable bool m_followingDownloads = false;
    LifeToken m_life;
};

} // namespace vel

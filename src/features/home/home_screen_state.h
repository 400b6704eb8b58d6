#pragma once
// The home page's state: the feed held by the repository at once, then the
// newest load (first, forced by Retry or pull-to-refresh, or after the sync
// service applied a newer feed), every list filtered for the viewing profile.

#include "core/models/home_feed.h"
#include "core/utils/lifetime.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vel {

class DemoCatalogRepository;
class ProfileListFilter;
class SyncService;
struct ViewingProfile;

// The section title in the current language for the ids the app knows; any
// other id keeps the title the service sent.
QString localizedHomeSectionTitle(const QString &id, const QString &title);

// The feed as a given profile may see it: sliders whose item it may not see
// are dropped, sections lose such items and empty sections go.
HomeFeed filterHomeFeedForProfile(const HomeFeed &feed, const ProfileListFilter &profiles,
                                  const std::optional<ViewingProfile> &profile);

class HomeScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // Told only when they differ: a list given a new model builds every row
    // again, and a reload that brings the same feed must not throw away the
    // rows (and the place) the person is looking at.
    Q_PROPERTY(QVariantList slides READ slides NOTIFY slidesChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    // The sections' titles in the current language, in section order: they
    // follow a language switch without the sections being built again.
    Q_PROPERTY(QStringList sectionTitles READ sectionTitles NOTIFY sectionTitlesChanged)
public:
    enum class Status { Loading, Error, Empty, Content };
    Q_ENUM(Status)

    struct Dependencies {
        // Defaults: the installed home repository (else the sample one),
        // demoSync(), profileListFilter(), appReadyTracker()'s marks, and
        // opening through the app router.
        DemoCatalogRepository *repository = nullptr;
        SyncService *sync = nullptr;
        ProfileListFilter *profiles = nullptr;
        std::function<void()> markFeedResponse;
        std::function<void()> markFirstContent;
        std::function<void(const QString &location)> go;
        std::function<QString()> currentPath;
        std::function<void(const MediaItem &item)> openItem;
    };

    // QML's: starts on the next turn of the event loop with the app's parts.
    explicit HomeScreenState(QObject *parent = nullptr);
    HomeScreenState(Dependencies dependencies, QObject *parent = nullptr);
    ~HomeScreenState() override;

    // Built by QML: started before the page's bindings first read the state,
    // so a held feed shows in the very frame that builds the page and no
    // placeholder is built and thrown away first.
    void classBegin() override;
    void componentComplete() override {}

    // Shows the held feed at once, starts the first load and follows the sync service.
    void start();

    Status status() const { return m_status; }
    bool refreshing() const { return m_refreshing; }
    const std::optional<HomeFeed> &feed() const { return m_feed; }
    QVariantList slides() const;
    QVariantList sections() const;
    QStringList sectionTitles() const;

    // A forced load; the view keeps what it shows until it ends.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void seeAllSection(int index);
    Q_INVOKABLE void openItem(int section, int index);
    Q_INVOKABLE void openSlide(int index);
    Q_INVOKABLE void browse();
    // "/auth", unless already there.
    Q_INVOKABLE void openAccount();

    // The last profile a home load resolved; the held feed is filtered with it
    // before the profile of this page is known.
    static std::optional<ViewingProfile> lastResolvedProfile();

signals:
    void changed();
    void slidesChanged();
    void sectionsChanged();
    void sectionTitlesChanged();

private:
    QCoro::Task<> load(bool force);
    void show(HomeFeed feed);
    void onSyncChanged();

    Dependencies m_d;
    LifeToken m_life;
    bool m_started = false;
    int m_loadId = 0;
    int m_seenApplied = 0;
    Status m_status = Status::Loading;
    bool m_refreshing = false;
    std::optional<HomeFeed> m_feed;
    QList<MediaSection> m_sections;
    QList<SliderItem> m_slides;
};

} // namespace vel

/*
 * Drives the home page from a repository, a profile filter and a sync service. start() shows any
 * held feed at once, filtered with the profile an earlier load resolved, and then load() fetches
 * the feed and resolves the active profile. Both paths pass through filterHomeFeedForProfile() and
 * end in show(), which replaces the lists and signals only those that differ. Loads can overlap,
 * so each takes a number and only the newest may change the view. Taps arrive as indexes into the
 * lists last shown, and an index out of range is ignored.
 */
#include "features/home/home_screen_state.h"

#include "app_localizations.h"

#include "core/data/demo_catalog.h"
#include "features/home/demo_catalog_repository.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/perf/app_ready_tracker.h"
#include "features/home/sync_service.h"
#include "core/utils/async.h"
#include "features/home/remote_home_repository.h"
#include "features/home/viewing_scope.h"

#include <QMetaObject>

namespace vel {

namespace {

const QString kPrefix = QStringLiteral("[home] ");

// One slot for the whole process, so a home page built later can filter its held feed with the
// profile an earlier page resolved. It is empty until a load has resolved one.
std::optional<ViewingProfile> &lastProfileSlot() {
    static std::optional<ViewingProfile> profile;
    return profile;
}

} // namespace

QString localizedHomeSectionTitle(const QString &id, const QString &title) {
    const AppLocalizations &t = currentLocalizations();
    using Getter = QString (AppLocalizations::*)() const;
    // The table is built once but holds member getters, not texts. Each call runs the getter on
    // the current localizations, so a language switch needs no new table.
    static const QHash<QString, Getter> table{
        {QStringLiteral("latest_tracks"), &AppLocalizations::homeSectionLatestTracks},
        {QStringLiteral("latest_albums"), &AppLocalizations::homeSectionLatestAlbums},
        {QStringLiteral("iranian_series"), &AppLocalizations::homeSectionIranianSeries},
        {QStringLiteral("iranian_movies"), &AppLocalizations::homeSectionIranianMovies},
        {QStringLiteral("foreign_series"), &AppLocalizations::homeSectionForeignSeries},
        {QStringLiteral("foreign_movies"), &AppLocalizations::homeSectionForeignMovies},
        {QStringLiteral("weekly_most_viewed"), &AppLocalizations::homeSectionWeeklyMostViewed},
        {QStringLiteral("imdb_top250"), &AppLocalizations::homeSectionImdbTop250},
        {QStringLiteral("trending_movies_series"), &AppLocalizations::homeSectionTrendingMoviesSeries},
        {QStringLiteral("trending_music"), &AppLocalizations::homeSectionTrendingMusic},
        {QStringLiteral("following_new"), &AppLocalizations::homeSectionFollowingNew},
    };
    const auto it = table.constFind(id);
    return it == table.constEnd() ? title : (t.*(*it))();
}

HomeFeed filterHomeFeedForProfile(const HomeFeed &feed, const ProfileListFilter &profiles,
                                  const std::optional<ViewingProfile> &profile) {
    QList<SliderItem> sliders;
    for (const SliderItem &slide : feed.sliders()) {
        // A slide without an item has nothing to judge and stays. Otherwise the item goes through
        // the list filter as a list of one, so slides and sections obey the same profile rule.
        if (slide.item() && profiles.filterItemsForProfile({*slide.item()}, profile).isEmpty()) continue;
        sliders.push_back(slide);
    }
    QList<MediaSection> sections;
    for (const MediaSection &section : feed.sections()) {
        QList<MediaItem> kept = profiles.filterItemsForProfile(section.items(), profile);
        if (!kept.isEmpty()) sections.push_back(MediaSection(section.id(), section.title(), std::move(kept)));
    }
    return HomeFeed(std::move(sliders), std::move(sections), feed.history(),
                    profiles.filterItemsForProfile(feed.featured(), profile),
                    profiles.filterItemsForProfile(feed.trending(), profile));
}

std::optional<ViewingProfile> HomeScreenState::lastResolvedProfile() {
    return lastProfileSlot();
}

HomeScreenState::HomeScreenState(QObject *parent) : HomeScreenState(Dependencies{}, parent) {}

// Fills each dependency the caller left empty, so a test can replace one and keep the app's own
// for the rest. The repository is picked once, here: a page built before initAppHomeRepository()
// has run stays with the sample catalogue.
HomeScreenState::HomeScreenState(Dependencies d, QObject *parent) : QObject(parent), m_d(std::move(d)) {
    if (!m_d.repository) {
        RemoteHomeRepository *remote = appHomeRepository();
        m_d.repository = remote ? static_cast<DemoCatalogRepository *>(remote) : &sampleCatalogRepository();
    }
    if (!m_d.sync) m_d.sync = &demoSync();
    if (!m_d.profiles) m_d.profiles = &profileListFilter();
    if (!m_d.markFeedResponse) m_d.markFeedResponse = [] { appReadyTracker().markFeedResponse(); };
    if (!m_d.markFirstContent) m_d.markFirstContent = [] { appReadyTracker().markFirstContent(); };
    if (!m_d.go) m_d.go = [](const QString &location) { appRouter().go(location); };
    if (!m_d.currentPath) m_d.currentPath = [] { return appRouter().path(); };
    if (!m_d.openItem) m_d.openItem = [](const MediaItem &item) { openMediaItem(appRouter(), item, appHistory()); };
    // Feeds applied before this page existed are counted as seen, so only a later one makes
    // onSyncChanged() load again.
    m_seenApplied = m_d.sync->appliedCount();
    // sections() carries titles too, but it is signalled only when the sections differ. Titles
    // have their own signal, sent on each state change and on a language switch, so new texts
    // arrive without new rows.
    connect(this, &HomeScreenState::changed, this, &HomeScreenState::sectionTitlesChanged);
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &HomeScreenState::sectionTitlesChanged);
}

void HomeScreenState::classBegin() {
    // An exception must not escape into the QML engine that makes this call, so a failed start is
    // logged and the page object lives on.
    try {
        start();
    } catch (...) {
        qWarning().noquote() << kPrefix + QStringLiteral("start: ") + describeException(std::current_exception());
    }
}

HomeScreenState::~HomeScreenState() {
    // A load may still be suspended when the page goes. Ending the token makes its watch false, so
    // it returns on resuming without touching members that no longer exist.
    m_life.end();
}

void HomeScreenState::start() {
    // A second call would connect to the sync service twice, and each applied feed would then be
    // handled twice.
    if (m_started) return;
    m_started = true;
    connect(m_d.sync, &SyncService::changed, this, &HomeScreenState::onSyncChanged);
    if (std::optional<HomeFeed> held = m_d.repository->peekHomeFeed()) {
        // The active profile is not resolved yet, so the last known one stands in. The load below
        // filters again with the resolved profile, and if the lists come out equal the rows stay
        // as they are.
        show(filterHomeFeedForProfile(*held, *m_d.profiles, lastProfileSlot()));
        fireAndForget(m_d.sync->revalidateHomeFeed(), kPrefix + QStringLiteral("revalidate: "));
    }
    fireAndForget(load(false), kPrefix + QStringLiteral("load: "));
}

// Does not emit changed() itself. load() does so after calling it, and in start() the load that
// follows emits it before its first wait.
void HomeScreenState::show(HomeFeed feed) {
    QList<SliderItem> slides = feed.effectiveSlides();
    QList<MediaSection> sections;
    for (const MediaSection &section : feed.sections())
        if (!section.items().isEmpty()) sections.push_back(section);
    // Compared before the moves below overwrite the old lists. The signals wait until the slides,
    // sections and feed are all replaced, so a handler that reads any of them gets the new feed.
    const bool slidesDiffer = slides != m_slides;
    const bool sectionsDiffer = sections != m_sections;
    m_slides = std::move(slides);
    m_sections = std::move(sections);
    m_feed = std::move(feed);
    if (slidesDiffer) emit slidesChanged();
    if (sectionsDiffer) emit sectionsChanged();
    m_status = m_slides.isEmpty() && m_feed->sections().isEmpty() ? Status::Empty : Status::Content;
    if (m_status == Status::Content) m_d.markFirstContent();
}

QCoro::Task<> HomeScreenState::load(bool force) {
    const LifeWatch alive = m_life.watch();
    const int id = ++m_loadId;
    // Refreshing means a load running behind something already on the page. A first load with no
    // held feed leaves it false, since the status is still Loading.
    m_refreshing = m_status != Status::Loading;
    emit changed();
    try {
        // Both started before either is awaited, so they run together.
        QCoro::Task<std::optional<ViewingProfile>> profileTask = m_d.profiles->resolveActiveProfile();
        QCoro::Task<HomeFeed> feedTask = m_d.repository->fetchHomeFeed(force);
        // The feed is awaited first so that its arrival is marked without waiting for the profile.
        // Each wait is followed by a check that the page still exists, before any member is used.
        HomeFeed feed = co_await std::move(feedTask);
        if (!alive) co_return;
        m_d.markFeedResponse();
        std::optional<ViewingProfile> profile = co_await std::move(profileTask);
        if (!alive) co_return;
        lastProfileSlot() = profile;
        // With loads 1 and 2 running, m_loadId is 2, so load 1 stops here whichever ends first. It
        // leaves m_refreshing set, because load 2 clears it when it ends.
        if (id != m_loadId) co_return;
        show(filterHomeFeedForProfile(feed, *m_d.profiles, profile));
    } catch (...) {
        if (!alive || id != m_loadId) co_return;
        qWarning().noquote() << kPrefix + describeException(std::current_exception());
        // The slides and sections are left alone; only the status reports the failure.
        m_status = Status::Error;
    }
    m_refreshing = false;
    emit changed();
}

void HomeScreenState::reload() {
    fireAndForget(load(true), kPrefix + QStringLiteral("reload: "));
}

void HomeScreenState::onSyncChanged() {
    const int applied = m_d.sync->appliedCount();
    // The service also emits changed() when a newer feed is merely waiting, and the count is the
    // same then. Only applyPending() raises it, say from 0 to 1, and that starts a load.
    if (applied == m_seenApplied) return;
    m_seenApplied = applied;
    fireAndForget(load(false), kPrefix + QStringLiteral("sync: "));
}

QVariantList HomeScreenState::slides() const {
    QVariantList out;
    for (const SliderItem &slide : m_slides) out.push_back(QVariant::fromValue(slide));
    return out;
}

QVariantList HomeScreenState::sections() const {
    QVariantList out;
    for (const MediaSection &section : m_sections) {
        QVariantList items;
        QStringList keys;
        QStringList kinds;
        for (const MediaItem &item : section.items()) {
            items.push_back(QVariant::fromValue(item));
            keys.push_back(item.id());
            kinds.push_back(QString::fromLatin1(mediaKindName(item.kind())));
        }
        out.push_back(QVariantMap{
            {QStringLiteral("railId"),
             QStringLiteral("home:section:") + (section.id().isEmpty() ? section.title() : section.id())},
            {QStringLiteral("title"), localizedHomeSectionTitle(section.id(), section.title())},
            {QStringLiteral("items"), items},
            {QStringLiteral("keys"), keys},
            {QStringLiteral("kinds"), kinds},
        });
    }
    return out;
}

QStringList HomeScreenState::sectionTitles() const {
    QStringList out;
    for (const MediaSection &section : m_sections) out.push_back(localizedHomeSectionTitle(section.id(), section.title()));
    return out;
}

void HomeScreenState::seeAllSection(int index) {
    if (index < 0 || index >= m_sections.size()) return;
    const MediaSection &section = m_sections.at(index);
    if (section.items().isEmpty()) return;
    // The first item's kind picks the tab for sections whose id does not settle it. first() needs
    // a list that is not empty, hence the check above.
    m_d.go(seeAllFilterForSection(section.id(), section.items().first().kind()).toLocation());
}

void HomeScreenState::openItem(int section, int index) {
    if (section < 0 || section >= m_sections.size()) return;
    const QList<MediaItem> &items = m_sections.at(section).items();
    if (index < 0 || index >= items.size()) return;
    m_d.openItem(items.at(index));
}

void HomeScreenState::openSlide(int index) {
    if (index < 0 || index >= m_slides.size()) return;
    const SliderItem &slide = m_slides.at(index);
    std::optional<MediaItem> item = slide.item();
    // A slide may name its item by id only; it is then looked up in the demo catalogue. If that
    // fails too, the tap does nothing.
    if (!item && slide.itemId()) {
        const auto it = demoCatalogById().constFind(*slide.itemId());
        if (it != demoCatalogById().constEnd()) item = *it;
    }
    if (item) m_d.openItem(*item);
}

void HomeScreenState::openAccount() {
    if (m_d.currentPath() == QLatin1String("/auth")) return;
    m_d.go(QStringLiteral("/auth"));
}

void HomeScreenState::browse() {
    m_d.go(QStringLiteral("/explore"));
}

} // namespace vel

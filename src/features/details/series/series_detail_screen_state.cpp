/*
 * Turns a series controller's data into the values a page binds to, and the page's actions into
 * play and download requests. Values are worked out on each read from the controller, the resume
 * probe and the current language; the changed signal makes bindings read again and refills the
 * episode row model. One search, resumable(), feeds the banner, the play label and the primary
 * play action, so they agree on the episode. Play paths end in runPlay with items and options,
 * while downloads go through a hook that may be unset. The controller may be absent, so getters
 * that need it fall back to empty or zero values.
 */
#include "features/details/series/series_detail_screen_state.h"

#include "app_localizations.h"
#include "core/format/copy_tables.h"
#include "core/downloads/single_download.h"
#include "core/format/digits.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/series_navigation.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/data/detail_repository.h"
#include "features/details/movie/movie_detail_screen_state.h"

#include <algorithm>

namespace vel {

namespace {
// The one table behind both data() and roleNames(). Each name must equal a key of the maps built
// in episodeRows(): a name with no such key gives delegates an invalid value, without any error.
const QList<std::pair<int, QByteArray>> &episodeRoles() {
    static const QList<std::pair<int, QByteArray>> roles{
        {SeriesEpisodeRows::EpisodeId, "episodeId"},       {SeriesEpisodeRows::Number, "number"},
        {SeriesEpisodeRows::TitleLine, "titleLine"},       {SeriesEpisodeRows::Name, "name"},
        {SeriesEpisodeRows::DurationText, "durationText"}, {SeriesEpisodeRows::SemanticLabel, "semanticLabel"},
        {SeriesEpisodeRows::Caption, "caption"},           {SeriesEpisodeRows::Progress, "progress"},
        {SeriesEpisodeRows::ThumbnailUrl, "thumbnailUrl"}, {SeriesEpisodeRows::DownloadLabel, "downloadLabel"},
        {SeriesEpisodeRows::DownloadState, "downloadState"},
    };
    return roles;
}
} // namespace

// A role is first turned into its name and the name is then the key into the row's map, so a new
// role needs an enum value, a table entry and a map key. An unknown role or a row outside the list
// gives an invalid QVariant.
QVariant SeriesEpisodeRows::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size()) return {};
    for (const auto &[r, name] : episodeRoles())
        if (r == role) return m_rows.at(index.row()).value(QString::fromLatin1(name));
    return {};
}

// The base class's names are not merged in, so delegates see only the roles of the table and not
// the default ones such as display.
QHash<int, QByteArray> SeriesEpisodeRows::roleNames() const {
    QHash<int, QByteArray> names;
    for (const auto &[r, name] : episodeRoles()) names.insert(r, name);
    return names;
}

// Takes one of two paths: a full reset when the ids differ, or row by row updates when they match.
// Going from an empty list to an empty list emits nothing.
void SeriesEpisodeRows::setRows(const QVariantList &rows) {
    QList<QVariantMap> next;
    next.reserve(rows.size());
    for (const QVariant &row : rows) next << row.toMap();
    const auto key = QStringLiteral("episodeId");
    // Order counts as well as content: going from ids a, b to b, a is a reset. Comparing sizes
    // first keeps m_rows.at(i) in range, and the loop stops at the first mismatch.
    bool sameKeys = next.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < next.size(); ++i)
        sameKeys = next.at(i).value(key) == m_rows.at(i).value(key);
    if (!sameKeys) {
        // Worked out before the move below, since both lists' sizes are needed and m_rows is about
        // to be replaced.
        const bool countChanges = next.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
        // Emitted after the reset has ended, so a listener that reads count gets the new number.
        // Going from 8 episodes to 8 others resets the model without this signal.
        if (countChanges) emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < next.size(); ++i) {
        // The whole map is compared, so a change in any one value, such as progress, marks the
        // row.
        if (next.at(i) == m_rows.at(i)) continue;
        m_rows[i] = next.at(i);
        // No role list is passed, which tells views that every role of this row may have changed.
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

// The row model is a child of this object and lives as long as the page state; setRows replaces
// its content, never the model itself, which is why the property can be CONSTANT.
SeriesDetailScreenState::SeriesDetailScreenState(QObject *parent)
    : DetailScreenState(SaveMode::Watchlist, parent), m_episodeModel(new SeriesEpisodeRows(this)) {
    // The model holds a copy of the rows and not a live view, so anything that alters an episode's
    // values must lead to changed or the tiles keep the old ones.
    connect(this, &DetailScreenState::changed, this, [this] { m_episodeModel->setRows(episodeRows()); });
    // The rows and the banner are written in the language of the moment.
    connect(&appLanguage(), &AppLanguage::codeChanged, this, [this] { emitChanged(); });
}

std::unique_ptr<DetailControllerBase> SeriesDetailScreenState::makeController(const QString &id,
                                                                            DetailRepository *repository) {
    // An episode's item carries the episode's id under the series kind, so
    // opening one (from a download, a history row) lands here: the page is
    // its series, at the episode's season.
    if (const auto location = locateEpisode(id); location && location->series.seriesId() != id) {
        auto controller = std::make_unique<SeriesDetailController>(location->series.seriesId(), repository);
        // Set on the new controller before it is returned, so the caller receives it with the
        // episode's season already chosen.
        controller->selectedSeasonIndex = location->seasonIndex;
        return controller;
    }
    // Reached when no episode is located for the id, or when the located series has that very id;
    // the id is then used as it came.
    return std::make_unique<SeriesDetailController>(id, repository);
}

// Stores a plain pointer and takes no ownership, so the caller must keep the probe alive while the
// page uses it. To use a particular probe, call this before the getters run, because probe() makes
// a default one at first need.
void SeriesDetailScreenState::setResumeProbe(ResumeProbe *probe) {
    m_probe = probe;
    // One signal is joined to another: a change in the probe is passed on as the page's own, which
    // refreshes the bindings and the episode rows together.
    connect(probe, &ResumeProbe::changed, this, &DetailScreenState::changed);
}

// Const getters come through here, so the cast is what lets the first of them store the probe.
// Later calls return the same one.
ResumeProbe *SeriesDetailScreenState::probe() const {
    if (!m_probe) {
        auto *self = const_cast<SeriesDetailScreenState *>(this);
        self->setResumeProbe(new ResumeProbe(&demoPlayback(), {}, self));
    }
    return m_probe;
}

// Searches afresh on each call, so callers keep the result in a local and take all they need from
// it. The episode is a copy; the int beside it is the first number seriesResumeTitle takes.
std::optional<std::pair<Episode, int>> SeriesDetailScreenState::resumable() const {
    if (!seriesController()) return std::nullopt;
    ResumeProbe *p = probe();
    return seriesController()->firstResumable([p](const QString &id) { return p->isResumable(id); });
}

QVariantList SeriesDetailScreenState::related() const {
    return seriesController() ? DetailKit::itemList(seriesController()->related) : QVariantList();
}

QVariantList SeriesDetailScreenState::seasonLabels() const {
    QVariantList list;
    if (!seriesController()) return list;
    const auto &t = currentLocalizations();
    // The chips keep plain decimal digits in both languages.
    for (const Season &season : seriesController()->seasons)
        list << QVariantMap{{QStringLiteral("number"), season.number()},
                            {QStringLiteral("label"), t.detailSeasonLabel(QString::number(season.number()))}};
    return list;
}

int SeriesDetailScreenState::selectedSeasonIndex() const {
    return seriesController() ? seriesController()->selectedSeasonIndex : 0;
}

// Feeds both the episodes property and the row model. The series must be present as well as the
// controller, because each caption uses its title.
QVariantList SeriesDetailScreenState::episodeRows() const {
    QVariantList list;
    if (!seriesController() || !seriesController()->series) return list;
    const auto &t = currentLocalizations();
    const MediaItem &series = *seriesController()->series;
    ResumeProbe *p = probe();
    for (const Episode &episode : seriesController()->episodes) {
        const auto entry = p->entryFor(episode.id());
        const int number = episode.episodeNumber();
        // Localized digits are needed only inside the download label; the number role stays a
        // plain int.
        const QString n = localizeDigits(QString::number(number), t.localeName());
        // Progress is held between 0 and 1, so a pct of 1.04 gives 1.0 and a full bar. A duration
        // of zero gives an empty text rather than a length of nothing.
        list << QVariantMap{
            {QStringLiteral("episodeId"), episode.id()},
            {QStringLiteral("number"), number},
            {QStringLiteral("titleLine"), episodeDisplayTitle(number, episode.title(), t)},
            {QStringLiteral("name"), episodeName(number, episode.title(), t)},
            {QStringLiteral("durationText"),
             episode.duration().count() > 0 ? formatVideoDuration(episode.duration(), t) : QString()},
            {QStringLiteral("semanticLabel"), episodeSemanticLabel(number, episode.title(), episode.duration(), t)},
            {QStringLiteral("caption"), seriesEpisodeCaption(series.title(), episode.seasonNumber(), t)},
            // No entry, no bar: the tile shows one only above 0.
            {QStringLiteral("progress"), entry ? std::clamp(entry->pct(), 0.0, 1.0) : 0.0},
            {QStringLiteral("thumbnailUrl"), episode.artworkUrl().value_or(QString())},
            {QStringLiteral("downloadLabel"), t.detailDownloadEpisode(n)},
            // The episode's own download, as the film page shows its one.
            {QStringLiteral("downloadState"), downloadStateOf(episode.id())},
        };
    }
    return list;
}

// Counts the same list the rows are built from, so it follows the selected season and is not a
// total over all seasons.
QString SeriesDetailScreenState::episodeCount() const {
    return seriesController() ? currentLocalizations().detailEpisodeCount(seriesController()->episodes.size()) : QString();
}

bool SeriesDetailScreenState::showBanner() const { return static_cast<bool>(resumable()); }

QString SeriesDetailScreenState::bannerTitle() const {
    const auto found = resumable();
    if (!found) return {};
    return seriesResumeTitle(found->second, found->first.episodeNumber(), found->first.title(), currentLocalizations());
}

double SeriesDetailScreenState::bannerFraction() const {
    const auto found = resumable();
    if (!found) return 0.0;
    // The search result carries no progress, so the entry is looked up by the episode's id;
    // without one the bar stays at 0.
    const auto entry = probe()->entryFor(found->first.id());
    return entry ? std::clamp(entry->pct(), 0.0, 1.0) : 0.0;
}

double SeriesDetailScreenState::bannerArtSeed() const {
    const auto found = resumable();
    // The episode number shifts the seed, so episodes of one series get different values: series
    // seed 12 and episode 3 give 15, and with nothing to resume it stays 12.
    return found ? artSeed() + found->first.episodeNumber() : artSeed();
}

double SeriesDetailScreenState::artSeed() const {
    return seriesController() && seriesController()->series ? double(seriesController()->series->artSeed()) : 0.0;
}

// Also the guard for trailerDuration() and playTrailer(), which dereference controller, series and
// trailer source with no check of their own once this is true.
bool SeriesDetailScreenState::hasTrailer() const {
    return seriesController() && seriesController()->series && seriesController()->series->trailerSource();
}

QString SeriesDetailScreenState::trailerDuration() const {
    if (!hasTrailer()) return {};
    const auto d = seriesController()->series->trailerSource()->duration();
    return d.count() > 0 ? formatTrackDuration(d, currentLocalizations()) : QString();
}

QStringList SeriesDetailScreenState::advisoryKeys() const {
    return seriesController() && seriesController()->series ? seriesController()->series->advisories() : QStringList();
}

QString SeriesDetailScreenState::heroSubtitle() const {
    return seriesController() && seriesController()->series
               ? videoHeroLine(*seriesController()->series, false, currentLocalizations())
               : QString();
}

// The season count is added after the parts the hero line also uses, so the two lines share their
// beginning.
QString seriesMetaLine(const MediaItem &series, int seasonCount, const AppLocalizations &texts) {
    QStringList parts = videoHeroParts(series, false, texts);
    parts << texts.detailSeasonCount(seasonCount);
    return joinMetaParts(parts, texts);
}

QString SeriesDetailScreenState::metaLine() const {
    if (!seriesController() || !seriesController()->series) return {};
    return seriesMetaLine(*seriesController()->series, int(seriesController()->seasons.size()), currentLocalizations());
}

// Looks at the current episode list only: a selected season without episodes turns Play off, even
// if another season has some.
bool SeriesDetailScreenState::playEnabled() const {
    return seriesController() && !seriesController()->episodes.isEmpty();
}

QString SeriesDetailScreenState::playLabel() const {
    // The search for a resumable episode is skipped when there is nothing to play.
    return seriesPlayLabel(playEnabled(), playEnabled() && resumable(), currentLocalizations());
}

// The ids given here are the strings runMenuEntry() compares, so change both together. Saving and
// removing share the id "save", since the action is a toggle; only label and icon differ. Share
// needs no series and is offered in every state.
QVariantList SeriesDetailScreenState::menuEntries() const {
    const auto &t = currentLocalizations();
    QVariantList list;
    if (hasTrailer()) list << menuEntry(QStringLiteral("trailer"), t.detailPlayTrailer(), QStringLiteral("trailer"));
    if (seriesController() && seriesController()->series)
        list << (saved() ? menuEntry(QStringLiteral("save"), t.detailRemoveFromMyList(), QStringLiteral("bookmarkRemove"))
                         : menuEntry(QStringLiteral("save"), t.detailAddToMyList(), QStringLiteral("bookmarkAdd")));
    list << menuEntry(QStringLiteral("share"), t.detailShare(), QStringLiteral("share"));
    return list;
}

void SeriesDetailScreenState::runMenuEntry(const QString &id) {
    if (id == QLatin1String("trailer")) playTrailer();
    else if (id == QLatin1String("save")) toggleSaved();
    else DetailScreenState::runMenuEntry(id);
}

// The last step for episodes, after the request is built. It uses the controller unchecked, so
// callers must have tested it, as both do. Without a loaded series the options simply carry no
// advisories.
void SeriesDetailScreenState::gate(const SeriesPlayRequest &request, bool forceMethodChoice,
                                   std::optional<Micros> startAt) {
    DetailPlayOptions options;
    options.startIndex = request.startIndex;
    options.startAt = startAt;
    options.forceMethodChoice = forceMethodChoice;
    if (seriesController()->series) options.advisories = seriesController()->series->advisories();
    runPlay(request.items, options);
}

void SeriesDetailScreenState::playEpisode(const Episode &episode, bool forceMethodChoice) {
    if (!seriesController()) return;
    const auto request = seriesController()->playRequestForEpisode(episode);
    if (!request) return;
    // Left empty unless the episode is resumable, so a finished or unstarted one is queued with no
    // start position.
    std::optional<Micros> startAt;
    // An entry alone is not enough, the probe must also call the episode resumable. The position
    // is wrapped as milliseconds so that chrono converts the unit: 90000 means 90 seconds.
    if (probe()->isResumable(episode.id()))
        if (const auto entry = probe()->entryFor(episode.id())) startAt = std::chrono::milliseconds(entry->positionMs);
    gate(*request, forceMethodChoice, startAt);
}

// A resumable episode wins and goes through playEpisode(), which adds its stored position.
// Otherwise the controller picks the start, told by the probe which episodes are completed, and no
// position is set.
void SeriesDetailScreenState::playPrimary(bool forceMethodChoice) {
    if (!seriesController() || !playEnabled()) return;
    if (const auto found = resumable()) {
        playEpisode(found->first, forceMethodChoice);
        return;
    }
    ResumeProbe *p = probe();
    const auto request = seriesController()->playFromStartRequest([p](const QString &id) { return p->isCompleted(id); });
    if (request) gate(*request, forceMethodChoice, std::nullopt);
}

void SeriesDetailScreenState::selectSeason(int index) {
    if (seriesController()) seriesController()->selectSeason(index);
}

void SeriesDetailScreenState::playEpisodeAt(int index, bool forceMethodChoice) {
    // The index comes from the page and may be out of date after a season change, so it is checked
    // against the current list before use.
    if (!seriesController() || index < 0 || index >= seriesController()->episodes.size()) return;
    playEpisode(seriesController()->episodes.at(index), forceMethodChoice);
}

void SeriesDetailScreenState::playResumable() {
    if (const auto found = resumable()) playEpisode(found->first);
}

void SeriesDetailScreenState::downloadEpisode(int index, bool forceMethodChoice) {
    if (!seriesController() || index < 0 || index >= seriesController()->episodes.size()) return;
    downloadEpisode(seriesController()->episodes.at(index), forceMethodChoice);
}

// With the series loaded the record is built from its item; before that, from the controller's id
// and seasons, so a download can be asked for either way. The last argument carries the page's
// lifetime check to the hook.
void SeriesDetailScreenState::downloadEpisode(const Episode &episode, bool forceMethodChoice) {
    if (!seriesController()) return;
    auto &hook = detailDownloadHook();
    // With no hook installed the request is dropped and nothing is shown.
    if (!hook) return;
    // The record reads "E3 — Title" under the series' name and art.
    if (const auto &series = seriesController()->series)
        hook(episodeDownloadMediaItem(*series, episode, currentLocalizations()), forceMethodChoice, shownWhileAlive());
    else
        hook(episodeMediaItem(SeriesDetail(seriesController()->id(), seriesController()->seasons), episode),
             forceMethodChoice, shownWhileAlive());
}

// Walks the seasons in order and returns the first match as a copy, which stays valid if the
// controller's lists change during the action that follows.
std::optional<Episode> SeriesDetailScreenState::episodeById(const QString &id) const {
    if (!seriesController()) return std::nullopt;
    for (const Season &season : seriesController()->seasons)
        for (const Episode &episode : season.episodes())
            if (episode.id() == id) return episode;
    return std::nullopt;
}

void SeriesDetailScreenState::playEpisodeById(const QString &id, bool forceMethodChoice) {
    if (const auto episode = episodeById(id)) playEpisode(*episode, forceMethodChoice);
}

void SeriesDetailScreenState::downloadEpisodeById(const QString &id, bool forceMethodChoice) {
    if (const auto episode = episodeById(id)) downloadEpisode(*episode, forceMethodChoice);
}

QString SeriesDetailScreenState::bannerEpisodeId() const {
    const auto found = resumable();
    return found ? found->first.id() : QString();
}

void SeriesDetailScreenState::playTrailer() {
    if (!hasTrailer()) return;
    const MediaItem &series = *seriesController()->series;
    // The page's own repository comes first, and the shared one stands in when none was set.
    DetailRepository &source = repository() ? *repository() : detailRepository();
    DetailPlayOptions options;
    options.isTrailer = true;
    // The queue is the trailer alone. No advisories or start position are set, unlike in gate().
    runPlay({source.trailerItemFor(series, currentLocalizations().detailTrailerTitle(series.title()))}, options);
}

} // namespace vel

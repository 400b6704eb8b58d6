#include "features/details/series/series_detail_screen_state.h"

#include "app_localizations.h"
#include "core/format/copy_tables.h"
#include "core/downloads/single_download.h"
#include "core/format/digits.h"
#include "core/l10n/l10n_support.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/series_navigation.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/data/detail_repository.h"
#include "features/details/movie/movie_detail_screen_state.h"

namespace vel {

SeriesDetailScreenState::SeriesDetailScreenState(QObject *parent) : DetailScreenState(SaveMode::Watchlist, parent) {}

std::unique_ptr<DetailControllerBase> SeriesDetailScreenState::makeController(const QString &id,
                                                                            DetailRepository *repository) {
    return std::make_unique<SeriesDetailController>(id, repository);
}

void SeriesDetailScreenState::setResumeProbe(ResumeProbe *probe) {
    m_probe = probe;
    connect(probe, &ResumeProbe::changed, this, &DetailScreenState::changed);
}

ResumeProbe *SeriesDetailScreenState::probe() const {
    if (!m_probe) {
        auto *self = const_cast<SeriesDetailScreenState *>(this);
        self->setResumeProbe(new ResumeProbe(&demoPlayback(), {}, self));
    }
    return m_probe;
}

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
    for (const Season &season : seriesController()->seasons)
        list << QVariantMap{{QStringLiteral("number"), season.number()},
                            {QStringLiteral("label"),
                             t.detailSeasonLabel(localizeDigits(QString::number(season.number()), t.localeName()))}};
    return list;
}

int SeriesDetailScreenState::selectedSeasonIndex() const {
    return seriesController() ? seriesController()->selectedSeasonIndex : 0;
}

QVariantList SeriesDetailScreenState::episodeRows() const {
    QVariantList list;
    if (!seriesController() || !seriesController()->series) return list;
    const auto &t = currentLocalizations();
    const MediaItem &series = *seriesController()->series;
    ResumeProbe *p = probe();
    for (const Episode &episode : seriesController()->episodes) {
        const auto entry = p->entryFor(episode.id());
        const QString n = localizeDigits(QString::number(episode.episodeNumber()), t.localeName());
        list << QVariantMap{
            {QStringLiteral("id"), episode.id()},
            {QStringLiteral("title"), episodeDisplayTitle(episode.episodeNumber(), episode.title(), t)},
            {QStringLiteral("duration"),
             episode.duration().count() > 0 ? formatVideoDuration(episode.duration(), t) : QString()},
            {QStringLiteral("seriesLine"),
             series.title() + (t.localeName() == QLatin1String("fa") ? QStringLiteral(" · فصل ") : QStringLiteral(" · Season "))
                 + localizeDigits(QString::number(episode.seasonNumber()), t.localeName())},
            {QStringLiteral("fraction"), entry ? entry->pct() : 0.0},
            {QStringLiteral("artSeed"), QVariant::fromValue<qint64>(series.artSeed() + episode.episodeNumber())},
            {QStringLiteral("artworkUrl"), episode.artworkUrl().value_or(QString())},
            {QStringLiteral("downloadLabel"), t.detailDownloadEpisode(n)},
        };
    }
    return list;
}

QString SeriesDetailScreenState::episodeCount() const {
    return seriesController() ? currentLocalizations().detailEpisodeCount(seriesController()->episodes.size()) : QString();
}

bool SeriesDetailScreenState::showBanner() const { return static_cast<bool>(resumable()); }

QString SeriesDetailScreenState::bannerTitle() const {
    const auto found = resumable();
    if (!found) return {};
    const auto &t = currentLocalizations();
    const QString s = localizeDigits(QString::number(found->second), t.localeName());
    const QString e = localizeDigits(QString::number(found->first.episodeNumber()), t.localeName());
    if (t.localeName() == QLatin1String("fa"))
        return QStringLiteral("فصل ") + s + QStringLiteral(" قسمت ") + e + QStringLiteral(" — ") + found->first.title();
    return QLatin1Char('S') + s + QStringLiteral(" E") + e + QStringLiteral(" — ") + found->first.title();
}

double SeriesDetailScreenState::bannerFraction() const {
    const auto found = resumable();
    if (!found) return 0.0;
    const auto entry = probe()->entryFor(found->first.id());
    return entry ? entry->pct() : 0.0;
}

bool SeriesDetailScreenState::hasTrailer() const {
    return seriesController() && seriesController()->series && seriesController()->series->trailerSource();
}

QString SeriesDetailScreenState::trailerDuration() const {
    if (!hasTrailer()) return {};
    const auto d = seriesController()->series->trailerSource()->duration();
    return d.count() > 0 ? formatTrackDuration(d, currentLocalizations()) : QString();
}

QStringList SeriesDetailScreenState::advisories() const {
    return seriesController() && seriesController()->series ? localizedAdvisories(currentLocalizations().localeName(), seriesController()->series->advisories()) : QStringList();
}

QString SeriesDetailScreenState::heroSubtitle() const {
    return seriesController() && seriesController()->series
               ? videoHeroLine(*seriesController()->series, false, currentLocalizations())
               : QString();
}

QString SeriesDetailScreenState::metaLine() const {
    if (!seriesController() || !seriesController()->series) return {};
    const auto &t = currentLocalizations();
    QStringList parts;
    const QString head = videoHeroLine(*seriesController()->series, false, t);
    if (!head.isEmpty()) parts << head;
    parts << t.detailSeasonCount(seriesController()->seasons.size());
    return parts.join(QStringLiteral(" · "));
}

bool SeriesDetailScreenState::playEnabled() const {
    return seriesController() && !seriesController()->episodes.isEmpty();
}

QString SeriesDetailScreenState::playLabel() const {
    const auto &t = currentLocalizations();
    if (!playEnabled()) return t.detailComingSoon();
    return resumable() ? t.detailResume() : t.detailPlayFromStart();
}

QVariantList SeriesDetailScreenState::menuEntries() const {
    const auto &t = currentLocalizations();
    QVariantList list;
    if (hasTrailer()) list << menuEntry(QStringLiteral("trailer"), t.detailPlayTrailer(), QStringLiteral("play"));
    if (seriesController() && seriesController()->series)
        list << (saved() ? menuEntry(QStringLiteral("save"), t.detailRemoveFromMyList(), QStringLiteral("check"))
                         : menuEntry(QStringLiteral("save"), t.detailAddToMyList(), QStringLiteral("add")));
    list << menuEntry(QStringLiteral("share"), t.detailShare(), QStringLiteral("share"));
    return list;
}

void SeriesDetailScreenState::runMenuEntry(const QString &id) {
    if (id == QLatin1String("trailer")) playTrailer();
    else if (id == QLatin1String("save")) toggleSaved();
    else DetailScreenState::runMenuEntry(id);
}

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
    std::optional<Micros> startAt;
    if (probe()->isResumable(episode.id()))
        if (const auto entry = probe()->entryFor(episode.id())) startAt = std::chrono::milliseconds(entry->positionMs);
    gate(*request, forceMethodChoice, startAt);
}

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
    if (!seriesController() || index < 0 || index >= seriesController()->episodes.size()) return;
    playEpisode(seriesController()->episodes.at(index), forceMethodChoice);
}

void SeriesDetailScreenState::playResumable() {
    if (const auto found = resumable()) playEpisode(found->first);
}

void SeriesDetailScreenState::downloadEpisode(int index, bool forceMethodChoice) {
    if (!seriesController() || index < 0 || index >= seriesController()->episodes.size()) return;
    const Episode episode = seriesController()->episodes.at(index);
    auto &hook = detailDownloadHook();
    if (!hook) return;
    // The record reads "E3 — Title" under the series' name and art.
    if (const auto &series = seriesController()->series)
        hook(episodeDownloadMediaItem(*series, episode, currentLocalizations()), forceMethodChoice);
    else
        hook(episodeMediaItem(SeriesDetail(routeId(), seriesController()->seasons), episode), forceMethodChoice);
}

void SeriesDetailScreenState::playTrailer() {
    if (!hasTrailer()) return;
    const MediaItem &series = *seriesController()->series;
    DetailRepository &source = repository() ? *repository() : detailRepository();
    DetailPlayOptions options;
    options.isTrailer = true;
    runPlay({source.trailerItemFor(series, currentLocalizations().detailTrailerTitle(series.title()))}, options);
}

} // namespace vel

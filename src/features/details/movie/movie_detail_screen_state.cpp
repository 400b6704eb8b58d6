/*
 * Derives the texts, flags and actions of the film page from the film its controller holds and
 * from the watch history read through a probe. The getters store no result, so each call sees the
 * current state, and the probe's change signal is passed on as the page's own to make bindings
 * read again. Two things may be absent separately: movie() is the controller, movie()->movie the
 * film inside it. The flags build on one another, hasResume before showBanner before the banner
 * values, and both play actions end in runPlay with different options.
 */
#include "features/details/movie/movie_detail_screen_state.h"

#include "app_localizations.h"
#include "core/format/copy_tables.h"
#include "core/format/digits.h"
#include "core/format/localized.h"
#include "core/l10n/l10n_support.h"
#include "core/playback/control/playback_controller.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/data/detail_repository.h"

namespace vel {

// The history entry's duration wins; the film's own is used only when the entry has none. With a
// duration of 7,200,000 ms and a position of 1,800,000 ms, 5,400,000 ms are left, which is 90
// minutes.
QString movieElapsedLabel(const MediaItem &movie, const WatchHistoryEntry &entry, const AppLocalizations &texts) {
    qint64 duration = entry.durationMs;
    if (duration < 1)
        duration = movie.source() ? std::chrono::duration_cast<std::chrono::milliseconds>(movie.source()->duration()).count() : 0;
    if (duration < 1) return movie.title();
    // A position past the end gives 0 and a negative one the full duration. The return above keeps
    // the upper bound at 1 or more, as std::clamp needs bounds in order.
    const qint64 remaining = std::clamp<qint64>(duration - entry.positionMs, 0, duration);
    return texts.detailLeftLabel(isolateInDirection(formatVideoDuration(std::chrono::milliseconds(remaining), texts), texts),
                                 autoIsolate(movie.title()));
}

// A genre of blanks only is dropped, while any other is added untrimmed. A duration of zero counts
// as unknown and adds no part.
QStringList videoHeroParts(const MediaItem &item, bool withDuration, const AppLocalizations &texts) {
    QStringList parts;
    if (item.year()) parts << localizeDigits(QString::number(*item.year()), texts.localeName());
    if (item.genre() && !item.genre()->trimmed().isEmpty()) parts << *item.genre();
    if (withDuration && item.source() && item.source()->duration().count() > 0)
        parts << formatVideoDuration(item.source()->duration(), texts);
    return parts;
}

QString videoHeroLine(const MediaItem &item, bool withDuration, const AppLocalizations &texts) {
    return joinMetaParts(videoHeroParts(item, withDuration, texts), texts);
}

MovieDetailScreenState::MovieDetailScreenState(QObject *parent) : DetailScreenState(SaveMode::Watchlist, parent) {}

std::unique_ptr<DetailControllerBase> MovieDetailScreenState::makeController(const QString &id,
                                                                           DetailRepository *repository) {
    return std::make_unique<MovieDetailController>(id, repository);
}

void MovieDetailScreenState::setResumeProbe(ResumeProbe *probe) {
    m_probe = probe;
    // A change in the history alters the resume label and the banner, so it has to notify the
    // page's properties too.
    connect(probe, &ResumeProbe::changed, this, &DetailScreenState::changed);
}

// Builds the default probe on first use, so one handed to setResumeProbe earlier is used instead.
// The const_cast lets const getters do this, and the page becomes the parent that deletes the
// probe.
ResumeProbe *MovieDetailScreenState::probe() const {
    if (!m_probe) {
        auto *self = const_cast<MovieDetailScreenState *>(this);
        self->setResumeProbe(new ResumeProbe(&demoPlayback(), {}, self));
    }
    return m_probe;
}

QVariantList MovieDetailScreenState::related() const {
    return movie() ? DetailKit::itemList(movie()->related) : QVariantList();
}

bool MovieDetailScreenState::playable() const { return movie() && movie()->movie && movie()->movie->source(); }

// The controller is tested first, so no probe is built while the page has none.
bool MovieDetailScreenState::hasResume() const { return movie() && probe()->isResumable(routeId()); }

// Also asks for the entry itself, which lets bannerSubtitle and bannerFraction dereference it
// without a test of their own.
bool MovieDetailScreenState::showBanner() const { return hasResume() && probe()->entryFor(routeId()); }

QString MovieDetailScreenState::bannerSubtitle() const {
    // showBanner proves only the controller and the entry, so the film needs its own test.
    if (!showBanner() || !movie()->movie) return {};
    return movieElapsedLabel(*movie()->movie, *probe()->entryFor(routeId()), currentLocalizations());
}

double MovieDetailScreenState::bannerFraction() const {
    return showBanner() ? probe()->entryFor(routeId())->pct() : 0.0;
}

bool MovieDetailScreenState::hasTrailer() const { return movie() && movie()->movie && movie()->movie->trailerSource(); }

QString MovieDetailScreenState::trailerDuration() const {
    if (!hasTrailer()) return {};
    const auto d = movie()->movie->trailerSource()->duration();
    return d.count() > 0 ? formatTrackDuration(d, currentLocalizations()) : QString();
}

QStringList MovieDetailScreenState::advisoryKeys() const {
    return movie() && movie()->movie ? movie()->movie->advisories() : QStringList();
}

QString MovieDetailScreenState::heroSubtitle() const {
    return movie() && movie()->movie ? videoHeroLine(*movie()->movie, true, currentLocalizations()) : QString();
}

QString MovieDetailScreenState::metaLine() const { return heroSubtitle(); }

QString MovieDetailScreenState::playLabel() const {
    const auto &t = currentLocalizations();
    // Tested before the resume state: a film without a source reads as not available even when the
    // history holds a position for it.
    if (!playable()) return t.detailNotAvailable();
    return hasResume() ? t.detailResume() : t.detailPlayNow();
}

QVariantList MovieDetailScreenState::menuEntries() const {
    const auto &t = currentLocalizations();
    QVariantList list;
    if (hasTrailer()) list << menuEntry(QStringLiteral("trailer"), t.detailPlayTrailer(), QStringLiteral("trailer"));
    if (movie() && movie()->movie)
        list << (saved() ? menuEntry(QStringLiteral("save"), t.detailRemoveFromMyList(), QStringLiteral("bookmarkRemove"))
                         : menuEntry(QStringLiteral("save"), t.detailAddToMyList(), QStringLiteral("bookmarkAdd")));
    list << menuEntry(QStringLiteral("share"), t.detailShare(), QStringLiteral("share"));
    return list;
}

// The ids must match those given out by menuEntries; "share" and unknown ids go to the base class.
void MovieDetailScreenState::runMenuEntry(const QString &id) {
    if (id == QLatin1String("trailer")) playTrailer();
    else if (id == QLatin1String("save")) toggleSaved();
    else DetailScreenState::runMenuEntry(id);
}

void MovieDetailScreenState::play(bool forceMethodChoice) {
    // Without a film the call ends silently; a film that has no source gets a message instead.
    if (!movie() || !movie()->movie) return;
    if (!playable()) {
        toast(currentLocalizations().detailNoStream());
        return;
    }
    DetailPlayOptions options;
    options.advisories = movie()->movie->advisories();
    options.forceMethodChoice = forceMethodChoice;
    // The start position is set only when the entry is there; otherwise the option keeps its
    // default.
    if (hasResume())
        if (const auto entry = probe()->entryFor(routeId())) options.startAt = std::chrono::milliseconds(entry->positionMs);
    runPlay({*movie()->movie}, options);
}

void MovieDetailScreenState::playTrailer() {
    if (!hasTrailer()) return;
    const MediaItem &film = *movie()->movie;
    // A page without a repository of its own falls back to the shared one.
    DetailRepository &source = repository() ? *repository() : detailRepository();
    DetailPlayOptions options;
    options.isTrailer = true;
    runPlay({source.trailerItemFor(film, currentLocalizations().detailTrailerTitle(film.title()))}, options);
}

} // namespace vel

#pragma once
// The small texts every detail page writes: durations, track titles, artist
// facts, episode titles and share links.

#include "core/models/media_item.h"
#include "core/models/artist_facts.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace vel {

class AppLocalizations;

// "45 min", "2 hr", "2 hr 15 min" in the language's digits.
QString formatVideoDuration(std::chrono::microseconds duration, const AppLocalizations &texts);
// "1:01", "1:02:05" in the language's digits.
QString formatTrackDuration(std::chrono::microseconds duration, const AppLocalizations &texts);
// The title without a leading artist name and its separator.
QString displayTrackTitle(const QString &title, const std::optional<QString> &artistName);

std::optional<QString> formatArtistSpan(const ArtistFacts &facts, const AppLocalizations &texts);
std::optional<QString> formatArtistKind(const std::optional<ArtistKind> &kind, const AppLocalizations &texts);
QString formatArtistCountry(const QString &code, const AppLocalizations &texts);
QString selectArtistBio(const std::optional<QString> &bio, const std::optional<QString> &bioEn,
                        const QString &languageCode);
// Trimmed, each word's first character upper-cased ("hip-hop / rap" → "Hip-Hop / Rap").
QString formatArtistGenre(const QString &genre);

// Episode titles the service generated ("S01E02", "s1e2 720p") read as
// "E2 — title" / "قسمت ۲ — title"; others as they are.
bool isAutoEpisodeTitle(const QString &title);
QString episodeDisplayTitle(int episodeNumber, const QString &title, const AppLocalizations &texts);
// The name an episode goes by: its title, or "Episode 3" / "قسمت ۳" when the
// title was generated.
QString episodeName(int episodeNumber, const QString &title, const AppLocalizations &texts);
// What a screen reader says of an episode tile: "Episode 3, name, 45 min", or
// the title line when the duration is unknown.
QString episodeSemanticLabel(int episodeNumber, const QString &title, std::chrono::microseconds duration,
                             const AppLocalizations &texts);
// The line under an episode: "Show · Season 2" / "Show · فصل ۲".
QString seriesEpisodeCaption(const QString &seriesTitle, int seasonNumber, const AppLocalizations &texts);
// The resume banner's title: "S2 E3 — title" / "فصل ۲ قسمت ۳ — title".
QString seriesResumeTitle(int seasonNumber, int episodeNumber, const QString &title, const AppLocalizations &texts);
// The series page's Play label: "Coming soon" while the selected season has
// no episodes, else "Resume" when an episode is under way, else "Play from start".
QString seriesPlayLabel(bool playable, bool resumable, const AppLocalizations &texts);

// A genre label shortened to `maxWidth` at a grapheme boundary, trailing
// spaces dropped and "…" added; the ellipsis alone when not even the first
// character fits. `width` measures one line.
QString fitArtistGenreLabel(const QString &label, double maxWidth, const std::function<double(const QString &)> &width);

// The public web origin followed by the path of `path` (only its path, with
// a leading "/").
QString canonicalShareUrl(const QString &path);

// The cover of the song and album heroes: 0.6 of the width, 200..320.
double audioDetailCoverSize(double availableWidth);
// A meta line in the interface's direction: the parts that hold more than
// white space, each isolated, joined with " · " (joinIsolated).
QString joinMetaParts(const QStringList &parts, const AppLocalizations &texts);

} // namespace vel

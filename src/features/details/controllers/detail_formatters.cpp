/*
 * Turns durations, titles, artist facts, episode numbers and paths into the short strings that
 * detail pages show. The functions keep no state between calls. Language-dependent ones take the
 * texts object, pick Persian or English words by its locale name and pass their numbers through
 * one digit helper. The episode functions build on each other: the test for generated titles
 * decides the wording, and the spoken label reuses the episode name and the video duration.
 * Missing or unusable input mostly gives a fallback or an empty optional, so callers must handle
 * the optional results.
 */
#include "features/details/controllers/detail_formatters.h"

#include "app_localizations.h"
#include "core/build_config.h"
#include "core/format/bidi.h"
#include "core/format/digits.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <QTextBoundaryFinder>

#include <cmath>

namespace vel {

namespace {
// An exact match on the locale name; any other name takes the English words written here.
bool persian(const AppLocalizations &texts) { return texts.localeName() == QLatin1String("fa"); }
QString digits(const QString &text, const AppLocalizations &texts) { return localizeDigits(text, texts.localeName()); }
// Assumes the date starts with a four-digit year: "1970-05-01" gives "1970". Absent or shorter
// text gives an empty string, which formatArtistSpan treats as an unknown date.
QString yearOf(const std::optional<QString> &date) {
    if (!date || date->size() < 4) return {};
    return date->left(4);
}
} // namespace

// Seconds are cut off, not rounded, so 59 seconds reads "0 min". 8100 seconds are 135 minutes,
// hence 2 hours and 135 - 120 = 15 minutes.
QString formatVideoDuration(std::chrono::microseconds duration, const AppLocalizations &texts) {
    const qint64 totalMinutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    const qint64 hours = totalMinutes / 60;
    const qint64 minutes = totalMinutes - 60 * hours;
    const bool fa = persian(texts);
    const QString min = fa ? QStringLiteral(" دقیقه") : QStringLiteral(" min");
    const QString hr = fa ? QStringLiteral(" ساعت") : QStringLiteral(" hr");
    QString text;
    // Tested before the zero-minutes case, so a zero duration still yields "0 min" rather than an
    // hour text.
    if (hours == 0) text = QString::number(minutes) + min;
    else if (minutes == 0) text = QString::number(hours) + hr;
    else text = QString::number(hours) + hr + QLatin1Char(' ') + QString::number(minutes) + min;
    return digits(text, texts);
}

QString formatTrackDuration(std::chrono::microseconds duration, const AppLocalizations &texts) {
    const qint64 totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const qint64 hours = totalSeconds / 3600;
    // Wrapped at 60 for the hour form only. 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5
    // seconds: "1:02:05". Below an hour the minutes are written without padding, as in "1:01".
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    const QString ss = QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    QString text = hours == 0 ? QString::number(totalSeconds / 60) + QLatin1Char(':') + ss
                              : QString::number(hours) + QLatin1Char(':')
                                    + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) + QLatin1Char(':') + ss;
    return digits(text, texts);
}

QString displayTrackTitle(const QString &title, const std::optional<QString> &artistName) {
    if (!artistName || artistName->isEmpty()) return title;
    // Work happens on a copy, because each path that finds nothing to remove must return the title
    // untouched, leading spaces included.
    QString rest = title;
    while (!rest.isEmpty() && rest.front().isSpace()) rest.remove(0, 1);
    if (!rest.startsWith(*artistName, Qt::CaseInsensitive)) return title;
    rest = rest.mid(artistName->size());
    // "Artistry" does not start with the artist "Artist": the name must end a word.
    static const QString separators = QStringLiteral("-—–:·");
    if (!rest.isEmpty() && !rest.front().isSpace() && !separators.contains(rest.front())) return title;
    while (!rest.isEmpty() && rest.front().isSpace()) rest.remove(0, 1);
    // Only one separator is removed, and none is required: "Artist - Song" and "Artist Song" both
    // become "Song".
    for (const QString &sep : {QStringLiteral("-"), QStringLiteral("—"), QStringLiteral("–"), QStringLiteral(":"),
                              QStringLiteral("·")}) {
        if (rest.startsWith(sep)) {
            rest = rest.mid(sep.size()).trimmed();
            break;
        }
    }
    // A title that is just the artist's name would end up empty, so it is kept whole.
    return rest.isEmpty() ? title : rest;
}

// An artist of unknown kind counts as a band only when there is a formed or disbanded date and
// neither a birth nor a death date. The choice selects both the pair of dates and the wording, so
// the two can't mix. No usable year at either end gives nullopt.
std::optional<QString> formatArtistSpan(const ArtistFacts &facts, const AppLocalizations &texts) {
    const bool band = facts.kind == ArtistKind::Group
                      || (!facts.kind && !facts.born && !facts.died && (facts.formed || facts.disbanded));
    const QString start = yearOf(band ? facts.formed : facts.born);
    const QString end = yearOf(band ? facts.disbanded : facts.died);
    const bool fa = persian(texts);
    QString text;
    if (!start.isEmpty() && !end.isEmpty()) text = start + QStringLiteral("–") + end;
    else if (!start.isEmpty())
        text = (band ? (fa ? QStringLiteral("از ") : QStringLiteral("Since "))
                     : (fa ? QStringLiteral("متولد ") : QStringLiteral("b. "))) + start;
    else if (!end.isEmpty())
        text = (band ? (fa ? QStringLiteral("تا ") : QStringLiteral("Until "))
                     : (fa ? QStringLiteral("درگذشت ") : QStringLiteral("d. "))) + end;
    else return std::nullopt;
    return digits(text, texts);
}

std::optional<QString> formatArtistKind(const std::optional<ArtistKind> &kind, const AppLocalizations &texts) {
    if (!kind) return std::nullopt;
    const bool fa = persian(texts);
    if (*kind == ArtistKind::Group) return fa ? QStringLiteral("گروه") : QStringLiteral("Band");
    return fa ? QStringLiteral("هنرمند") : QStringLiteral("Artist");
}

QString formatArtistCountry(const QString &code, const AppLocalizations &texts) { return texts.artistCountryName(code); }

// Prefers the bio of the requested language and falls back to the other one. Blank text counts as
// missing, but a chosen bio is returned untrimmed. The result is empty when neither has content.
QString selectArtistBio(const std::optional<QString> &bio, const std::optional<QString> &bioEn,
                        const QString &languageCode) {
    const QString b = bio && !bio->trimmed().isEmpty() ? *bio : QString();
    const QString e = bioEn && !bioEn->trimmed().isEmpty() ? *bioEn : QString();
    if (languageCode == QLatin1String("en")) return !e.isEmpty() ? e : b;
    return !b.isEmpty() ? b : e;
}

QString formatArtistGenre(const QString &genre) {
    QString text = genre.trimmed();
    bool boundary = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('/')) {
            boundary = true;
            continue;
        }
        // The single-character upper-casing keeps the length, so the index stays valid while the
        // text is edited. Any first character uses up the boundary, even a digit: "90s pop"
        // becomes "90s Pop".
        if (boundary) text[i] = c.toUpper();
        boundary = false;
    }
    return text;
}

// The whole trimmed title must fit the pattern: "S01E02" and "s01e02 720p" count as generated,
// "S01E02 The Return" does not.
bool isAutoEpisodeTitle(const QString &title) {
    static const QRegularExpression pattern(QStringLiteral("^S\\d{2}E\\d{2}(\\s+\\d+p)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(title.trimmed()).hasMatch();
}

// Only the number is localized; digits inside a real title stay as they were written.
QString episodeDisplayTitle(int episodeNumber, const QString &title, const AppLocalizations &texts) {
    const QString n = digits(QString::number(episodeNumber), texts);
    const bool fa = persian(texts);
    if (isAutoEpisodeTitle(title)) return (fa ? QStringLiteral("قسمت ") : QStringLiteral("Episode ")) + n;
    return (fa ? QStringLiteral("قسمت ") : QStringLiteral("E")) + n + QStringLiteral(" — ") + title;
}

QString episodeName(int episodeNumber, const QString &title, const AppLocalizations &texts) {
    if (!isAutoEpisodeTitle(title)) return title;
    return (persian(texts) ? QStringLiteral("قسمت ") : QStringLiteral("Episode "))
           + digits(QString::number(episodeNumber), texts);
}

QString episodeSemanticLabel(int episodeNumber, const QString &title, std::chrono::microseconds duration,
                             const AppLocalizations &texts) {
    if (duration.count() <= 0) return episodeDisplayTitle(episodeNumber, title, texts);
    const bool fa = persian(texts);
    const QString comma = fa ? QStringLiteral("، ") : QStringLiteral(", ");
    return (fa ? QStringLiteral("قسمت ") : QStringLiteral("Episode ")) + digits(QString::number(episodeNumber), texts)
           + comma + episodeName(episodeNumber, title, texts) + comma + formatVideoDuration(duration, texts);
}

QString seriesEpisodeCaption(const QString &seriesTitle, int seasonNumber, const AppLocalizations &texts) {
    const QString season = (persian(texts) ? QStringLiteral("فصل ") : QStringLiteral("Season "))
                           + digits(QString::number(seasonNumber), texts);
    return joinMetaParts({autoIsolate(seriesTitle), season}, texts);
}

QString seriesResumeTitle(int seasonNumber, int episodeNumber, const QString &title, const AppLocalizations &texts) {
    const QString s = digits(QString::number(seasonNumber), texts);
    const QString e = digits(QString::number(episodeNumber), texts);
    if (persian(texts)) return QStringLiteral("فصل ") + s + QStringLiteral(" قسمت ") + e + QStringLiteral(" — ") + title;
    return QLatin1Char('S') + s + QStringLiteral(" E") + e + QStringLiteral(" — ") + title;
}

// Playability is tested first, so an unplayable season never reads as resumable.
QString seriesPlayLabel(bool playable, bool resumable, const AppLocalizations &texts) {
    if (!playable) return texts.detailComingSoon();
    return resumable ? texts.detailResume() : texts.detailPlayFromStart();
}

// Binary search for the most leading graphemes that fit with the ellipsis. It relies on `width`
// not shrinking as text grows. An infinite or NaN limit returns the label unmeasured.
QString fitArtistGenreLabel(const QString &label, double maxWidth, const std::function<double(const QString &)> &width) {
    if (std::isinf(maxWidth) || std::isnan(maxWidth)) return label;
    const auto fits = [&](const QString &text) {
        const double w = width(text);
        return !std::isnan(w) && w <= maxWidth;
    };
    if (fits(label)) return label;
    // Grapheme boundaries, so an emoji or a letter with its marks stays whole.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, label);
    // Each entry is the end offset of one grapheme, so keeping k graphemes means cutting at entry
    // k - 1. The finder returns -1 past the end, which stops the loop.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) ends.push_back(at);
    const auto candidate = [&](qsizetype k) {
        QString head = k > 0 ? label.left(ends.at(k - 1)) : QString();
        while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
        return head + QStringLiteral("…");
    };
    // The full label has already failed, so at most all but one grapheme are kept. `low` starts at
    // 0 unmeasured: the bare ellipsis is the answer even if it is too wide, and also for an empty
    // label.
    qsizetype low = 0, high = ends.size() - 1;
    while (low < high) {
        // Rounds up so that `low = mid` always advances; with low 0 and high 1, rounding down
        // would loop forever. With five graphemes of which two fit, mid is 2 (fits), then 3
        // (fails), leaving 2.
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(candidate(mid))) low = mid;
        else high = mid - 1;
    }
    return candidate(low);
}

QString canonicalShareUrl(const QString &path) {
    QString origin = QString::fromUtf8(build::kWebOrigin);
    while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    // Views may pass any text: whatever host, query or fragment it carries is
    // dropped, so the link always names a page of our own site.
    QString kept = QUrl(path, QUrl::TolerantMode).path(QUrl::FullyEncoded);
    // Without the slash a relative path would run into the host name. An empty path becomes "/".
    if (!kept.startsWith(QLatin1Char('/'))) kept.prepend(QLatin1Char('/'));
    return origin + kept;
}

double audioDetailCoverSize(double availableWidth) {
    // A NaN width (nothing measured yet) takes the smallest cover.
    if (!(availableWidth > 0)) return 200.0;
    // 400 gives 240; 300 would give 180 and is raised to 200; 600 would give 360 and is held at
    // 320.
    return std::clamp(availableWidth * 0.6, 200.0, 320.0);
}

QString joinMetaParts(const QStringList &parts, const AppLocalizations &texts) {
    return joinIsolated(parts, QStringLiteral(" \u00B7 "), texts.localeName());
}

} // namespace vel

/*
 * Turns durations, widths and positions into what the player bodies show, as free functions that
 * keep no state, so each result depends on the arguments alone. Inputs a layout pass can deliver
 * early (a NaN fraction, a zero duration, a negative or infinite width) get a defined result
 * instead of an error. Widths are split into slots or gaps, and what does not fit goes to an
 * overflow list or turns on scrolling.
 */
#include "player_controls_rules.h"

#include "core/format/digits.h"

#include <algorithm>
#include <cmath>

namespace vel {

// Each part is cut down to whole units, so 3,725,900,000 µs gives 62 minutes and 5 seconds:
// "62:05" without hours, "1:02:05" with them.
QString formatPlaybackTime(Micros d, bool withHours) {
    const qint64 us = std::max<qint64>(0, d.count());
    const qint64 minutes = us / 60'000'000;
    const qint64 seconds = us / 1'000'000 - 60 * minutes;
    const QString ss = QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    if (!withHours)
        return QStringLiteral("%1:%2").arg(minutes).arg(ss);
    const qint64 hours = us / 3'600'000'000LL;
    const qint64 mm = minutes - 60 * hours;
    return QStringLiteral("%1:%2:%3").arg(hours).arg(mm, 2, 10, QLatin1Char('0')).arg(ss);
}

PlaybackTimeLabels playbackTimeLabels(const QString &localeName, Micros duration, double fraction) {
    if (duration.count() <= 0) {
        const QString zero = localizeDigits(QStringLiteral("0:00"), localeName);
        return {zero, zero};
    }
    // The duration decides the shape of both labels, so hours do not appear halfway through an
    // item. Exactly one hour already counts as long.
    const bool withHours = duration.count() > 3'599'999'999LL;
    // NaN is caught first because clamp would let it through to llround.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // The labels are truncated separately and may add up to a second less than the item: 10 s at
    // 0.25 gives 0:02 and −0:07.
    const Micros elapsed(std::llround(double(duration.count()) * f));
    return {localizeDigits(formatPlaybackTime(elapsed, withHours), localeName),
            QString(QChar(0x2212)) + localizeDigits(formatPlaybackTime(duration - elapsed, withHours), localeName)};
}

bool isPlayerBackKey(int key, int modifiers) {
    if (modifiers == Qt::NoModifier)
        return key == Qt::Key_Escape || key == Qt::Key_Back || key == Qt::Key_Backspace;
    return modifiers == Qt::AltModifier && key == Qt::Key_Left;
}

// A 200-second item gives 0.05; a 4-second one would give 2.5 and is capped at 1.
double seekKeyboardStep(std::optional<Micros> duration, double fallback) {
    if (!duration || duration->count() <= 0)
        return fallback;
    return std::min(1.0, 10'000'000.0 / double(duration->count()));
}

PlayerControlBar::Layout PlayerControlBar::layout(const QList<PlayerBarActionSpec> &actions, double offeredWidth,
                                                  double tap) {
    QList<PlayerBarActionSpec> primary;
    QList<PlayerBarActionSpec> secondary;
    for (const auto &a : actions)
        (a.primary ? primary : secondary).append(a);
    qsizetype slotCount = 0;
    if (offeredWidth < 0 || !std::isfinite(offeredWidth)) {
        // One slot more than needed, so every primary action stays inline even when the menu takes
        // a slot.
        slotCount = primary.size() + 1;
    } else {
        // At width 240 and tap 44, 176 remain, which makes 4 slots.
        const double available = offeredWidth - tap - 12 - 8;
        slotCount = std::max<qsizetype>(0, qsizetype(std::floor(available / tap)));
    }
    Layout out;
    if (secondary.isEmpty() && slotCount >= primary.size()) {
        for (const auto &a : primary)
            out.inlineIds.append(a.id);
        return out;
    }
    QList<PlayerBarActionSpec> ranked = primary;
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.rank > b.rank; });
    // From here on a menu is needed and takes one of the slots: 4 slots leave 3 inline actions.
    const qsizetype standing = std::min<qsizetype>(primary.size(), std::max<qsizetype>(slotCount - 1, 0));
    QStringList chosen;
    for (qsizetype i = 0; i < standing; ++i)
        chosen.append(ranked.at(i).id);
    // Rank only picks the actions; both lists keep the caller's order. Matching is by id, so ids
    // must be unique.
    for (const auto &a : primary)
        (chosen.contains(a.id) ? out.inlineIds : out.overflowIds).append(a.id);
    for (const auto &a : secondary)
        out.overflowIds.append(a.id);
    return out;
}

namespace {
bool transportKindHasSkips(MediaKind kind) {
    return kind == MediaKind::Podcast || kind == MediaKind::Movie || kind == MediaKind::Series;
}
} // namespace

QList<TransportButton> transportButtons(const TransportInputs &in) {
    QList<TransportButton> out;
    if (in.hasShuffle)
        out.append(TransportButton::Shuffle);
    // Movies have no previous or next, and a series has them only with episode navigation.
    const bool stepButtons =
        in.kind != MediaKind::Movie && (in.kind != MediaKind::Series || in.episodeNavigation);
    if (stepButtons)
        out.append(TransportButton::Previous);
    if (transportKindHasSkips(in.kind))
        out.append(TransportButton::Rewind);
    out.append(TransportButton::PlayPause);
    if (transportKindHasSkips(in.kind))
        out.append(TransportButton::FastForward);
    if (stepButtons)
        out.append(TransportButton::Next);
    if ((in.kind == MediaKind::Movie || in.kind == MediaKind::Series) && in.hasStop)
        out.append(TransportButton::Stop);
    if (in.hasRepeat)
        out.append(TransportButton::Repeat);
    return out;
}

TransportGap transportGap(int count, double offeredWidth, double maxGap, double tap) {
    // Keeps the upper bound from falling below 4, which std::clamp below requires.
    maxGap = std::max(4.0, maxGap);
    // One button counts as 56 wide, the others as a tap target each. Five buttons need 232 before
    // gaps: width 300 gives a gap of 17, width 240 gives 2, raised to 4, and the row scrolls.
    const double natural = (count - 1) * tap + 56;
    TransportGap out{maxGap, false};
    const bool finite = offeredWidth >= 0 && std::isfinite(offeredWidth);
    if (finite && count > 1)
        out.gap = std::clamp((offeredWidth - natural) / (count - 1), 4.0, maxGap);
    if (finite && natural + (count - 1) * out.gap > offeredWidth)
        out.scrolls = true;
    return out;
}

// Relies on lines sorted by time. Of several lines with the same time the last one wins, and an
// empty list gives -1.
int activeLyricIndex(const QList<LyricLine> &lines, Micros position) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).time > position)
            return int(i) - 1;
    }
    return int(lines.size()) - 1;
}

double lyricScrollTarget(int activeIndex, double viewportHeight, double maxExtent) {
    const double target = activeIndex * 40.0 - viewportHeight / 2 + 20;
    return std::clamp(target, 0.0, std::max(0.0, maxExtent));
}

} // namespace vel

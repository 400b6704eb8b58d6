#include "player_rules_bridge.h"

#include "player_controls_rules.h"

#include "core/l10n/app_language.h"
#include "core/settings/settings_enums.h"
#include "features/player/video/video_chrome_rules.h"

#include <QQmlEngine>

#include <cmath>

namespace vel {

PlayerRules *PlayerRules::create(QQmlEngine *, QJSEngine *) {
    static PlayerRules *instance = new PlayerRules;
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

QVariantMap PlayerRules::timeLabels(qint64 durationMs, double fraction) const {
    const auto labels = playbackTimeLabels(appLanguage().resolvedCode(), Millis(durationMs), fraction);
    return {{QStringLiteral("elapsed"), labels.elapsed}, {QStringLiteral("remaining"), labels.remaining}};
}

double PlayerRules::keyboardStep(qint64 durationMs) const {
    return seekKeyboardStep(durationMs > 0 ? std::optional<Micros>(Millis(durationMs)) : std::nullopt);
}

bool PlayerRules::isBackKey(int key, int modifiers) const { return isPlayerBackKey(key, modifiers); }

QVariantMap PlayerRules::barLayout(const QVariantList &actions, double offeredWidth, double tap) const {
    QList<PlayerBarActionSpec> specs;
    for (const QVariant &a : actions) {
        const QVariantMap m = a.toMap();
        specs.append({m.value(QStringLiteral("id")).toString(), m.value(QStringLiteral("primary")).toBool(),
                      m.value(QStringLiteral("rank")).toInt()});
    }
    const auto layout = PlayerControlBar::layout(specs, offeredWidth, tap);
    return {{QStringLiteral("inline"), layout.inlineIds}, {QStringLiteral("overflow"), layout.overflowIds}};
}

QStringList PlayerRules::transportButtons(int kind, bool hasStop, bool episodeNavigation, bool hasShuffle,
                                          bool hasRepeat) const {
    static const char *const names[] = {"shuffle", "previous", "rewind", "playPause",
                                        "fastForward", "next", "stop", "repeat"};
    QStringList out;
    for (TransportButton b : vel::transportButtons(
             {MediaKind(kind), hasStop, episodeNavigation, hasShuffle, hasRepeat}))
        out.append(QString::fromLatin1(names[int(b)]));
    return out;
}

QVariantMap PlayerRules::transportGap(int count, double offeredWidth, double maxGap, double tap) const {
    const auto gap = vel::transportGap(count, offeredWidth, maxGap, tap);
    return {{QStringLiteral("gap"), gap.gap}, {QStringLiteral("scrolls"), gap.scrolls}};
}

int PlayerRules::activeLyricIndex(const QVariantList &lines, qint64 positionMs) const {
    QList<LyricLine> parsed;
    for (const QVariant &l : lines)
        parsed.append(LyricLine{Millis(l.toMap().value(QStringLiteral("timeMs")).toLongLong()), {}});
    return vel::activeLyricIndex(parsed, Millis(positionMs));
}

double PlayerRules::lyricScrollTarget(int activeIndex, double viewportHeight, double maxExtent) const {
    return vel::lyricScrollTarget(activeIndex, viewportHeight, maxExtent);
}

double PlayerRules::miniPillHeight(double tap) const { return miniPlayerPillHeight(tap); }

double PlayerRules::subtitleScale(int subtitleFontSize) const {
    switch (SubtitleFontSize(subtitleFontSize)) {
    case SubtitleFontSize::small:
        return 0.8;
    case SubtitleFontSize::large:
        return 1.4;
    case SubtitleFontSize::normal:
        break;
    }
    return 1.0;
}

QString volumeIconFor(double volume) {
    if (std::isnan(volume))
        return QStringLiteral("speakerLoud");
    if (volume <= 0.0001)
        return QStringLiteral("speakerOff");
    return volume >= 0.5 ? QStringLiteral("speakerLoud") : QStringLiteral("speakerQuiet");
}

QString PlayerRules::volumeIcon(double volume) const { return volumeIconFor(volume); }

QVariantMap PlayerRules::episodeCards(double width, double height, bool hasPrevious, bool hasNext,
                                      double slotReserve, double textScale, double tap) const {
    const auto p = EpisodeNavSideCards::place(width, height, hasPrevious, hasNext,
                                              slotReserve > 0 ? std::optional<double>(slotReserve) : std::nullopt,
                                              textScale, tap);
    return {{QStringLiteral("compact"), p.form == EpisodeNavSideCards::Form::Compact},
            {QStringLiteral("showPrevious"), p.showPrevious},
            {QStringLiteral("showNext"), p.showNext},
            {QStringLiteral("cardWidth"), p.cardWidth},
            {QStringLiteral("cardHeight"), p.cardHeight},
            {QStringLiteral("top"), p.top}};
}

} // namespace vel

#pragma once
// The player's pure rules for QML: views bind to these instead of doing the
// arithmetic in JavaScript.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class PlayerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PlayerRules *create(QQmlEngine *, QJSEngine *);

    // {elapsed, remaining} in the digits of the interface language.
    Q_INVOKABLE QVariantMap timeLabels(qint64 durationMs, double fraction) const;
    Q_INVOKABLE double keyboardStep(qint64 durationMs) const;
    Q_INVOKABLE bool isBackKey(int key, int modifiers) const;
    // actions: [{id, primary, rank}] → {inline: [ids], overflow: [ids]}; width < 0 unbounded.
    Q_INVOKABLE QVariantMap barLayout(const QVariantList &actions, double offeredWidth, double tap) const;
    // Names of the buttons in order: "shuffle", "previous", "rewind", "playPause", "fastForward", "next", "stop", "repeat".
    Q_INVOKABLE QStringList transportButtons(int kind, bool hasStop, bool episodeNavigation, bool hasShuffle,
                                             bool hasRepeat) const;
    Q_INVOKABLE QVariantMap transportGap(int count, double offeredWidth, double maxGap, double tap) const;
    // lines: [{timeMs}] → index
    Q_INVOKABLE int activeLyricIndex(const QVariantList &lines, qint64 positionMs) const;
    Q_INVOKABLE double lyricScrollTarget(int activeIndex, double viewportHeight, double maxExtent) const;
    // The volume glyph: "speakerOff", "speakerLoud" or "speakerQuiet".
    Q_INVOKABLE QString volumeIcon(double volume) const;
    // The subtitle size setting as a factor of the 32-pixel base: small 0.8, normal 1.0, large 1.4.
    Q_INVOKABLE double subtitleScale(int subtitleFontSize) const;
    // The mini player's pill for a tap target of `tap`.
    Q_INVOKABLE double miniPillHeight(double tap) const;
    // Card layout of the previous/next episode cards, for the text scale and
    // the tap target in force (the chrome above them grows with both).
    Q_INVOKABLE QVariantMap episodeCards(double width, double height, bool hasPrevious, bool hasNext,
                                         double slotReserve, double textScale, double tap) const;

private:
    explicit PlayerRules(QObject *parent = nullptr) : QObject(parent) {}
};

QString volumeIconFor(double volume);

} // namespace vel

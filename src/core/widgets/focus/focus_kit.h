#pragma once
// The QML face of the focus and media-card rules: the sizes the theme does
// not carry, and the rules of this folder for bindings.
//
// FocusKit (QML singleton, Velnoria.Core)
//  metrics (fixed): frameInset 4, frameBorder 2, frameFillAlpha 0.1,
//    itemFrameRadius 12, cardRadius 14, tabBarFrameRadius 32, tabCursorRadius
//    24, tabCursorBorder 2, railGap 20, scrollMs 220, titleLargeSize 22,
//    titleWeight 700, cardTitleWeight 600, labelSmallSize 11, metaFontSize 11,
//    metaLineHeight 1.2, metaIconSize 12, metaIconGap 3, subtitleAlpha 0.54,
//    glyphSize 40, actionIconSize 15, actionPillFill #59000000,
//    actionPillRadius 15, actionDividerAlpha 0.25, actionDividerHeight 15,
//    headerGap 12, headerChipMaxFraction 0.45, resumeBarHeight 4,
//    badgeAlpha 0.7, explicitBorderAlpha 0.38, advisoryBorderAlpha 0.24,
//    advisoryLetterSpacing 0.4
//  Shapes are MediaShape values (0 square, 1 poster, 2 circle); kinds are
//  MediaKind values or their stored names ("movie").

#include "core/widgets/media/media_card_rules.h"

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class ScrollBucket;

// The fixed sizes of the focus system and the media cards (listed above).
// An object rather than a map: QML copies a map into a new script object on
// every read, and the thirty reads of each card kept the script collector
// busy while a page of cards was built.
class FocusMetrics : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int frameInset MEMBER frameInset CONSTANT)
    Q_PROPERTY(int frameBorder MEMBER frameBorder CONSTANT)
    Q_PROPERTY(qreal frameFillAlpha MEMBER frameFillAlpha CONSTANT)
    Q_PROPERTY(int itemFrameRadius MEMBER itemFrameRadius CONSTANT)
    Q_PROPERTY(qreal cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(qreal cardGap MEMBER cardGap CONSTANT)
    Q_PROPERTY(qreal titleSubtitleGap MEMBER titleSubtitleGap CONSTANT)
    Q_PROPERTY(int tabBarFrameRadius MEMBER tabBarFrameRadius CONSTANT)
    Q_PROPERTY(int tabCursorRadius MEMBER tabCursorRadius CONSTANT)
    Q_PROPERTY(int tabCursorBorder MEMBER tabCursorBorder CONSTANT)
    Q_PROPERTY(int railGap MEMBER railGap CONSTANT)
    Q_PROPERTY(int scrollMs MEMBER scrollMs CONSTANT)
    Q_PROPERTY(int titleLargeSize MEMBER titleLargeSize CONSTANT)
    Q_PROPERTY(int titleWeight MEMBER titleWeight CONSTANT)
    Q_PROPERTY(int cardTitleWeight MEMBER cardTitleWeight CONSTANT)
    Q_PROPERTY(int labelSmallSize MEMBER labelSmallSize CONSTANT)
    Q_PROPERTY(int metaFontSize MEMBER metaFontSize CONSTANT)
    Q_PROPERTY(qreal metaLineHeight MEMBER metaLineHeight CONSTANT)
    Q_PROPERTY(int metaIconSize MEMBER metaIconSize CONSTANT)
    Q_PROPERTY(int metaIconGap MEMBER metaIconGap CONSTANT)
    Q_PROPERTY(qreal subtitleAlpha MEMBER subtitleAlpha CONSTANT)
    Q_PROPERTY(int glyphSize MEMBER glyphSize CONSTANT)
    Q_PROPERTY(int actionIconSize MEMBER actionIconSize CONSTANT)
    Q_PROPERTY(QColor actionPillFill MEMBER actionPillFill CONSTANT)
    Q_PROPERTY(int actionPillRadius MEMBER actionPillRadius CONSTANT)
    Q_PROPERTY(qreal actionDividerAlpha MEMBER actionDividerAlpha CONSTANT)
    Q_PROPERTY(int actionDividerHeight MEMBER actionDividerHeight CONSTANT)
    Q_PROPERTY(int headerGap MEMBER headerGap CONSTANT)
    Q_PROPERTY(qreal headerChipMaxFraction MEMBER headerChipMaxFraction CONSTANT)
    Q_PROPERTY(int resumeBarHeight MEMBER resumeBarHeight CONSTANT)
    Q_PROPERTY(qreal badgeAlpha MEMBER badgeAlpha CONSTANT)
    Q_PROPERTY(qreal explicitBorderAlpha MEMBER explicitBorderAlpha CONSTANT)
    Q_PROPERTY(qreal advisoryBorderAlpha MEMBER advisoryBorderAlpha CONSTANT)
    Q_PROPERTY(qreal advisoryLetterSpacing MEMBER advisoryLetterSpacing CONSTANT)
public:
    using QObject::QObject;

    const int frameInset = 4;
    const int frameBorder = 2;
    const qreal frameFillAlpha = 0.1;
    const int itemFrameRadius = 12;
    const qreal cardRadius = GlassMediaCard::kCornerRadius;
    const qreal cardGap = GlassMediaCard::kGap;
    const qreal titleSubtitleGap = GlassMediaCard::kTitleSubtitleGap;
    const int tabBarFrameRadius = 32;
    const int tabCursorRadius = 24;
    const int tabCursorBorder = 2;
    const int railGap = 20;
    const int scrollMs = 220;
    const int titleLargeSize = 22;
    const int titleWeight = 700;
    const int cardTitleWeight = 600;
    const int labelSmallSize = 11;
    const int metaFontSize = 11;
    const qreal metaLineHeight = 1.2;
    const int metaIconSize = 12;
    const int metaIconGap = 3;
    const qreal subtitleAlpha = 0.54;
    const int glyphSize = 40;
    const int actionIconSize = 15;
    const QColor actionPillFill = QColor::fromRgba(0x59000000);
    const int actionPillRadius = 15;
    const qreal actionDividerAlpha = 0.25;
    const int actionDividerHeight = 15;
    const int headerGap = 12;
    const qreal headerChipMaxFraction = 0.45;
    const int resumeBarHeight = 4;
    const qreal badgeAlpha = 0.7;
    const qreal explicitBorderAlpha = 0.38;
    const qreal advisoryBorderAlpha = 0.24;
    const qreal advisoryLetterSpacing = 0.4;
};

class FocusKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vel::FocusMetrics *metrics READ metrics CONSTANT)
public:
    static FocusKit &instance();
    static FocusKit *create(QQmlEngine *, QJSEngine *);

    static FocusMetrics *metrics();

    // Cards.
    Q_INVOKABLE static qreal heightFor(int shape, qreal textScale, qreal width);
    Q_INVOKABLE static qreal artworkHeight(int shape, qreal width);
    Q_INVOKABLE static qreal textColumnHeight(qreal textScale);
    Q_INVOKABLE static qreal metaHeight(int shape, qreal textScale);
    // -1 for a kind that is none of the six.
    Q_INVOKABLE static int kindOf(const QVariant &kind);
    Q_INVOKABLE static int shapeOf(const QVariant &kind);
    Q_INVOKABLE static QString glyphFor(const QVariant &kind);
    // The texts below take the language (L10n.localeName), so bindings are
    // re-evaluated when it changes.
    // Film and series subtitles with the language's digits.
    Q_INVOKABLE static QString displaySubtitle(const QString &subtitle, const QVariant &kind,
                                               const QString &localeName);
    // {views, date, text, empty}
    Q_INVOKABLE static QVariantMap metaLine(const QVariant &views, const QVariant &releasedAt,
                                            const QString &localeName);
    Q_INVOKABLE static QString cardLabel(const QString &title, const QString &displayedSubtitle, int shape,
                                         const QVariant &views, const QVariant &releasedAt,
                                         const QString &localeName);
    // {width, height, pillWidth, pillHeight, top, endInset, divider, slots}
    Q_INVOKABLE static QVariantMap actionGroup(int actions, qreal artworkHeight, qreal tapTarget);
    Q_INVOKABLE static qreal resumeFraction(qreal fraction);

    // Artwork.
    Q_INVOKABLE static QString artworkUrlForSize(const QString &url, qreal logicalWidth, qreal devicePixelRatio);
    Q_INVOKABLE static bool isFetchableArtworkUrl(const QString &url);
    Q_INVOKABLE static QSize artworkDecodeSize(qreal logicalWidth, qreal logicalHeight, qreal devicePixelRatio);
    // {start, end, rises}
    Q_INVOKABLE static QVariantMap artworkGradient(qreal artSeed, bool dark);
    Q_INVOKABLE static QColor artworkGlyphColor(bool dark);

    // Tab bar.
    Q_INVOKABLE static int tabCursorSlotFromLeft(int cursor, int count, bool rightToLeft);
    Q_INVOKABLE static QRectF tabCursorRing(qreal width, qreal height, int count, int slotFromLeft);

    // Rails.
    Q_INVOKABLE static QString railStorageKey(const QString &railId);
    Q_INVOKABLE static qreal railOffset(qreal contentX, qreal minContentX, qreal maxContentX, bool rightToLeft);
    Q_INVOKABLE static qreal railContentX(qreal offset, qreal minContentX, qreal maxContentX, bool rightToLeft);
    // The saved offset of a rail in a page's bucket (the application's bucket
    // when none), or undefined.
    Q_INVOKABLE QVariant savedRailOffset(QObject *bucket, const QString &railId);
    Q_INVOKABLE void saveRailOffset(QObject *bucket, const QString &railId, qreal offset);
    // Per item of a rail (MediaItems or objects with their fields): its id,
    // and its kind's name for impression reports ("" for an unknown kind).
    Q_INVOKABLE static QStringList itemKeys(const QVariantList &items);
    Q_INVOKABLE static QStringList kindNames(const QVariantList &items);
    // A rail built the card of `itemKey` at `index`. The report reaches the
    // process's impression sampler on a later turn, in one batch with the
    // other cards of that turn, so building a page of cards does not wait on
    // it.
    Q_INVOKABLE void reportCardBuilt(const QString &kind, const QString &itemKey, int index, const QString &railId);

private:
    FocusKit() = default;
    void flushCardReports();
    struct CardReport {
        QString kind, itemKey, railId;
        int index = 0;
    };
    QList<CardReport> m_cardReports;
    ScrollBucket *bucketOrApp(QObject *bucket);
    ScrollBucket *m_appBucket = nullptr;
};

// The process-wide bucket of offsets for pages whose location is unknown.
ScrollBucket &appPageStorageBucket();

// The cursor and its key handling of one DpadTabBar.
class DpadTabBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(int cursor READ cursor NOTIFY cursorChanged)
    // The bar has focus and the user drives with keys.
    Q_PROPERTY(bool highlighted READ highlighted WRITE setHighlighted NOTIFY highlightedChanged)
    Q_PROPERTY(bool hasFocus READ hasFocus WRITE setHasFocus NOTIFY hasFocusChanged)
    // The tab that opens something rather than going somewhere: selected
    // again while it is the selected one. -1 for none.
    Q_PROPERTY(int actionIndex MEMBER m_actionIndex NOTIFY actionIndexChanged)
public:
    explicit DpadTabBarState(QObject *parent = nullptr) : QObject(parent) {}

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    int count() const { return m_count; }
    void setCount(int count);
    int cursor() const { return m_cursor; }
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool on);
    bool hasFocus() const { return m_hasFocus; }
    // Losing focus puts the cursor back on the selected tab.
    void setHasFocus(bool on);

    // True when the key was consumed; may emit selectRequested.
    Q_INVOKABLE bool handleKey(int key, bool rightToLeft, bool autoRepeat);

signals:
    void selectedIndexChanged();
    void countChanged();
    void cursorChanged();
    void highlightedChanged();
    void hasFocusChanged();
    void actionIndexChanged();
    void selectRequested(int index);

private:
    void setCursor(int cursor);
    int m_selected = 0;
    int m_count = 1;
    int m_cursor = 0;
    bool m_highlighted = false;
    bool m_hasFocus = false;
    int m_actionIndex = -1;
};

// The snap memory and release rule of one rail.
class RailSnapMemory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY targetChanged)
    Q_PROPERTY(qreal target READ target NOTIFY targetChanged)
public:
    explicit RailSnapMemory(QObject *parent = nullptr) : QObject(parent) {}
    bool hasTarget() const { return m_target.has_value(); }
    qreal target() const { return m_target.value_or(0); }

    // A pointer went down on the rail.
    Q_INVOKABLE void clear();
    // Where a release should head: a number (offset from the start), or
    // undefined when the rail keeps its default motion or stays.
    Q_INVOKABLE QVariant release(bool lastPointerWasMouse, qreal extent, qreal position, qreal velocity,
                                 qreal deceleration, qreal maxScroll);

signals:
    void targetChanged();

private:
    std::optional<qreal> m_target;
};

} // namespace vel

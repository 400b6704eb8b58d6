/*
 * Turns the loosely typed values QML passes into the types that the card, artwork, tab bar and
 * rail rules take, and packs the results into maps and lists for bindings. Most of FocusKit is
 * stateless; it queues card reports until a later event loop turn and keeps rail offsets in a
 * page's bucket or the shared one. DpadTabBarState and RailSnapMemory each hold the state of one
 * bar or rail, hand it to the rule functions and signal when it changes.
 */
#include "focus_kit.h"

#include "core/widgets/media/artwork_rules.h"
#include "core/widgets/media/media_card_rules.h"
#include "core/widgets/media/rail_snap.h"
#include "tab_bar_rules.h"

#include "core/analytics/analytics_reporters.h"
#include "core/format/localized.h"
#include "core/models/media_item.h"
#include "core/navigation/scroll_state.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QTimer>

#include <cmath>

namespace vel {

namespace {

// Strings are looked up as stored names and anything else must convert to an integer. An absent,
// unreadable or out-of-range value gives nullopt, which each caller turns into its own fallback.
std::optional<MediaKind> kindFrom(const QVariant &kind) {
    if (!kind.isValid() || kind.isNull()) return std::nullopt;
    if (kind.metaType().id() == QMetaType::QString) return mediaKindFromName(kind.toString().toStdString());
    bool ok = false;
    const int value = kind.toInt(&ok);
    // The range test relies on Song being the lowest and Artist the highest enumerator with no
    // gaps between; a kind added outside them would be rejected here.
    if (!ok || value < int(MediaKind::Song) || value > int(MediaKind::Artist)) return std::nullopt;
    return MediaKind(value);
}

MediaShape shapeFrom(int shape) {
    switch (shape) {
    case int(MediaShape::Poster): return MediaShape::Poster;
    case int(MediaShape::Circle): return MediaShape::Circle;
    // Any number that is not a poster or a circle counts as a square, so the card rules only ever
    // receive a valid shape.
    default: return MediaShape::Square;
    }
}

std::optional<std::int64_t> viewsFrom(const QVariant &views) {
    if (!views.isValid() || views.isNull()) return std::nullopt;
    bool ok = false;
    const double value = views.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return std::int64_t(value);
}

std::optional<QDateTime> dateFrom(const QVariant &date) {
    if (!date.isValid() || date.isNull()) return std::nullopt;
    QDateTime out;
    switch (date.metaType().id()) {
    case QMetaType::QDateTime: out = date.toDateTime(); break;
    // A date without a time becomes the first moment of that day in local time.
    case QMetaType::QDate: out = date.toDate().startOfDay(); break;
    case QMetaType::QString: out = QDateTime::fromString(date.toString(), Qt::ISODate); break;
    // Other types, plain numbers included, are not read as timestamps and give no date.
    default: return std::nullopt;
    }
    if (!out.isValid()) return std::nullopt;
    return out;
}

const AppLocalizations &textsFor(const QString &localeName) {
    static const auto english = lookupAppLocalizations(QStringLiteral("en"));
    static const auto persian = lookupAppLocalizations(QStringLiteral("fa"));
    // The match is exact: "fa" gets the Persian texts, and any other name, "fa_IR" included, gets
    // the English ones. Both tables are built on the first call and kept, so the returned
    // reference stays valid.
    return localeName == QLatin1String("fa") ? *persian : *english;
}

} // namespace

FocusKit &FocusKit::instance() {
    static FocusKit *object = new FocusKit();
    return *object;
}

FocusKit *FocusKit::create(QQmlEngine *, QJSEngine *) {
    FocusKit *object = &instance();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

FocusMetrics *FocusKit::metrics() {
    static FocusMetrics *values = [] {
        auto *object = new FocusMetrics;
        // The object has no parent and is shared by all readers, so it is marked as owned by C++
        // to keep the script collector from deleting it.
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    }();
    return values;
}

qreal FocusKit::heightFor(int shape, qreal textScale, qreal width) {
    return GlassMediaCard::heightFor(shapeFrom(shape), textScale, width);
}
qreal FocusKit::artworkHeight(int shape, qreal width) { return GlassMediaCard::artworkHeight(shapeFrom(shape), width); }
qreal FocusKit::textColumnHeight(qreal textScale) { return GlassMediaCard::textColumnHeight(textScale); }
qreal FocusKit::metaHeight(int shape, qreal textScale) {
    return GlassMediaCard::metaHeight(shapeFrom(shape), textScale);
}

int FocusKit::kindOf(const QVariant &kind) {
    const auto k = kindFrom(kind);
    return k ? int(*k) : -1;
}

int FocusKit::shapeOf(const QVariant &kind) {
    const auto k = kindFrom(kind);
    return int(k ? shape(*k) : MediaShape::Square);
}

QString FocusKit::glyphFor(const QVariant &kind) {
    const auto k = kindFrom(kind);
    return k ? mediaPlaceholderGlyph(*k) : QString();
}

QString FocusKit::displaySubtitle(const QString &subtitle, const QVariant &kind, const QString &localeName) {
    const auto k = kindFrom(kind);
    // Without a known kind there is no rule for the digits, so the subtitle is returned unchanged.
    if (!k) return subtitle;
    return localizeSubtitleDigits(subtitle, *k, textsFor(localeName));
}

QVariantMap FocusKit::metaLine(const QVariant &views, const QVariant &releasedAt, const QString &localeName) {
    const MediaMetaLine meta = mediaMetaLine(viewsFrom(views), dateFrom(releasedAt), textsFor(localeName));
    return {
        {QStringLiteral("views"), meta.views},
        {QStringLiteral("date"), meta.date},
        {QStringLiteral("text"), meta.text()},
        {QStringLiteral("empty"), meta.isEmpty()},
    };
}

QString FocusKit::cardLabel(const QString &title, const QString &displayedSubtitle, int shape,
                            const QVariant &views, const QVariant &releasedAt, const QString &localeName) {
    const AppLocalizations &texts = textsFor(localeName);
    // Built from the same inputs as metaLine, so the spoken label and the visible line agree. The
    // subtitle is expected as displayed, already passed through displaySubtitle.
    const MediaMetaLine meta = mediaMetaLine(viewsFrom(views), dateFrom(releasedAt), texts);
    return mediaCardSemanticLabel(title, displayedSubtitle, shapeFrom(shape), mediaMetaSemantics(meta, texts), texts);
}

QVariantMap FocusKit::actionGroup(int actions, qreal artworkHeight, qreal tapTarget) {
    const CardActionGroupGeometry g = cardActionGroupGeometry(actions, artworkHeight, tapTarget);
    QVariantList slotWidths;
    // Counts the actions the geometry reports, not the argument, so the list of slots matches the
    // "actions" entry of the map.
    for (int i = 0; i < g.actions; ++i) slotWidths << g.slotWidth(i);
    return {
        {QStringLiteral("actions"), g.actions},
        {QStringLiteral("width"), g.width},
        {QStringLiteral("height"), g.height},
        {QStringLiteral("pillWidth"), g.pillWidth},
        {QStringLiteral("pillHeight"), g.pillHeight},
        {QStringLiteral("top"), g.top},
        {QStringLiteral("endInset"), g.endInset},
        {QStringLiteral("divider"), g.divider()},
        {QStringLiteral("slots"), slotWidths},
    };
}

qreal FocusKit::resumeFraction(qreal fraction) { return resumeFractionClamped(fraction); }

QString FocusKit::artworkUrlForSize(const QString &url, qreal logicalWidth, qreal devicePixelRatio) {
    // The vel:: prefix is needed here and in the similar forwards below: inside the class the bare
    // name finds the member itself, not the free function.
    return vel::artworkUrlForSize(url, logicalWidth, devicePixelRatio);
}
bool FocusKit::isFetchableArtworkUrl(const QString &url) { return vel::isFetchableArtworkUrl(url); }
QSize FocusKit::artworkDecodeSize(qreal logicalWidth, qreal logicalHeight, qreal devicePixelRatio) {
    return vel::artworkDecodeSize(QSizeF(logicalWidth, logicalHeight), devicePixelRatio);
}

QVariantMap FocusKit::artworkGradient(qreal artSeed, bool dark) {
    // A seed that is NaN or infinite becomes 0, and a fraction is cut off, so 7.9 gives the
    // gradient of 7. The colours and the direction must come from this same seed.
    const auto seed = std::isfinite(artSeed) ? std::int64_t(artSeed) : 0;
    const auto [start, end] = vel::artworkGradient(seed, dark);
    return {
        {QStringLiteral("start"), start},
        {QStringLiteral("end"), end},
        {QStringLiteral("rises"), artworkGradientRises(seed)},
    };
}
QColor FocusKit::artworkGlyphColor(bool dark) { return vel::artworkGlyphColor(dark); }

int FocusKit::tabCursorSlotFromLeft(int cursor, int count, bool rightToLeft) {
    return vel::tabCursorSlotFromLeft(cursor, count, rightToLeft);
}
QRectF FocusKit::tabCursorRing(qreal width, qreal height, int count, int slotFromLeft) {
    return vel::tabCursorRing(width, height, count, slotFromLeft);
}

QString FocusKit::railStorageKey(const QString &railId) { return vel::railStorageKey(railId); }
qreal FocusKit::railOffset(qreal contentX, qreal minContentX, qreal maxContentX, bool rightToLeft) {
    return railOffsetFromContentX(contentX, minContentX, maxContentX, rightToLeft);
}
qreal FocusKit::railContentX(qreal offset, qreal minContentX, qreal maxContentX, bool rightToLeft) {
    return contentXForRailOffset(offset, minContentX, maxContentX, rightToLeft);
}

ScrollBucket *FocusKit::bucketOrApp(QObject *bucket) {
    // The cast fails for null and for an object of another type, and both fall through to the
    // shared bucket. Reading and saving both choose the bucket here, so they agree.
    if (auto *own = qobject_cast<ScrollBucket *>(bucket)) return own;
    return &appPageStorageBucket();
}

QVariant FocusKit::savedRailOffset(QObject *bucket, const QString &railId) {
    ScrollBucket *b = bucketOrApp(bucket);
    const QString key = vel::railStorageKey(railId);
    // Asked separately because 0 is a real saved offset; only a missing key gives undefined.
    if (!b->hasOffset(key)) return {};
    return b->offset(key);
}

void FocusKit::saveRailOffset(QObject *bucket, const QString &railId, qreal offset) {
    bucketOrApp(bucket)->setOffset(vel::railStorageKey(railId), offset);
}

namespace {

// Calls field with the id and kind of each item and keeps exactly one result per item, in order,
// so positions in itemKeys and kindNames match the rail's indexes. An entry that is neither a
// MediaItem nor a map gives an empty id and no kind rather than being skipped.
template <typename Field>
QStringList eachItem(const QVariantList &items, Field field) {
    QStringList out;
    out.reserve(items.size());
    for (const QVariant &v : items) {
        if (v.metaType() == QMetaType::fromType<MediaItem>()) {
            const MediaItem item = v.value<MediaItem>();
            out << field(item.id(), std::optional<MediaKind>(item.kind()));
        } else {
            const QVariantMap fields = v.toMap();
            out << field(fields.value(QStringLiteral("id")).toString(), kindFrom(fields.value(QStringLiteral("kind"))));
        }
    }
    return out;
}

} // namespace

QStringList FocusKit::itemKeys(const QVariantList &items) {
    return eachItem(items, [](const QString &id, std::optional<MediaKind>) { return id; });
}

QStringList FocusKit::kindNames(const QVariantList &items) {
    return eachItem(items, [](const QString &, std::optional<MediaKind> kind) {
        return kind ? QString::fromLatin1(mediaKindName(*kind)) : QString();
    });
}

void FocusKit::reportCardBuilt(const QString &kind, const QString &itemKey, int index, const QString &railId) {
    // Only the first report of a batch starts the timer. Three cards built in one turn give one
    // flush of three reports.
    if (m_cardReports.isEmpty()) QTimer::singleShot(0, this, &FocusKit::flushCardReports);
    m_cardReports.push_back({kind, itemKey, railId, index});
}

void FocusKit::flushCardReports() {
    // The queue is emptied before the sampler runs, so a card reported during the loop finds it
    // empty and starts a new timer instead of changing the list being walked.
    const QList<CardReport> reports = std::exchange(m_cardReports, {});
    for (const CardReport &r : reports) appImpressionSampler().onCardBuilt(r.kind, r.itemKey, r.index, r.railId);
}

ScrollBucket &appPageStorageBucket() {
    static ScrollBucket *bucket = new ScrollBucket();
    return *bucket;
}

// ---- DpadTabBarState ---------------------------------------------------------

void DpadTabBarState::setSelectedIndex(int index) {
    if (index == m_selected) return;
    // The rule needs both the old and the new selection to decide where the cursor goes.
    const int old = m_selected;
    m_selected = index;
    emit selectedIndexChanged();
    // Runs after selectedIndexChanged, so handlers of that signal still see the previous cursor.
    setCursor(tabBarCursorAfterUpdate(m_cursor, m_count, old, m_selected));
}

void DpadTabBarState::setCount(int count) {
    if (count == m_count) return;
    m_count = count;
    emit countChanged();
    // A bar without the focus keeps its cursor on the selected tab: a
    // selection given before the count (a bar built on another tab than the
    // first) was clamped into the one tab there was.
    setCursor(tabBarCursorAfterUpdate(m_hasFocus ? m_cursor : m_selected, m_count, m_selected, m_selected));
}

void DpadTabBarState::setHighlighted(bool on) {
    if (on == m_highlighted) return;
    m_highlighted = on;
    emit highlightedChanged();
}

void DpadTabBarState::setHasFocus(bool on) {
    if (on == m_hasFocus) return;
    m_hasFocus = on;
    emit hasFocusChanged();
    // Passing the selected tab as the cursor drops any place the user had moved to without
    // selecting.
    if (!on) setCursor(tabBarCursorAfterUpdate(m_selected, m_count, m_selected, m_selected));
}

bool DpadTabBarState::handleKey(int key, bool rightToLeft, bool autoRepeat) {
    const TabBarKeyResult result = tabBarKey(m_cursor, m_count, m_selected, key, rightToLeft, autoRepeat, m_actionIndex);
    setCursor(result.cursor);
    // The selection is not changed here; the owner of the bar does that by setting selectedIndex.
    // The cursor has already moved when the signal is sent.
    if (result.select) emit selectRequested(*result.select);
    return result.handled;
}

void DpadTabBarState::setCursor(int cursor) {
    // All cursor moves pass through here, so cursorChanged is sent only for a real change.
    if (cursor == m_cursor) return;
    m_cursor = cursor;
    emit cursorChanged();
}

// ---- RailSnapMemory -----------------------------------------------------------

void RailSnapMemory::clear() {
    if (!m_target) return;
    m_target.reset();
    emit targetChanged();
}

QVariant RailSnapMemory::release(bool lastPointerWasMouse, qreal extent, qreal position, qreal velocity,
                                 qreal deceleration, qreal maxScroll) {
    // The state before the release is kept because the rule is handed m_target itself. Both the
    // presence and the value are compared afterwards, since target() reads 0 when there is none:
    // going from no target to a target of 0 must still signal.
    const bool had = m_target.has_value();
    const qreal before = m_target.value_or(0);
    // The projected resting place is worked out from the release velocity and deceleration, and
    // passed to the rule beside the actual position.
    const qreal projected = RailSnap::projectFling(position, velocity, deceleration);
    const RailSnap::Decision d =
        RailSnap::onRelease(lastPointerWasMouse, extent, position, velocity, projected, 0, maxScroll, m_target);
    if (m_target.has_value() != had || m_target.value_or(0) != before) emit targetChanged();
    // Any outcome but Snap gives undefined; a snap to the start gives the number 0, so callers
    // must test for undefined and not for a false value.
    if (d.outcome != RailSnap::Outcome::Snap) return {};
    return d.target;
}

} // namespace vel

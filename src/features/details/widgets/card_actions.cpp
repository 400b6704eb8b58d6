/*
 * Lets a page ask whether a card can be played or downloaded, and then do it. Values arrive as
 * QVariants and are turned into catalog items first; anything else means no action. Each "has"
 * method builds the same action as its partner but with no card and only tests that it exists, so
 * the two follow the same rules. Running builds the action again and calls it at once, with checks
 * tied to the card.
 */
#include "card_actions.h"

#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "download_bulb.h"
#include "features/details/controllers/card_play.h"

#include <QPointer>
#include <QQuickItem>

namespace vel {
namespace {

// The type must match exactly. A map, a string or an invalid value is refused rather than
// converted into an item.
std::optional<MediaItem> itemOf(const QVariant &value) {
    if (value.metaType() != QMetaType::fromType<MediaItem>()) return std::nullopt;
    return value.value<MediaItem>();
}

// Every entry must be a catalog item, else nothing plays.
std::optional<QList<MediaItem>> itemsOf(const QVariantList &values) {
    QList<MediaItem> items;
    for (const QVariant &value : values) {
        const auto item = itemOf(value);
        // Skipping a bad entry would shift those after it and leave the caller's index on another
        // item, so the whole list is refused.
        if (!item) return std::nullopt;
        items.push_back(*item);
    }
    return items;
}

std::function<bool()> mountedWhile(QQuickItem *card) {
    // Without a card the function is left empty, which differs from one that answers false.
    if (!card) return {};
    // The pointer clears itself when the card is destroyed, so the check turns false instead of
    // touching a dead object.
    QPointer<QQuickItem> guard(card);
    return [guard] { return !guard.isNull(); };
}

using PlayFactory = std::optional<CardPlay> (*)(QList<MediaItem>, int, CardPlayContext);

// The play kinds differ only in the factory passed in; conversion and context are shared.
std::optional<CardPlay> playAction(PlayFactory factory, const QVariantList &values, int index, QQuickItem *card) {
    const auto items = itemsOf(values);
    if (!items) return std::nullopt;
    CardPlayContext context;
    // A play waiting for the profile check ends with the card's page.
    if (card) context.isMounted = shownPageCheck(appRouter(), card);
    return factory(*items, index, std::move(context));
}

std::optional<CardPlay> downloadAction(const QVariant &value, QQuickItem *card) {
    const auto item = itemOf(value);
    if (!item) return std::nullopt;
    CardDownloadContext context;
    context.isMounted = mountedWhile(card);
    // The callbacks hold a guarded pointer because they may run after the card is gone; they then
    // do nothing.
    QPointer<QQuickItem> guard(card);
    context.captureOrigin = [guard] {
        if (guard) DownloadBulb::instance().captureOrigin(guard);
    };
    context.fireFromLastOrigin = [guard] {
        if (guard) DownloadBulb::instance().fireFromLastOrigin(guard);
    };
    return cardDownloadAction(*item, std::move(context));
}

} // namespace

CardActions *CardActions::create(QQmlEngine *, QJSEngine *) {
    static CardActions *actions = new CardActions;
    return actions;
}

bool CardActions::hasCardPlay(const QVariantList &items, int index) const {
    return playAction(&cardPlayAction, items, index, nullptr).has_value();
}

void CardActions::cardPlay(const QVariantList &items, int index, QQuickItem *card) const {
    // An empty action means there is nothing to play, so a press is quietly ignored.
    if (auto action = playAction(&cardPlayAction, items, index, card)) (*action)();
}

bool CardActions::hasMediaPlay(const QVariantList &items, int index) const {
    return playAction(&mediaPlayAction, items, index, nullptr).has_value();
}

void CardActions::mediaPlay(const QVariantList &items, int index, QQuickItem *card) const {
    if (auto action = playAction(&mediaPlayAction, items, index, card)) (*action)();
}

bool CardActions::hasPreviewPlay(const QVariantList &items, int index) const {
    return playAction(&previewPlayAction, items, index, nullptr).has_value();
}

void CardActions::previewPlay(const QVariantList &items, int index, QQuickItem *card) const {
    if (auto action = playAction(&previewPlayAction, items, index, card)) (*action)();
}

bool CardActions::hasDownload(const QVariant &item) const { return downloadAction(item, nullptr).has_value(); }

void CardActions::download(const QVariant &item, QQuickItem *card) const {
    if (auto action = downloadAction(item, card)) (*action)();
}

void CardActions::openItem(const QVariant &value) const {
    // A value that isn't a catalog item is ignored, so nothing is opened.
    if (const auto item = itemOf(value)) openMediaItem(appRouter(), *item, appHistory());
}

} // namespace vel

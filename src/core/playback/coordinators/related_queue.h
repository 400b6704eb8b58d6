#pragma once
// Keeps the queue from running dry. Songs are followed by items the service
// calls related (a radio that follows the listener); everything else is
// topped up from the catalog by the controller. Both choose with the same rule.

#include "core/models/media_item.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vel {

using BlockedTest = std::function<bool(const MediaItem &item)>;

// At most five candidates: those sharing the current item's subtitle first,
// then those of its kind; never the current item, an excluded one or a
// blocked one.
QList<MediaItem> autoQueuePicks(const QList<MediaItem> &candidates, const MediaItem &current,
                                const QList<MediaItem> &excluded, const BlockedTest &blocked);

// The controller's top-up for items other than songs and albums, run before it
// advances: the picks to append, empty when no top-up is due.
QList<MediaItem> catalogTopUpPicks(bool autoQueueEnabled, const MediaItem &current, const QList<MediaItem> &upcoming,
                                   const QList<MediaItem> &recentHistory, const QList<MediaItem> &catalog,
                                   const BlockedTest &blocked);

class RelatedQueueCoordinator {
public:
    static constexpr int kLowWaterMark = 2;
    static constexpr int kRequestLimit = 12;

    struct Hooks {
        std::function<bool()> autoQueueEnabled;
        std::function<std::optional<MediaItem>()> currentItem;
        std::function<QList<MediaItem>()> upcoming;
        // The last ten history items, most recent first.
        std::function<QList<MediaItem>()> recentHistory;
        std::function<QCoro::Task<QList<MediaItem>>(QString itemId, int limit, QString strategy)> relatedSource;
        std::function<void(const QList<MediaItem> &items)> registerItems;
        BlockedTest blocked;
        // Appends to the upcoming items and the original order.
        std::function<void(const MediaItem &item)> append;
        // Per appended item: refresh the warm window, notify, schedule a save.
        std::function<void()> afterAppend;
        // Installs a listener on the controller's notifications.
        std::function<void(std::function<void()> listener)> addListener;
    };

    explicit RelatedQueueCoordinator(Hooks hooks);
    ~RelatedQueueCoordinator();
    RelatedQueueCoordinator(const RelatedQueueCoordinator &) = delete;
    RelatedQueueCoordinator &operator=(const RelatedQueueCoordinator &) = delete;

    // Installs the listener once; later calls do nothing.
    void attach();
    // The listener: every controller notification.
    void onControllerChanged();

    bool isInFlight() const { return m_inFlight; }

private:
    QCoro::Task<> topUp(MediaItem seed);

    Hooks m_hooks;
    bool m_attached = false;
    bool m_inFlight = false;
    std::optional<QString> m_lastSeedId;
    LifeToken m_life;
};

} // namespace vel

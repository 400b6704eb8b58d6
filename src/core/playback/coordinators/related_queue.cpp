/*
 * Picks items to extend a queue that is running short. autoQueuePicks() does the filtering and
 * ranking for both routes: catalogTopUpPicks() applies it to a given catalog, and
 * RelatedQueueCoordinator to the answer of a related-items request. The coordinator reacts to
 * controller changes once attach() has run, and lets one request run at a time.
 */
#include "core/playback/coordinators/related_queue.h"

#include "core/utils/async.h"

#include <QSet>

namespace vel {

namespace {
constexpr int kMaxPicks = 5;
constexpr int kCatalogTopUpBelow = 3;
} // namespace

// Items that share the subtitle of the current one come first, whatever their kind, then those of
// the same kind; others are dropped. Two subtitle matches and six kind matches give 2 + 3 picks.
QList<MediaItem> autoQueuePicks(const QList<MediaItem> &candidates, const MediaItem &current,
                                const QList<MediaItem> &excluded, const BlockedTest &blocked) {
    QSet<QString> excludedIds{current.id()};
    for (const auto &item : excluded) excludedIds.insert(item.id());
    QList<MediaItem> sameSubtitle;
    QList<MediaItem> sameKind;
    for (const auto &candidate : candidates) {
        if (excludedIds.contains(candidate.id())) continue;
        if (blocked && blocked(candidate)) continue;
        // Without the empty check, two items that both lack a subtitle would rank as a match.
        if (!candidate.subtitle().isEmpty() && candidate.subtitle() == current.subtitle()) {
            sameSubtitle.append(candidate);
        } else if (candidate.kind() == current.kind()) {
            sameKind.append(candidate);
        }
    }
    sameSubtitle.append(sameKind);
    return sameSubtitle.mid(0, kMaxPicks);
}

QList<MediaItem> catalogTopUpPicks(bool autoQueueEnabled, const MediaItem &current, const QList<MediaItem> &upcoming,
                                   const QList<MediaItem> &recentHistory, const QList<MediaItem> &catalog,
                                   const BlockedTest &blocked) {
    // Two upcoming items still allow a top-up; three do not.
    if (!autoQueueEnabled || upcoming.size() >= kCatalogTopUpBelow) return {};
    // Songs and albums get nothing from the catalog; songs are served by onControllerChanged()
    // instead.
    if (current.kind() == MediaKind::Song || current.kind() == MediaKind::Album) return {};
    return autoQueuePicks(catalog, current, upcoming + recentHistory, blocked);
}

RelatedQueueCoordinator::RelatedQueueCoordinator(Hooks hooks) : m_hooks(std::move(hooks)) {}

RelatedQueueCoordinator::~RelatedQueueCoordinator() { m_life.end(); }

void RelatedQueueCoordinator::attach() {
    // A second listener would handle each change twice.
    if (m_attached) return;
    m_attached = true;
    if (m_hooks.addListener) m_hooks.addListener([this] { onControllerChanged(); });
}

void RelatedQueueCoordinator::onControllerChanged() {
    if (m_inFlight || !m_hooks.autoQueueEnabled()) return;
    const auto seed = m_hooks.currentItem();
    // A song is not asked about twice in a row, even if its request failed or came back empty.
    if (!seed || seed->kind() != MediaKind::Song || seed->id() == m_lastSeedId) return;
    if (m_hooks.upcoming().size() > kLowWaterMark) return;
    // Set before the request starts, so a change raised while picks are being appended returns at
    // once instead of starting another.
    m_inFlight = true;
    m_lastSeedId = seed->id();
    fireAndForget(topUp(*seed), QStringLiteral("related queue top-up: "));
}

QCoro::Task<> RelatedQueueCoordinator::topUp(MediaItem seed) {
    const LifeWatch alive = m_life.watch();
    try {
        const QList<MediaItem> answer =
            co_await m_hooks.relatedSource(seed.id(), kRequestLimit, QStringLiteral("related"));
        if (!alive) co_return;
        if (!answer.isEmpty()) {
            // Registered even if the song has changed meanwhile; only the appending below depends
            // on the seed still being current.
            if (m_hooks.registerItems) m_hooks.registerItems(answer);
            const auto current = m_hooks.currentItem();
            if (current && current->id() == seed.id()) {
                // Queue and history are read after the wait, so items added during the request are
                // excluded too.
                const QList<MediaItem> picks =
                    autoQueuePicks(answer, seed, m_hooks.upcoming() + m_hooks.recentHistory(), m_hooks.blocked);
                for (const auto &pick : picks) {
                    m_hooks.append(pick);
                    if (m_hooks.afterAppend) m_hooks.afterAppend();
                }
            }
        }
    } catch (...) {
        // A failed top-up leaves the queue as it was; nothing to show.
    }
    // Reached after a failure as well, otherwise one error would block later top-ups. The token is
    // checked because the coordinator may be gone by then.
    if (alive) m_inFlight = false;
}

} // namespace vel

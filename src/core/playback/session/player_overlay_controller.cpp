/*
 * Keeps the open state of the full player and tells the playback controller when it changes, and
 * makes unknown episodes locatable by fetching their series. open starts the item before it marks
 * the overlay open, and close reverses the state at once, so its closing future is already
 * finished. LiveEpisodeAdjacency remembers the episodes it has asked about.
 */
#include "player_overlay_controller.h"

#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/utils/async.h"

#include <QQmlEngine>
#include <QPointer>

namespace vel {

namespace {
SharedFuture<void> finishedFuture() {
    SharedFuture<void> future;
    future.setValue();
    return future;
}
} // namespace

PlayerOverlayController::PlayerOverlayController(PlaybackController &playback, QObject *parent)
    : QObject(parent), m_playback(playback), m_closing(finishedFuture()) {}

PlayerOverlayController *PlayerOverlayController::create(QQmlEngine *, QJSEngine *) {
    auto *overlay = &demoPlayerOverlay();
    // Without this the QML engine would own the singleton and delete it, although C++ code shares
    // the same instance.
    QQmlEngine::setObjectOwnership(overlay, QQmlEngine::CppOwnership);
    return overlay;
}

QCoro::Task<> PlayerOverlayController::open(std::optional<MediaItem> item, std::optional<Micros> startAt) {
    const QPointer<PlayerOverlayController> self(this);
    if (item) co_await m_playback.play(*item, startAt);
    // play may suspend, and the overlay can be destroyed meanwhile, so no member is touched before
    // this check.
    if (!self) co_return;
    // With the player already open, a new item still starts playing, but expansion is not reported
    // a second time.
    if (m_isOpen) co_return;
    m_isOpen = true;
    m_playback.handleOverlayExpanded();
    emit changed();
}

void PlayerOverlayController::expand() { fireAndForget(open(), QStringLiteral("player overlay: ")); }

void PlayerOverlayController::close() {
    if (!m_isOpen) return;
    m_isOpen = false;
    m_playback.handleOverlayCollapsed();
    m_closing = finishedFuture();
    emit changed();
}

PlayerOverlayController &demoPlayerOverlay() {
    static auto *instance = new PlayerOverlayController(demoPlayback());
    return *instance;
}

LiveEpisodeAdjacency::LiveEpisodeAdjacency(Hooks hooks) : m_hooks(std::move(hooks)) {
    if (!m_hooks.isLocatable)
        m_hooks.isLocatable = [](const QString &id) { return locateEpisode(id).has_value(); };
    if (!m_hooks.registerSeries) m_hooks.registerSeries = [](const SeriesDetail &series) { registerLiveSeries(series); };
}

LiveEpisodeAdjacency::LiveEpisodeAdjacency(SeriesForEpisode seriesForEpisode)
    : LiveEpisodeAdjacency(Hooks{std::move(seriesForEpisode), {}, {}}) {}

QCoro::Task<bool> LiveEpisodeAdjacency::ensureLocatable(QString episodeId) {
    if (m_hooks.isLocatable(episodeId)) co_return true;
    if (m_tried.contains(episodeId)) co_return false;
    // Marked before the fetch suspends, so a second call for the same episode meanwhile returns
    // false instead of fetching again.
    m_tried.insert(episodeId);
    std::optional<SeriesDetail> series;
    try {
        series = co_await m_hooks.seriesForEpisode(episodeId);
    } catch (...) {
        m_tried.remove(episodeId);
        co_return false;
    }
    if (!series || series->seasons().isEmpty()) co_return false;
    m_hooks.registerSeries(*series);
    // Asked again because the fetched series may not contain this episode.
    co_return m_hooks.isLocatable(episodeId);
}

} // namespace vel

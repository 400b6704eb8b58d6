/*
 * Compares what the observed parts publish with what was remembered from before, and logs the
 * differences as analytics events. An observer keeps its memory as seen keys, last numbers or last
 * statuses, updates it before reporting, and hands the event to report(), which starts the call
 * without waiting. The two QObject reporters begin listening on attach() or start(), with a
 * baseline so that state from before is not counted as new.
 */
#include "core/analytics/analytics_reporters.h"

#include "core/analytics/analytics_service.h"
#include "core/downloads/download_failure_reports.h"
#include "core/models/media_kind.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/playback_error.h"
#include "core/utils/async.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace vel {

namespace {

// The fallback looks the slot up when called, not when built, so a reporter created before the
// slot is filled starts logging later without being rebuilt.
AnalyticsGetter orSlot(AnalyticsGetter getter) {
    return getter ? std::move(getter) : AnalyticsGetter([] { return appAnalytics(); });
}

void report(const AnalyticsGetter &getter, const std::function<QCoro::Task<>(AnalyticsService &)> &call) {
    std::shared_ptr<AnalyticsService> service = getter();
    if (!service) return;
    fireAndForget(call(*service), QStringLiteral("analytics: "));
}

QString kindNameOf(MediaKind kind) { return QString::fromLatin1(mediaKindName(kind)); }

bool isFailure(DownloadItemStatus status) {
    return status == DownloadItemStatus::failed || status == DownloadItemStatus::integrityFailed;
}

// Prefers the specific error code and falls back to the name of the stage that failed, so a Fail
// event carries a code either way.
QString failureCodeOf(const DownloadItem &item) {
    const DownloadFailureStage stage = downloadFailureStage(item);
    return downloadFailureErrorCode(item, stage).value_or(downloadFailureStageName(stage));
}

} // namespace

QString normalizeRailId(const QString &railId) {
    static const QRegularExpression allowed(QStringLiteral("^[a-z_-]+$"));
    QStringList kept;
    for (const QString &part : railId.split(QLatin1Char(':'))) {
        // A bad part is dropped whole rather than cleaned: "home:Top 10:new" becomes "home:new",
        // because the middle part has capitals, a space and digits.
        if (part.size() >= 1 && part.size() <= 32 && allowed.match(part).hasMatch()) kept << part;
    }
    return kept.isEmpty() ? QStringLiteral("rail") : kept.join(QLatin1Char(':'));
}

MediaImpressionSampler::MediaImpressionSampler(Random random, AnalyticsGetter analytics)
    : m_random(random ? std::move(random) : Random([] { return QRandomGenerator::global()->generateDouble(); })),
      m_analytics(orSlot(std::move(analytics))) {}

void MediaImpressionSampler::onCardBuilt(const QString &kind, const QString &itemId, int position, const QString &railId) {
    const QString rail = normalizeRailId(railId);
    // Bounds memory by forgetting everything at 5000 keys. Cards seen earlier then count as new
    // and are drawn again.
    if (m_seen.size() >= kSeenLimit) m_seen.clear();
    // The zero character cannot occur in a normalized rail, so rail "a" with item "bc" and rail
    // "ab" with item "c" get different keys.
    const QString key = rail + QChar(0) + itemId;
    if (m_seen.contains(key)) return;
    m_seen.insert(key);
    // The key is already stored, so a card that loses the draw is not drawn again on a rebuild. A
    // draw of 0.07 reports, 0.1 does not.
    if (m_random() >= kSampleRate) return;
    report(m_analytics, [=](AnalyticsService &a) { return a.logMediaImpression(kind, position, rail); });
}

MediaImpressionSampler &appImpressionSampler() {
    // Allocated once and not deleted, so it has no destructor to run in the exit order of statics.
    static auto *instance = new MediaImpressionSampler;
    return *instance;
}

PlayFunnelReporter::PlayFunnelReporter(PlaybackController *controller, PhaseGetter phase, AnalyticsGetter analytics,
                                       QObject *parent)
    : QObject(parent), m_controller(controller), m_phase(std::move(phase)), m_analytics(orSlot(std::move(analytics))) {}

void PlayFunnelReporter::attach() {
    if (m_attached) return;
    m_attached = true;
    // An error already on screen was not caused by anything seen from here.
    const PlaybackPhase phase = m_phase();
    if (phase.kind() == PlaybackPhaseKind::failed) m_lastFailure = phase.occurrence();
    if (m_controller) connect(m_controller, &PlaybackController::changed, this, &PlayFunnelReporter::onChanged);
}

void PlayFunnelReporter::onChanged() {
    const PlaybackPhase phase = m_phase();
    if (phase.kind() == PlaybackPhaseKind::requested) {
        const PlayRequestPtr &request = phase.request();
        // Ids are expected to grow from 1. The phase can be announced repeatedly for one request,
        // and an id at or below the last one is a repeat.
        if (!request || request->id <= m_lastRequest) return;
        m_lastRequest = request->id;
        const QString id = request->item.id();
        const QString kind = kindNameOf(request->item.kind());
        report(m_analytics, [=](AnalyticsService &a) { return a.logViewItem(id, kind); });
        return;
    }
    // A failure without a code returns before its occurrence is stored, so the same occurrence can
    // still be reported once a code is there.
    if (phase.kind() != PlaybackPhaseKind::failed || !phase.code() || phase.occurrence() == m_lastFailure) return;
    m_lastFailure = phase.occurrence();
    const QString code = playbackErrorCodeName(*phase.code());
    const QString id = phase.failedItem() ? phase.failedItem()->id() : QString();
    const QString kind = phase.failedItem() ? kindNameOf(phase.failedItem()->kind()) : QString();
    report(m_analytics, [=](AnalyticsService &a) { return a.logPlaybackFailed(code, id, kind); });
}

DownloadAnalyticsReporter::DownloadAnalyticsReporter(const DownloadSnapshot &initial, DownloadStore *store,
                                                     AnalyticsGetter analytics, QObject *parent)
    : QObject(parent), m_store(store), m_analytics(orSlot(std::move(analytics))) {
    for (const DownloadItemPtr &item : initial) {
        // Items known at construction are not fresh, even while resolving, so downloads carried
        // over from before log no second Start.
        if (item) m_seen.insert(item->id, {false, item->status, kindNameOf(item->kind)});
    }
}

void DownloadAnalyticsReporter::start() {
    if (m_subscription || !m_store) return;
    m_subscription = connect(m_store, &DownloadStore::snapshots, this, &DownloadAnalyticsReporter::onItems);
}

void DownloadAnalyticsReporter::onItems(const DownloadSnapshot &items) {
    auto log = [this](DownloadAnalyticsAction action, std::optional<QString> code, QString kind) {
        report(m_analytics, [=](AnalyticsService &a) { return a.logDownload(action, code, kind); });
    };
    QSet<QString> present;
    for (const DownloadItemPtr &itemPtr : items) {
        if (!itemPtr) continue;
        const DownloadItem &item = *itemPtr;
        // Copied out because the insert below overwrites the entry, and the decisions after it
        // need the old status.
        const std::optional<Seen> prev = m_seen.contains(item.id) ? std::optional<Seen>(m_seen.value(item.id)) : std::nullopt;
        const bool resolving = item.status == DownloadItemStatus::resolving;
        // Fresh survives only while the item keeps resolving. The first other status stores false,
        // which is why the checks below read prev->fresh.
        const bool fresh = resolving ? (prev ? prev->fresh : true) : false;
        const QString kind = kindNameOf(item.kind);
        // Stored before the early exits, so the next snapshot is compared with this one even when
        // nothing is logged.
        m_seen.insert(item.id, {fresh, item.status, kind});
        present.insert(item.id);
        if ((prev && prev->status == item.status) || resolving) continue;
        // A known item whose start is already settled can log only Complete or Fail. Going from
        // failed back to queued logs nothing, and failed to integrityFailed is not a second
        // failure.
        if (prev && !prev->fresh) {
            if (prev->status == DownloadItemStatus::resolving) continue;
            if (item.status == DownloadItemStatus::done) {
                log(DownloadAnalyticsAction::Complete, std::nullopt, kind);
            } else if (isFailure(item.status) && !isFailure(prev->status)) {
                log(DownloadAnalyticsAction::Fail, failureCodeOf(item), kind);
            }
            continue;
        }
        // From here the item is either new in this snapshot or was fresh and has just left
        // resolving.
        const bool wasFresh = prev && prev->fresh;
        if (item.status == DownloadItemStatus::queued || item.status == DownloadItemStatus::downloading) {
            log(DownloadAnalyticsAction::Start, std::nullopt, kind);
        } else if (wasFresh && item.status == DownloadItemStatus::done) {
            // Resolving can turn into done between two snapshots. Both events go out so that the
            // Complete has its Start.
            log(DownloadAnalyticsAction::Start, std::nullopt, kind);
            log(DownloadAnalyticsAction::Complete, std::nullopt, kind);
        } else if (isFailure(item.status) && (wasFresh || item.error == QStringLiteral("no download url"))) {
            log(DownloadAnalyticsAction::Start, std::nullopt, kind);
            log(DownloadAnalyticsAction::Fail, failureCodeOf(item), kind);
        }
    }
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // An item that vanishes while resolving is forgotten silently. Otherwise the remembered
        // kind is used, since the item itself is gone.
        if (it->status != DownloadItemStatus::resolving) log(DownloadAnalyticsAction::Delete, std::nullopt, it->type);
        it = m_seen.erase(it);
    }
}

} // namespace vel

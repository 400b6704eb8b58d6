/*
 * Turns downloads that enter a failed state into small JSON reports and hands them to a sender.
 * DownloadFailureReporter compares each store snapshot with the statuses remembered from the one
 * before, and starts at most one report per item and retry count. The free functions derive the
 * body from the item: the stage is worked out first, and the error code builds on it. Where a
 * consent function is set, it is asked before the send, and errors of a report are swallowed.
 */
#include "core/downloads/download_failure_reports.h"

#include "core/build_config.h"
#include "core/downloads/download_engine.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/platform/platform_capabilities.h"
#include "core/utils/async.h"

#include <QRegularExpression>

namespace vel {

namespace {

bool isReportedFailure(DownloadItemStatus status) {
    return status == DownloadItemStatus::failed || status == DownloadItemStatus::integrityFailed;
}

// At most `limit` UTF-16 units, never ending inside a surrogate pair.
QString cut(const QString &text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype end = limit;
    // When the last unit kept is the first half of a pair, it is dropped too: a limit of 32 that
    // falls inside an emoji gives 31 units.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    return text.left(end);
}

// Expects text that is already lower-cased, as downloadFailureErrorCode passes it, because the
// literals are matched with case. Unknown text gives nothing, and the report then carries no
// error_code.
std::optional<QString> transferCode(const QString &error) {
    if (error == QLatin1String("network error")) return QStringLiteral("fetch_blocked");
    if (error.contains(QLatin1String("opfs is not available"))) return QStringLiteral("opfs_unavailable");
    if (error.contains(QLatin1String("could not open opfs file"))) return QStringLiteral("opfs_open_failed");
    if (error == QLatin1String("write failed")) return QStringLiteral("opfs_write_failed");
    if (error.contains(QLatin1String("empty response body"))) return QStringLiteral("empty_body");
    // These broad fragments are tried last, so an OPFS text that also mentions a timeout keeps its
    // OPFS code.
    if (error.contains(QLatin1String("socketexception")) || error.contains(QLatin1String("connection"))
        || error.contains(QLatin1String("timed out")) || error.contains(QLatin1String("timeout"))) {
        return QStringLiteral("network_error");
    }
    return std::nullopt;
}

} // namespace

QString downloadFailureStageName(DownloadFailureStage stage) {
    switch (stage) {
    case DownloadFailureStage::auth: return QStringLiteral("auth");
    case DownloadFailureStage::integrity: return QStringLiteral("integrity");
    case DownloadFailureStage::resolve: return QStringLiteral("resolve");
    case DownloadFailureStage::storage: return QStringLiteral("storage");
    case DownloadFailureStage::transfer: return QStringLiteral("transfer");
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // warn when a new stage is not handled.
    return QStringLiteral("transfer");
}

// The first rule that matches wins, so the order of the tests is part of the result. An item with
// status 410 and the error "timed out" is an auth failure, while status 500 with the same text
// falls through to transfer.
DownloadFailureStage downloadFailureStage(const DownloadItem &item) {
    if (item.status == DownloadItemStatus::integrityFailed) return DownloadFailureStage::integrity;
    if (item.error == QStringLiteral("no download url")) return DownloadFailureStage::resolve;
    const QString error = item.error.value_or(QString()).toLower();
    // The store's own full-disk failure is a storage failure too, whatever the
    // server answered before the write failed.
    if (item.error == diskFullError() || error.contains(QLatin1String("storage full"))
        || error.contains(QLatin1String("insufficient storage")) || error.contains(QLatin1String("ephemeral"))) {
        return DownloadFailureStage::storage;
    }
    if (item.lastHttpStatus && isAuthErrorStatus(*item.lastHttpStatus)) return DownloadFailureStage::auth;
    if (error.contains(QLatin1String("url expired"))) return DownloadFailureStage::auth;
    // The wording alone is enough here: an item whose status is plain failed still counts as an
    // integrity failure.
    if (error.contains(QLatin1String("did not match the expected size"))) return DownloadFailureStage::integrity;
    return DownloadFailureStage::transfer;
}

std::optional<QString> downloadFailureErrorCode(const DownloadItem &item, DownloadFailureStage stage) {
    const QString error = item.error.value_or(QString()).toLower();
    // A known HTTP status beats the stage: 404 gives "http_404" whatever the error text says. The
    // texts below matter only when no server answer was recorded.
    if (item.lastHttpStatus) return QStringLiteral("http_") + QString::number(*item.lastHttpStatus);
    switch (stage) {
    case DownloadFailureStage::resolve: return QStringLiteral("no_download_url");
    case DownloadFailureStage::storage:
        // Whatever brought the item to the storage stage without the word "ephemeral" is reported
        // as full, the store's own "disk full" included.
        return error.contains(QLatin1String("ephemeral")) ? QStringLiteral("storage_ephemeral")
                                                          : QStringLiteral("storage_full");
    case DownloadFailureStage::auth: return QStringLiteral("url_expired");
    case DownloadFailureStage::integrity:
        // Relies on the wording of integrityErrorText, which has "checksum" in only one of its two
        // messages.
        return error.contains(QLatin1String("checksum")) ? QStringLiteral("checksum_mismatch")
                                                         : QStringLiteral("size_mismatch");
    case DownloadFailureStage::transfer: return transferCode(error);
    }
    return std::nullopt;
}

std::optional<QString> downloadFailureKind(const DownloadItem &item) {
    // A series item with an episode number is a single episode; without one it falls to the switch
    // and is reported as "series".
    if (item.kind == MediaKind::Series && item.episodeNumber) return QStringLiteral("episode");
    switch (item.kind) {
    case MediaKind::Song: return QStringLiteral("song");
    case MediaKind::Album: return QStringLiteral("album");
    case MediaKind::Movie: return QStringLiteral("movie");
    case MediaKind::Series: return QStringLiteral("series");
    case MediaKind::Podcast: return QStringLiteral("podcast");
    // An artist has no label, so the body leaves the "kind" key out.
    case MediaKind::Artist: return std::nullopt;
    }
    return std::nullopt;
}

QString downloadFailurePlatform() { return QStringLiteral("linux"); }

// An empty result is not a refusal: report() asks only when it holds a function, and otherwise
// sends without asking.
std::optional<DownloadFailureConsent> downloadFailureConsentGate(DownloadFailureConsent consent) {
    if (kPlatformCapabilities.shareAnalyticsCoversErrorReportsOnly) return consent;
    return std::nullopt;
}

// Optional values that are missing or out of bounds are left out instead of being sent as null,
// while long texts are cut and the retry count is clamped, so 73 retries are sent as 50.
Json downloadFailureReportBody(const DownloadItem &item, const std::optional<QString> &appVersion) {
    static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9.-]+$"));
    static const QRegularExpression enginePattern(QStringLiteral("^[a-z0-9_]{1,32}$"));
    const DownloadFailureStage stage = downloadFailureStage(item);
    Json body = Json::object();
    body["media_id"] = json::toStd(cut(item.mediaId, 190));
    body["stage"] = json::toStd(downloadFailureStageName(stage));
    body["retry_count"] = std::clamp(item.retryCount, 0, 50);
    if (const auto kind = downloadFailureKind(item)) body["kind"] = json::toStd(*kind);
    if (item.lastHttpStatus && *item.lastHttpStatus >= 100 && *item.lastHttpStatus <= 599) {
        body["http_status"] = *item.lastHttpStatus;
    }
    if (const auto code = downloadFailureErrorCode(item, stage)) body["error_code"] = json::toStd(*code);
    body["platform"] = json::toStd(downloadFailurePlatform());
    if (appVersion) body["app_version"] = json::toStd(cut(*appVersion, 32));
    // A host with a colon or a slash fails the pattern and drops the key, so a port or a path
    // cannot slip into the report.
    if (item.sourceHost && hostPattern.match(*item.sourceHost).hasMatch()) {
        body["url_host"] = json::toStd(cut(*item.sourceHost, 253));
    }
    if (stage == DownloadFailureStage::integrity) {
        // The two sizes go together or not at all. For a checksum mismatch they come out equal,
        // since the digest is compared only once the sizes agree.
        if (item.measuredBytes && *item.measuredBytes >= 0 && item.expectedBytes > 0) {
            body["expected_bytes"] = item.expectedBytes;
            body["actual_bytes"] = *item.measuredBytes;
        }
        if (item.transport && enginePattern.match(*item.transport).hasMatch()) {
            body["engine"] = json::toStd(*item.transport);
        }
    }
    return body;
}

DownloadFailureReporter::DownloadFailureReporter(DownloadStore &store, Sender sender,
                                                 std::optional<DownloadFailureConsent> consent, QObject *parent)
    : QObject(parent), m_store(store), m_sender(std::move(sender)), m_consent(std::move(consent)) {
    // The items present now are the baseline: one that has already failed is not reported unless
    // it leaves the failed state and fails again.
    for (const auto &item : m_store.items()) m_last.insert(item->id, item->status);
}

void DownloadFailureReporter::start() {
    // A second connect would run onSnapshot twice for each snapshot.
    if (m_started) return;
    m_started = true;
    connect(&m_store, &DownloadStore::snapshots, this, &DownloadFailureReporter::onSnapshot);
}

void DownloadFailureReporter::onSnapshot(const DownloadSnapshot &items) {
    // The new statuses are collected apart and replace m_last only after the loop, so each
    // comparison is against the previous snapshot, and items that left the store are forgotten.
    QHash<QString, DownloadItemStatus> next;
    for (const auto &item : items) {
        next.insert(item->id, item->status);
        const auto before = m_last.constFind(item->id);
        if (!isReportedFailure(item->status)) continue;
        if (before == m_last.constEnd()) {
            // An item that first appears as failed shows no transition, as with one restored from
            // an earlier run, and is skipped. A missing download address is the exception, since
            // such an item may fail before a snapshot has shown it in another state.
            if (item->error != QStringLiteral("no download url")) continue;
        } else if (isReportedFailure(*before)) {
            // A move between failed and integrityFailed is still the same failure.
            continue;
        }
        // With the retry count in the key, item "x" that fails at count 1 and again at count 2
        // gives "x#1" and "x#2", two reports; a second failure at the same count gives none.
        const QString key = item->id + QLatin1Char('#') + QString::number(item->retryCount);
        if (m_reported.contains(key)) continue;
        m_reported.insert(key);
        // report() takes the item by value, so its coroutine keeps its own copy after the snapshot
        // is gone.
        fireAndForget(report(*item), QStringLiteral("download failure report: "));
    }
    m_last = next;
}

QCoro::Task<> DownloadFailureReporter::report(DownloadItem item) {
    // Best effort: nothing of a report ever reaches the user or the download.
    try {
        if (m_consent && !(*m_consent)()) co_return;
        const std::optional<QString> version = QString::fromLatin1(build::kAppVersion);
        if (m_consent && !(*m_consent)()) co_return;
        co_await m_sender(downloadFailureReportBody(item, version));
    } catch (...) {
    }
}

DownloadFailureReporter::Sender DownloadFailureReporter::serviceSender() {
    // The lambda captures nothing, because captures of a coroutine lambda live in the lambda
    // object and not in the coroutine. The body is a parameter and so stays alive for the whole
    // request.
    return [](Json body) -> QCoro::Task<> {
        (void)co_await appApiClient().postNoContent(QStringLiteral("/downloads/failures"), body, false);
    };
}

void startAppDownloadFailureReporter(std::optional<DownloadFailureConsent> consent) {
    static DownloadFailureReporter *reporter = nullptr;
    if (reporter) return;
    // Has no parent and is not deleted, so it lives as long as the process. A later call returns
    // above, and its consent function is ignored.
    reporter = new DownloadFailureReporter(downloadStore(), DownloadFailureReporter::serviceSender(), std::move(consent));
    reporter->start();
}

} // namespace vel

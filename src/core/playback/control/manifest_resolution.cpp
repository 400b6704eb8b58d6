/*
 * Finds out what address an item can be played from and brings the current item onto it. The free
 * functions read signed addresses and build an item around a chosen stream; the coordinator
 * fetches manifests through them and drives the engine and the controller's state through its
 * hooks. Its flows resolve first, then test that the item is still current, then install manifest
 * and item and load. A refusal by the service stops playback with an error, while other failures
 * fall back to the item's own source.
 */
#include "manifest_resolution.h"

#include "app_localizations.h"
#include "core/playback/playback_engine.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QTimeZone>
#include <QUrlQuery>

namespace vel {

namespace {

const QString kAmzDate = QStringLiteral("X-Amz-Date");
const QString kAmzExpires = QStringLiteral("X-Amz-Expires");

QDateTime epoch() { return QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()); }

std::optional<qint64> wholeSeconds(const QString &text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<int> digits(QStringView text) {
    // Tested by hand because toInt would also accept a sign or surrounding spaces.
    for (QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    return text.toInt();
}

// "YYYYMMDDTHHMMSSZ"; the separator and the zone letter are not examined.
std::optional<QDateTime> amzDate(const QString &text) {
    if (text.size() != 16) return std::nullopt;
    // For example, "20250102T030405Z" gives 2 January 2025, 03:04:05 UTC; the characters at
    // offsets 8 and 15 are skipped.
    const QStringView v(text);
    const auto year = digits(v.mid(0, 4));
    const auto month = digits(v.mid(4, 2));
    const auto day = digits(v.mid(6, 2));
    const auto hour = digits(v.mid(9, 2));
    const auto minute = digits(v.mid(11, 2));
    const auto second = digits(v.mid(13, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    // Digits alone do not make a date: month 13 or hour 25 gets this far and is turned away here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

MediaSource sourceWithStream(const MediaItem &item, const QUrl &url) {
    const std::optional<MediaSource> &own = item.source();
    // An item without a source still gets one, with a zero duration and only the new address.
    const Micros duration = own ? own->duration() : Micros(0);
    if (item.shape() == MediaShape::Poster)
        return MediaSource(own ? own->audioUrl() : std::nullopt, url, duration);
    return MediaSource(url, own ? own->videoUrl() : std::nullopt, duration);
}

} // namespace

std::optional<QUrl> embeddedStreamUrl(const MediaItem &item) {
    if (!item.source()) return std::nullopt;
    return item.shape() == MediaShape::Poster ? item.source()->videoUrl() : item.source()->audioUrl();
}

std::optional<QDateTime> signedUrlExpiry(const QUrl &url) {
    const QUrlQuery query(url);
    // One of the two parameters is enough to choose this form, so half a pair ends as the epoch
    // below instead of being read as the other form.
    if (!query.hasQueryItem(kAmzDate) && !query.hasQueryItem(kAmzExpires)) {
        if (!query.hasQueryItem(QStringLiteral("expires")) || !query.hasQueryItem(QStringLiteral("signature")))
            return std::nullopt;
        // Unreadable text becomes 0, the epoch, so the address counts as signed and long expired,
        // not as unsigned.
        const qint64 seconds = wholeSeconds(query.queryItemValue(QStringLiteral("expires"))).value_or(0);
        return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    }
    const auto date = amzDate(query.queryItemValue(kAmzDate));
    const auto expires = wholeSeconds(query.queryItemValue(kAmzExpires));
    if (!date || !expires) return epoch();
    // Signed at 12:00:00 with 3600 seconds, the address expires at 13:00:00.
    return date->addSecs(*expires);
}

bool canStartOnEmbeddedSource(const MediaItem &item, bool isTrailer, const QDateTime &now,
                              std::optional<Micros> startAt) {
    const auto url = embeddedStreamUrl(item);
    if (!url || url->scheme().isEmpty()) return false;
    const auto expiry = signedUrlExpiry(*url);
    // An unsigned address has no known end, so the play waits for the manifest.
    if (!expiry) return false;
    // With an expiry of 12:10:00 the last start is just before 12:05:00; at 12:05:00 exactly the
    // answer is already no.
    if (!(now < expiry->addSecs(-kEmbeddedSourceMargin.count()))) return false;
    return startAt.has_value() || isTrailer || item.kind() == MediaKind::Song || item.kind() == MediaKind::Album;
}

bool isSameStreamObject(const QUrl &a, const QUrl &b) {
    // Paths are compared in encoded form, so an encoded slash stays distinct from a real one.
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.path(QUrl::FullyEncoded) == b.path(QUrl::FullyEncoded);
}

PlaybackManifestPtr manifestForEmbeddedPlayback(const PlaybackManifestPtr &manifest, const QUrl &playing) {
    if (!manifest) return manifest;
    const auto expiry = signedUrlExpiry(playing);
    if (!expiry) return manifest;
    // A manifest ending at 13:00 with an address ending at 12:30 is copied with 12:30; one ending
    // at 12:00 is returned as it is. A manifest without an expiry takes the address's.
    if (manifest->expiresAt && *manifest->expiresAt <= *expiry) return manifest;
    return std::make_shared<const PlaybackManifest>(manifest->withExpiresAt(*expiry));
}

MediaItem withStreamUrl(const MediaItem &item, const QUrl &url) {
    return item.copyWith({.source = sourceWithStream(item, url)});
}

QCoro::Task<ManifestResolution> resolveManifestSource(MediaItem item, StreamQuality quality,
                                                      PlaybackService *service, Scheduler &scheduler) {
    ManifestResolution result{{}, item, false};
    if (!service) co_return result;

    // The throttle wait is added to the limit so that it does not use up the time for the answer:
    // 1500 ms of throttle allow 3500 ms in all.
    const Millis throttle = std::chrono::duration_cast<Millis>(service->throttleRemaining(item.id()));
    std::optional<PlaybackManifestPtr> fetched;
    try {
        fetched = co_await awaitWithin(service->manifest(item.id(), true), kResolutionTimeout + throttle, scheduler);
    } catch (const PlaybackStreamLimitExceeded &) {
        throw;
    } catch (const PlaybackAgeRestricted &) {
        throw;
    } catch (...) {
        // Anything else (a time-out, a dead network, a malformed manifest)
        // leaves no manifest: the item plays its own source.
        qCDebug(lcPlayback).noquote() << "no manifest, playing the item's own source:"
                                      << describeException(std::current_exception());
        fetched.reset();
    }
    // The outer optional is empty after a time-out or failure; the inner pointer can be null
    // although the call succeeded.
    if (!fetched || !*fetched) co_return result;

    result.manifest = *fetched;
    if (!result.manifest->variants.isEmpty()) {
        // When no variant is chosen, the manifest is still returned, with the item unchanged and
        // substituted false.
        if (const auto variant = result.manifest->bestFor(quality, preferCellularAudio())) {
            result.item = withStreamUrl(item, variant->url);
            result.substituted = true;
        }
    }
    co_return result;
}

// ---------------------------------------------------------------------------

ManifestResolutionCoordinator::ManifestResolutionCoordinator(Hooks hooks) : m(std::move(hooks)) {}

QCoro::Task<ManifestResolution> ManifestResolutionCoordinator::resolve(MediaItem item) {
    co_return co_await resolveManifestSource(std::move(item), m.quality(), m.service(), *m.scheduler);
}

bool ManifestResolutionCoordinator::isCurrent(const MediaItem &item) const {
    // Ids are compared because the current item may have been replaced by a copy of itself with
    // another address.
    return m.currentItem().id() == item.id();
}

void ManifestResolutionCoordinator::refuse(const QString &text) {
    m.setPlaying(false);
    // The pause is started without waiting for it; the error and the notification follow at once.
    fireAndForget(m.engine->pause(), QStringLiteral("pause after refusal failed: "));
    m.showError(text, PlaybackErrorCode::http4xx);
    m.notify();
}

void ManifestResolutionCoordinator::reactToStreamLimit() { refuse(m.texts()->playbackGateStreamLimitToast()); }

void ManifestResolutionCoordinator::reactToAgeRestriction() { refuse(m.texts()->profileContentBlockedToast()); }

QCoro::Task<> ManifestResolutionCoordinator::resolveAndLoad(MediaItem item, std::optional<Micros> startAt,
                                                            bool manifestResolved, PlaybackManifestPtr resolved) {
    const LifeWatch alive = m_life.watch();
    std::optional<OfflinePlayableSource> offline;
    if (m.offlinePlayback) offline = co_await m.offlinePlayback(item);
    if (!alive) co_return;
    if (offline) {
        if (isCurrent(item)) {
            m.replaceCurrentItem(offline->item);
            m.setManifest(offline->manifest);
            co_await m.loadCurrent(startAt);
            if (!alive) co_return;
        }
        // A downloaded file ends the work here even if the item is no longer current, so no
        // manifest is fetched for it.
        co_return;
    }

    // With manifestResolved true and a null manifest, the caller has already looked and found
    // none; that is not fetched again.
    if (!manifestResolved && !resolved) {
        const std::optional<ManifestResolution> resolved = co_await resolveOrRefuse(item);
        if (!alive) co_return;
        if (!resolved || !isCurrent(item)) co_return;
        const ManifestResolution &resolution = *resolved;
        // loadCurrent is handed only the start position, so manifest and item have to be in place
        // before it runs.
        m.storeManifest(resolution.manifest);
        m.replaceCurrentItem(resolution.item);
        co_await m.loadCurrent(startAt);
        co_return;
    }

    if (!isCurrent(item)) co_return;
    m.storeManifest(resolved);
    m.replaceCurrentItem(item);
    co_await m.loadCurrent(startAt);
}

QCoro::Task<> ManifestResolutionCoordinator::upgradeFromManifest(MediaItem item) {
    const LifeWatch alive = m_life.watch();
    ManifestResolution resolution;
    bool limit = false;
    bool restricted = false;
    try {
        resolution = co_await resolve(item);
        if (!alive) co_return;
    } catch (const PlaybackStreamLimitExceeded &) {
        limit = true;
    } catch (const PlaybackAgeRestricted &) {
        restricted = true;
    }
    if (limit || restricted) {
        if (isCurrent(item)) limit ? reactToStreamLimit() : reactToAgeRestriction();
        co_return;
    }
    // Without a manifest the stream that is already playing is left alone.
    if (!resolution.manifest || !isCurrent(item)) co_return;

    const auto playing = embeddedStreamUrl(m.currentItem());
    const auto fresh = embeddedStreamUrl(resolution.item);
    // The same object under a new signature needs no reload, which would interrupt playback. Only
    // the manifest is installed, its expiry limited to that of the address in use.
    if (!playing || !fresh || isSameStreamObject(*playing, *fresh)) {
        m.setManifest(playing ? manifestForEmbeddedPlayback(resolution.manifest, *playing) : resolution.manifest);
        co_return;
    }
    const Micros at = m.position();
    m.replaceCurrentItem(resolution.item);
    if (m.beginLoad) m.beginLoad(resolution.item.id());
    // The source is present: embeddedStreamUrl gave a value for this item, which it does only when
    // there is one.
    co_await m.engine->load(*resolution.item.source(), at);
    if (!alive) co_return;
    if (!isCurrent(item)) co_return;
    // Asked after the load, so a pause made while it ran is respected.
    if (m.isPlaying()) co_await m.engine->play();
    if (!alive) co_return;
    m.setManifest(resolution.manifest);
}

QCoro::Task<> ManifestResolutionCoordinator::refreshStaleManifestAndResume() {
    co_await reloadAtNotedPosition(m.currentItem(), false);
}

QCoro::Task<> ManifestResolutionCoordinator::retryManifestBackedPlayback() {
    co_await reloadAtNotedPosition(m.currentItem(), true);
}

QCoro::Task<std::optional<ManifestResolution>> ManifestResolutionCoordinator::resolveOrRefuse(MediaItem item) {
    const LifeWatch alive = m_life.watch();
    // Stays empty after a refusal and when the coordinator has gone; callers tell the two apart
    // with their own alive.
    std::optional<ManifestResolution> resolution;
    bool limit = false;
    bool restricted = false;
    try {
        resolution = co_await resolve(item);
        if (!alive) co_return std::optional<ManifestResolution>{};
    } catch (const PlaybackStreamLimitExceeded &) {
        limit = true;
    } catch (const PlaybackAgeRestricted &) {
        restricted = true;
    }
    if (limit || restricted) {
        if (isCurrent(item)) limit ? reactToStreamLimit() : reactToAgeRestriction();
        co_return std::nullopt;
    }
    co_return resolution;
}

QCoro::Task<> ManifestResolutionCoordinator::reloadAtNotedPosition(MediaItem noted, bool retry) {
    const LifeWatch alive = m_life.watch();
    // Noted before the fetch, so the reload returns to where playback stood when it was asked for.
    const Micros at = m.position();
    const std::optional<ManifestResolution> resolved = co_await resolveOrRefuse(noted);
    if (!alive) co_return;
    if (!resolved || !isCurrent(noted)) co_return;
    const ManifestResolution &resolution = *resolved;
    m.storeManifest(resolution.manifest);
    // A retry loads the engine again even when the manifest gave no other stream, because the
    // previous load ended in an error.
    if (retry) {
        if (resolution.substituted) m.replaceCurrentItem(resolution.item);
        const std::optional<MediaSource> source = resolution.item.source() ? resolution.item.source() : noted.source();
        if (!source) co_return;
        if (m.beginLoad) m.beginLoad(m.currentItem().id());
        co_await m.engine->load(*source, at);
        if (!alive) co_return;
    } else if (resolution.substituted && resolution.item.source()) {
        m.replaceCurrentItem(resolution.item);
        if (m.beginLoad) m.beginLoad(resolution.item.id());
        co_await m.engine->load(*resolution.item.source(), at);
        if (!alive) co_return;
    }
    if (m.isPlaying()) co_await m.engine->play();
    if (!alive) co_return;
    m.notify();
}

} // namespace vel

#include "player_overlay_model.h"

#include "core/crash/crash_reporter.h"
#include "core/format/copy_tables.h"
#include "core/playback/mpv_engine.h"
#include "core/playback/session/external_player.h"
#include "core/utils/text_hash.h"
#include "features/player/audio/audio_body_model.h"
#include "features/player/video/video_chrome_rules.h"
#include "core/format/digits.h"
#include "core/format/localized.h"
#include "core/l10n/app_language.h"
#include "core/playback/control/playback_controller.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "features/details/data/detail_repository.h"
#include "features/details/data/remote_detail_repository.h"

#include "l10n/app_localizations.h"

#include <QFile>
#include <QVariantMap>

namespace vel {

namespace {

const AppLocalizations &overlayTextsFor(const QString &localeName) {
    static const AppLocalizationsEn en;
    static const AppLocalizationsFa fa;
    if (localeName == QLatin1String("fa"))
        return fa;
    return en;
}

QString readAssetResource(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

PlayerOverlayModel::Dependencies processOverlayDependencies() {
    PlayerOverlayModel::Dependencies deps;
    deps.playback = &demoPlayback();
    deps.overlay = &demoPlayerOverlay();
    deps.settings = &demoSettings();
    deps.profileVerdict = [](MediaItem item) { return resolveProfileGateVerdict(std::move(item)); };
    return deps;
}

} // namespace

PlayerOverlayModel::PlayerOverlayModel(QObject *parent) : PlayerOverlayModel(processOverlayDependencies(), parent) {}

PlayerOverlayModel::PlayerOverlayModel(Dependencies deps, QObject *parent)
    : QObject(parent),
      m_deps(std::move(deps)),
      m_playback(*m_deps.playback),
      m_scheduler(m_deps.scheduler ? *m_deps.scheduler : m_playback.scheduler()) {
    connect(&m_playback, &PlaybackController::changed, this, &PlayerOverlayModel::rebuild);
    connect(&m_playback, &PlaybackController::positionChanged, this, &PlayerOverlayModel::onPositionTick);
    if (m_deps.overlay)
        connect(m_deps.overlay, &PlayerOverlayController::changed, this, &PlayerOverlayModel::changed);
    if (m_deps.settings)
        connect(m_deps.settings, &SettingsService::changed, this, &PlayerOverlayModel::rebuild);
    if (const auto *seeking = m_playback.seekDebouncer().isSeeking()) {
        connect(seeking, &ListenableBase::changed, this, [this] {
            if (m_awaitingCommit && !seekPending())
                finishScrub();
        });
    }
    rebuild();
}

PlayerOverlayModel::~PlayerOverlayModel() { unmount(); }

void PlayerOverlayModel::unmount() {
    m_mounted = false;
    m_life.end();
    stopCountdownTimer();
    m_afterFrame.clear();
}

std::optional<QString> PlayerOverlayModel::lyricsAssetFor(const QString &itemId) {
    if (itemId == QLatin1String("sg1"))
        return QStringLiteral(":/assets/lyrics/afterglow.lrc");
    if (itemId == QLatin1String("sg2"))
        return QStringLiteral(":/assets/lyrics/static-bloom.lrc");
    return std::nullopt;
}

std::optional<QString> PlayerOverlayModel::subtitleAssetFor(const QString &itemId) {
    if (itemId == QLatin1String("mv1"))
        return QStringLiteral(":/assets/subs/midnight-circuit.vtt");
    return std::nullopt;
}

QString PlayerOverlayModel::localeName() const {
    return m_deps.localeName ? m_deps.localeName() : appLanguage().resolvedCode();
}

SeekPort PlayerOverlayModel::seekPort() const {
    PlaybackController *playback = &m_playback;
    return SeekPort{[playback] { return playback->duration(); },
                    [playback](double fraction) { playback->seek(fraction); }};
}

void PlayerOverlayModel::afterNextFrame(std::function<void()> callback) {
    if (!m_mounted)
        return;
    m_afterFrame.append(std::move(callback));
    emit frameRequested();
}

void PlayerOverlayModel::frameSwapped() {
    if (m_afterFrame.isEmpty())
        return;
    const auto due = std::exchange(m_afterFrame, {});
    const LifeWatch alive = m_life.watch();
    for (const auto &callback : due) {
        if (!alive || !m_mounted)
            return;
        callback();
    }
}

void PlayerOverlayModel::setProducingFrames(bool on) {
    if (on == m_producingFrames)
        return;
    m_producingFrames = on;
    emit producingFramesChanged();
}

std::optional<EpisodeLocation> PlayerOverlayModel::locate(const MediaItem &item) const {
    if (item.kind() != MediaKind::Series)
        return std::nullopt;
    return locateEpisode(item.id());
}

void PlayerOverlayModel::rebuild() {
    if (!m_mounted)
        return;
    const auto pending = m_playback.phase().pendingItem();
    if (pending) {
        m_episodeTick.reset();
        m_pendingItem = pending;
        m_body = Body::Pending;
        emit changed();
        return;
    }
    m_pendingItem.reset();
    const MediaItem item = m_playback.currentItem();
    const QString id = item.id();
    if (id.isEmpty()) {
        m_item.reset();
        m_location.reset();
        m_body = Body::None;
        emit changed();
        return;
    }
    m_item = item;
    if (m_lastItemId != id) {
        m_lastItemId = id;
        m_dismissedError.reset();
        if (countdownShowing())
            afterNextFrame([this] { cancelAutoAdvance(); });
    }
    m_quality.ensure(item, m_playback.resolvedManifest(), m_playback.streamingQuality());
    m_location = locate(item);
    if (m_adjacencyItemId && *m_adjacencyItemId != id)
        m_adjacencyItemId.reset();
    if (m_playback.hasStarted() && item.kind() == MediaKind::Series && !m_location && m_adjacencyItemId != id) {
        m_adjacencyItemId = id;
        fireAndForget(resolveAdjacency(id), QStringLiteral("player: episode adjacency: "));
    }
    m_previous = m_location ? previousEpisodeLocation(*m_location) : std::nullopt;
    m_next = m_location ? nextEpisodeLocation(*m_location) : std::nullopt;
    const auto lines = videoTitleLines(item, m_location, localeName());
    m_title1 = lines.line1;
    m_title2 = lines.line2.value_or(QString());

    const MediaKind kind = item.kind();
    if (kind == MediaKind::Movie || kind == MediaKind::Series) {
        m_body = Body::Video;
        if (m_location) {
            m_episodeTick = std::make_pair(item, *m_location);
            onEpisodeProgress(id, *m_location);
        } else {
            m_episodeTick.reset();
        }
    } else {
        m_body = Body::Audio;
        m_episodeTick.reset();
        ensureLyrics(item);
    }
    emit changed();
    emit positionStateChanged();
}

void PlayerOverlayModel::onPositionTick() {
    const SkipKind skip = skipKind();
    const bool end = inEndWindow();
    if (skip != m_lastSkip || end != m_lastEndWindow) {
        m_lastSkip = skip;
        m_lastEndWindow = end;
        emit positionStateChanged();
    }
    if (!m_episodeTick || !m_mounted || !m_producingFrames)
        return;
    if (m_playback.currentItem().id() != m_episodeTick->first.id())
        return;
    const auto tick = *m_episodeTick;
    onEpisodeProgress(tick.first.id(), tick.second);
}

bool PlayerOverlayModel::inAutoAdvanceWindow() const {
    const Micros duration = m_playback.duration();
    if (duration.count() <= 0)
        return false;
    const Micros window = std::chrono::seconds(m_autoAdvanced ? kCountdownAfterAdvance : kCountdown);
    return duration - m_playback.position() <= window;
}

void PlayerOverlayModel::onEpisodeProgress(const QString &itemId, const EpisodeLocation &location) {
    if (m_scrubbing)
        return;
    m_episodeProgress.insert(itemId, m_playback.progress());
    if (countdownShowing() && m_countdownItemId != itemId) {
        afterNextFrame([this] { cancelAutoAdvance(); });
    } else {
        const bool autoplay = m_deps.settings ? m_deps.settings->autoplayNextEpisode() : true;
        if (autoplay && !countdownShowing() && m_autoAdvanceOfferedId != itemId && inAutoAdvanceWindow()) {
            if (const auto next = nextEpisodeLocation(location))
                afterNextFrame([this, itemId, target = *next] { startAutoAdvance(itemId, target); });
        }
    }
    const bool autoSkip = (m_deps.settings && m_deps.settings->autoSkipIntro()) || m_autoAdvanced;
    const Micros position = m_playback.position();
    const Episode &episode = location.episode();
    const bool intro = autoSkip && m_introSkippedId != itemId && isInIntroWindow(episode, position);
    const bool recap = autoSkip && m_recapSkippedId != itemId && isInRecapWindow(episode, position);
    const SeekPort port = seekPort();
    if (intro && recap) {
        m_introSkippedId = itemId;
        m_recapSkippedId = itemId;
        afterNextFrame([port, location] { skipPastIntroAndRecapSeek(port, location); });
    } else if (intro) {
        m_introSkippedId = itemId;
        afterNextFrame([port, location] { skipIntroSeek(port, location); });
    } else if (recap) {
        m_recapSkippedId = itemId;
        afterNextFrame([port, location] { skipRecapSeek(port, location); });
    }
}

void PlayerOverlayModel::startAutoAdvance(const QString &itemId, const EpisodeLocation &next) {
    if (m_autoAdvanceTarget && m_autoAdvanceTarget->episode().id() == next.episode().id())
        return;
    stopCountdownTimer();
    m_autoAdvanceOfferedId = itemId;
    m_countdownItemId = itemId;
    m_autoAdvanceTarget = next;
    m_countdownSeconds = m_autoAdvanced ? kCountdownAfterAdvance : kCountdown;
    emit changed();
    const QString locale = localeName();
    const AppLocalizations &texts = overlayTextsFor(locale);
    emit announcementRequested(texts.playerOverlayCountdownAnnouncement(
        next.episode().title(), localizeDigits(QString::number(*m_countdownSeconds), locale)));
    const LifeWatch alive = m_life.watch();
    m_countdownTimer = m_scheduler.periodic(Millis(1000), [this, alive, itemId] {
        if (!alive)
            return;
        onCountdownTick(itemId);
    });
}

void PlayerOverlayModel::onCountdownTick(const QString &itemId) {
    if (m_playback.currentItem().id() != itemId) {
        stopCountdownTimer();
        if (m_mounted)
            cancelAutoAdvance();
        return;
    }
    const int left = m_countdownSeconds.value_or(1);
    if (left <= 1) {
        stopCountdownTimer();
        m_autoAdvanceTarget.reset();
        m_countdownSeconds.reset();
        m_autoAdvanced = true;
        emit changed();
        if (m_deps.playNextEpisode)
            m_deps.playNextEpisode();
        else
            fireAndForget(m_playback.playNextEpisode(), QStringLiteral("player: next episode: "));
        return;
    }
    m_countdownSeconds = left - 1;
    emit changed();
}

void PlayerOverlayModel::stopCountdownTimer() {
    m_countdownTimer.cancel();
    m_countdownTimer = {};
}

void PlayerOverlayModel::cancelAutoAdvance() {
    stopCountdownTimer();
    if (!m_autoAdvanceTarget)
        return;
    m_autoAdvanceTarget.reset();
    m_countdownSeconds.reset();
    m_countdownItemId.reset();
    emit changed();
}

void PlayerOverlayModel::playNowFromAutoAdvance() {
    if (!m_autoAdvanceTarget)
        return;
    stopCountdownTimer();
    m_autoAdvanceTarget.reset();
    m_countdownSeconds.reset();
    m_autoAdvanced = true;
    emit changed();
    if (m_deps.playNextEpisode)
        m_deps.playNextEpisode();
    else
        fireAndForget(m_playback.playNextEpisode(), QStringLiteral("player: next episode: "));
}

bool PlayerOverlayModel::handleBack() {
    if (m_deps.overlay && !m_deps.overlay->isOpen())
        return false;
    if (countdownShowing()) {
        cancelAutoAdvance();
        return true;
    }
    close();
    return true;
}

void PlayerOverlayModel::close() {
    if (m_deps.overlay)
        m_deps.overlay->close();
}

void PlayerOverlayModel::playEpisode(const EpisodeLocation &location) {
    cancelAutoAdvance();
    playEpisodeGated(episodeMediaItem(location.series, location.episode(), overlayTextsFor(localeName())));
}

void PlayerOverlayModel::playPreviousEpisode() {
    if (m_previous)
        playEpisode(*m_previous);
}

void PlayerOverlayModel::playNextEpisodeCard() {
    if (m_next)
        playEpisode(*m_next);
}

void PlayerOverlayModel::playEpisodeAt(int seasonIndex, int episodeIndex) {
    if (!m_location)
        return;
    const auto &seasons = m_location->series.seasons();
    if (seasonIndex < 0 || seasonIndex >= seasons.size())
        return;
    if (episodeIndex < 0 || episodeIndex >= seasons.at(seasonIndex).episodes().size())
        return;
    playEpisode(EpisodeLocation{m_location->series, seasonIndex, episodeIndex});
}

QVariantList PlayerOverlayModel::episodeRows() const {
    QVariantList out;
    if (!m_location)
        return out;
    const AppLocalizations &texts = overlayTextsFor(localeName());
    const auto &seasons = m_location->series.seasons();
    for (int s = 0; s < seasons.size(); ++s) {
        const auto &episodes = seasons.at(s).episodes();
        for (int e = 0; e < episodes.size(); ++e) {
            const Episode &episode = episodes.at(e);
            out.append(QVariantMap{
                {QStringLiteral("season"), s},
                {QStringLiteral("episode"), e},
                {QStringLiteral("label"),
                 joinIsolated({texts.playerControlsSeason(seasons.at(s).number()),
                               texts.playerControlsEpisodeRow(episode.episodeNumber(), episode.title())},
                              QStringLiteral(" · "), texts)},
                {QStringLiteral("current"), s == m_location->seasonIndex && e == m_location->episodeIndex},
                {QStringLiteral("progress"), progressOf(episode.id())},
                {QStringLiteral("watched"), progressOf(episode.id()) >= 0.9},
                {QStringLiteral("id"), episode.id()},
                {QStringLiteral("rowLabel"),
                 texts.playerControlsEpisodeRow(episode.episodeNumber(), episode.title())},
                {QStringLiteral("seasonLabel"), texts.playerControlsSeason(seasons.at(s).number())},
            });
        }
    }
    return out;
}

void PlayerOverlayModel::playFromQueue(int index, QObject *sheet) {
    const auto upcoming = m_playback.upcomingQueue();
    if (index < 0 || index >= upcoming.size())
        return;
    fireAndForget(runPlayFromQueue(upcoming.at(index), QPointer<QObject>(sheet), sheet != nullptr),
                  QStringLiteral("player: play from queue: "));
}

QCoro::Task<> PlayerOverlayModel::runPlayFromQueue(MediaItem item, QPointer<QObject> sheet, bool guarded) {
    const LifeWatch alive = m_life.watch();
    ProfileGateVerdict verdict = ProfileGateVerdict::Allowed;
    if (m_deps.profileVerdict) {
        auto judging = m_deps.profileVerdict(item);
        verdict = co_await std::move(judging);
    } else if (m_deps.isBlockedForActiveProfile ? m_deps.isBlockedForActiveProfile(item) : m_playback.maturityBlocks(item)) {
        verdict = ProfileGateVerdict::Blocked;
    }
    if (!alive || (guarded && !sheet))
        co_return;
    const AppLocalizations &texts = overlayTextsFor(localeName());
    switch (verdict) {
    case ProfileGateVerdict::Blocked: emit toastRequested(texts.profileContentBlockedToast()); co_return;
    case ProfileGateVerdict::Unverified: emit toastRequested(texts.profileUnverifiedToast()); co_return;
    case ProfileGateVerdict::Allowed: break;
    }
    // The queue may have moved while the profile was asked: play the item
    // itself, wherever it stands now.
    const auto upcoming = m_playback.upcomingQueue();
    for (int i = 0; i < upcoming.size(); ++i) {
        if (upcoming.at(i).id() != item.id())
            continue;
        if (m_playback.playUpcomingAt(i))
            emit queuePlayStarted(sheet);
        co_return;
    }
}

bool PlayerOverlayModel::removeFromQueue(int index, const QString &itemId) {
    const auto upcoming = m_playback.upcomingQueue();
    if (index < 0 || index >= upcoming.size() || upcoming.at(index).id() != itemId)
        return false;
    return m_playback.removeFromQueue(index);
}

void PlayerOverlayModel::cycleRepeat() { m_playback.setRepeatMode(AudioBodyModel::nextRepeatMode(m_playback.repeatMode())); }

void PlayerOverlayModel::lyricSeek(qint64 timeMs) {
    m_playback.cancelPendingSeek();
    const Micros duration = m_playback.duration();
    m_playback.seek(duration.count() <= 0 ? 0.0 : double(Millis(timeMs).count() * 1000) / double(duration.count()));
}

void PlayerOverlayModel::playEpisodeGated(const MediaItem &item) {
    const bool blocked = m_deps.isBlockedForActiveProfile ? m_deps.isBlockedForActiveProfile(item)
                                                          : m_playback.maturityBlocks(item);
    if (blocked) {
        if (m_mounted)
            emit toastRequested(overlayTextsFor(localeName()).profileContentBlockedToast());
        return;
    }
    fireAndForget(m_playback.play(item), QStringLiteral("player: play episode: "));
}

void PlayerOverlayModel::ensureLyrics(const MediaItem &item) {
    const QString id = item.id();
    if (m_lyricsItemId == id)
        return;
    m_lyricsItemId = id;
    // The lines belong to the last item until this one's are read.
    m_lyrics.clear();
    const LifeWatch alive = m_life.watch();
    m_scheduler.singleShot(Millis(0), [this, alive, id] {
        if (!alive || !m_mounted || m_lyricsItemId != id)
            return;
        QList<LyricLine> lines;
        if (const auto asset = lyricsAssetFor(id))
            lines = parseLrc(m_deps.readAsset ? m_deps.readAsset(*asset) : readAssetResource(*asset));
        m_lyrics = lines;
        emit changed();
    });
}

QCoro::Task<> PlayerOverlayModel::resolveAdjacency(QString itemId) {
    if (!m_adjacency) {
        auto seriesForEpisode = m_deps.seriesForEpisode;
        if (!seriesForEpisode) {
            seriesForEpisode = [](QString episodeId) -> QCoro::Task<std::optional<SeriesDetail>> {
                if (!appDetailRepository())
                    co_return std::nullopt;
                EpisodeAdjacencyClient client;
                co_return co_await client.seriesForEpisode(episodeId);
            };
        }
        m_adjacency = std::make_unique<LiveEpisodeAdjacency>(seriesForEpisode);
    }
    const LifeWatch alive = m_life.watch();
    const bool located = co_await m_adjacency->ensureLocatable(itemId);
    if (located && alive && m_mounted)
        rebuild();
}

QVariantList PlayerOverlayModel::qualityOptions() const {
    QVariantList out;
    const auto &manifest = m_playback.resolvedManifest();
    if (!manifest)
        return out;
    for (const auto &v : manifest->distinctVariants())
        out.append(qualityLabel(v.quality));
    return out;
}

int PlayerOverlayModel::selectedQualityIndex() const {
    const auto &manifest = m_playback.resolvedManifest();
    if (!manifest)
        return -1;
    const auto current = m_playback.currentVariant() ? m_playback.currentVariant() : m_quality.selected();
    if (!current)
        return -1;
    return int(manifest->distinctVariants().indexOf(*current));
}

void PlayerOverlayModel::selectQuality(int index) {
    const auto &manifest = m_playback.resolvedManifest();
    if (!manifest)
        return;
    const auto variants = manifest->distinctVariants();
    if (index < 0 || index >= variants.size())
        return;
    m_quality.setSelected(variants.at(index));
    emit changed();
    fireAndForget(m_playback.setQuality(variants.at(index)), QStringLiteral("player: quality: "));
}

QVariantList PlayerOverlayModel::subtitleOptions() const {
    QVariantList out;
    const auto &manifest = m_playback.resolvedManifest();
    if (!manifest)
        return out;
    const QString locale = localeName();
    for (const auto &s : manifest->subtitles)
        out.append(localizedLanguageName(locale, s.language));
    return out;
}

int PlayerOverlayModel::selectedSubtitleIndex() const {
    const auto &manifest = m_playback.resolvedManifest();
    const auto current = m_playback.selectedSubtitle();
    if (!manifest || !current)
        return -1;
    return int(manifest->subtitles.indexOf(*current));
}

void PlayerOverlayModel::selectSubtitle(int index) {
    const auto &manifest = m_playback.resolvedManifest();
    std::optional<ManifestSubtitle> track;
    if (manifest && index >= 0 && index < manifest->subtitles.size())
        track = manifest->subtitles.at(index);
    emit changed();
    fireAndForget(m_playback.setSubtitle(std::nullopt, track), QStringLiteral("player: subtitle: "));
}

bool PlayerOverlayModel::canToggleSubtitles() const {
    return m_item && subtitleAssetFor(m_item->id()).has_value();
}

void PlayerOverlayModel::toggleSubtitles() {
    if (!m_item)
        return;
    const auto asset = subtitleAssetFor(m_item->id());
    if (!asset)
        return;
    m_subtitlesOn = !m_subtitlesOn;
    emit changed();
    std::optional<QString> text;
    if (m_subtitlesOn)
        text = m_deps.readAsset ? m_deps.readAsset(*asset) : readAssetResource(*asset);
    fireAndForget(m_playback.setSubtitle(text), QStringLiteral("player: subtitles: "));
}

bool PlayerOverlayModel::showError() const {
    return m_playback.errorMessage().has_value() && m_dismissedError != m_playback.errorOccurrence();
}

QString PlayerOverlayModel::errorMessage() const { return showError() ? *m_playback.errorMessage() : QString(); }

void PlayerOverlayModel::dismissError() {
    m_dismissedError = m_playback.errorOccurrence();
    emit changed();
}

void PlayerOverlayModel::retry() {
    if (m_retrying)
        return;
    fireAndForget(runRetry(), QStringLiteral("player: retry: "));
}

QCoro::Task<> PlayerOverlayModel::runRetry() {
    const LifeWatch alive = m_life.watch();
    m_retrying = true;
    emit changed();
    std::exception_ptr failure;
    try {
        if (m_deps.retryPlay) {
            co_await m_deps.retryPlay();
        } else if (m_item) {
            co_await m_playback.play(*m_item, retryPosition(*m_item));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_retrying = false;
    emit changed();
    if (failure)
        reportFailure(QStringLiteral("player: retry failed: "), failure);
}

// An item that failed midway goes on from where it stopped, as the automatic
// retries do; one that never got going starts where it was asked to.
std::optional<Micros> PlayerOverlayModel::retryPosition(const MediaItem &item) const {
    if (m_playback.currentItem().id() != item.id()) return std::nullopt;
    const Micros at = m_playback.positionToPersist();
    if (at <= Micros(0)) return std::nullopt;
    return at;
}

void PlayerOverlayModel::reportFailure(const QString &prefix, std::exception_ptr error) {
    qWarning().noquote() << prefix + describeException(error);
    fireAndForget(crashReporter().recordError(error, std::nullopt, false), QStringLiteral("player: crash report: "));
}

QObject *PlayerOverlayModel::videoController() const {
    return m_playback.nativeVideoController();
}

bool PlayerOverlayModel::shuffleEnabled() const { return m_playback.queue().shuffleEnabled(); }

bool PlayerOverlayModel::canOpenInAnotherPlayer() const {
    if (!m_item)
        return false;
    if (m_deps.handoffFor)
        return m_deps.handoffFor(m_item->id()).has_value();
    return externalPlayerHandoff().isAvailable();
}

void PlayerOverlayModel::openInAnotherPlayer() {
    if (m_opening || !m_item)
        return;
    std::optional<std::function<QCoro::Task<>()>> action;
    if (m_deps.handoffFor) {
        action = m_deps.handoffFor(m_item->id());
    } else if (auto banner = externalPlayerHandoff().bannerActionFor(m_item->id())) {
        auto run = *banner;
        // The outcome is not shown; the minted address never leaves the hand-off.
        action = [run]() -> QCoro::Task<> { (void)co_await run(); };
    }
    if (!action)
        return;
    fireAndForget(runOpen(*action), QStringLiteral("player: open in another player: "));
}

QCoro::Task<> PlayerOverlayModel::runOpen(std::function<QCoro::Task<>()> action) {
    const LifeWatch alive = m_life.watch();
    m_opening = true;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_opening = false;
    emit changed();
    if (failure)
        reportFailure(QStringLiteral("player: open in another player failed: "), failure);
}

PlaybackNotice PlayerOverlayModel::notice() const {
    return chooseNotice(showError(), m_playback.hasDecodeStepDownNotice(), m_playback.hasDecodeStruggleNotice());
}

QString PlayerOverlayModel::stepDownLabel() const {
    const auto notice = m_playback.decodeStepDownNotice();
    return notice ? qualityLabel(notice->to.quality) : QString();
}

bool PlayerOverlayModel::struggleHasLighter() const {
    const auto notice = m_playback.decodeStruggleNotice();
    return notice && notice->lighter.has_value();
}

QString PlayerOverlayModel::countdownLabel() const {
    return m_autoAdvanceTarget ? autoAdvanceLabel(*m_autoAdvanceTarget, localeName()) : QString();
}

QVariantList PlayerOverlayModel::qmlLyrics() const {
    QVariantList out;
    for (const auto &line : m_lyrics)
        out.append(QVariantMap{{QStringLiteral("timeMs"), line.timeMs()}, {QStringLiteral("text"), line.text}});
    return out;
}

PlayerOverlayModel::SkipKind PlayerOverlayModel::skipKind() const {
    if (!m_location || countdownShowing())
        return SkipKind::None;
    const Micros position = m_playback.position();
    if (isInIntroWindow(m_location->episode(), position))
        return SkipKind::Intro;
    if (isInRecapWindow(m_location->episode(), position))
        return SkipKind::Recap;
    return SkipKind::None;
}

bool PlayerOverlayModel::inEndWindow() const {
    return m_location && inEpisodeEndWindow(m_playback.duration(), m_playback.position());
}

void PlayerOverlayModel::skipIntro() {
    if (m_location)
        skipIntroSeek(seekPort(), *m_location);
}

void PlayerOverlayModel::skipRecap() {
    if (m_location)
        skipRecapSeek(seekPort(), *m_location);
}

void PlayerOverlayModel::scrubStart() {
    // The last drag's seek lands (and ends that scrub) before the new drag
    // moves anything.
    if (m_awaitingCommit)
        m_playback.flushPendingSeek();
    m_awaitingCommit = false;
    m_scrubbing = true;
}

bool PlayerOverlayModel::seekPending() const {
    const auto *seeking = m_playback.seekDebouncer().isSeeking();
    return seeking && seeking->value();
}

void PlayerOverlayModel::scrubEnd() {
    if (seekPending()) {
        m_awaitingCommit = true;
        return;
    }
    finishScrub();
}

void PlayerOverlayModel::finishScrub() {
    m_awaitingCommit = false;
    m_scrubbing = false;
    onPositionTick();
}

QVariant PlayerOverlayModel::episodeCard(const std::optional<EpisodeLocation> &location, bool isNext) const {
    if (!location)
        return {};
    const Episode &e = location->episode();
    const auto series = seriesCatalogItem(location->series);
    const QString locale = localeName();
    const AppLocalizations &texts = overlayTextsFor(locale);
    const QString season = localizeDigits(QString::number(e.seasonNumber()), locale);
    const QString number = localizeDigits(QString::number(e.episodeNumber()), locale);
    const QString label = isNext ? texts.playerOverlayNextEpisodeLabel(season, number, e.title())
                                 : texts.playerOverlayPreviousEpisodeLabel(season, number, e.title());
    QString artwork = e.artworkUrl().value_or(QString());
    if (artwork.isEmpty() && series)
        artwork = series->artworkUrl().value_or(QString());
    return QVariantMap{
        {QStringLiteral("id"), e.id()},
        {QStringLiteral("title"), e.title()},
        {QStringLiteral("code"), seasonEpisodeCode(e.seasonNumber(), e.episodeNumber(), locale)},
        {QStringLiteral("label"), label},
        {QStringLiteral("artworkUrl"), artwork},
        {QStringLiteral("artSeed"), series ? qint64(series->artSeed()) : qint64(stableTextHash(e.id()))},
    };
}

QVariant PlayerOverlayModel::qmlPendingItem() const {
    return m_pendingItem ? QVariant::fromValue(*m_pendingItem) : QVariant();
}

QVariant PlayerOverlayModel::qmlItem() const { return m_item ? QVariant::fromValue(*m_item) : QVariant(); }

} // namespace vel

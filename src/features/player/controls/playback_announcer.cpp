/*
 * Turns playback changes into announcements. Each change signal is read into a Snapshot and
 * compared with m_last; the difference picks at most one text at once, while buffering is told
 * after a delay. Committed seeks and announce() bring texts of their own. They all pass through
 * say(), which spaces them by kGap and holds back one text, and then send(), which hands them to
 * the port or, if that is unsupported, publishes them as live text. Timer callbacks check m_life
 * first, and unmount() ends it along with the timers and connections.
 */
#include "playback_announcer.h"

#include "player_controls_rules.h"

#include "core/format/digits.h"
#include "core/l10n/app_language.h"
#include "core/playback/control/playback_controller.h"

#include "l10n/app_localizations.h"

#include <cmath>

namespace vel {

namespace {
const AppLocalizations &announcerTextsFor(const QString &localeName) {
    static const AppLocalizationsEn en;
    static const AppLocalizationsFa fa;
    if (localeName == QLatin1String("fa"))
        return fa;
    return en;
}
} // namespace

PlaybackAnnouncerState::PlaybackAnnouncerState(QObject *parent)
    : PlaybackAnnouncerState(demoPlayback(), systemScheduler(), nullptr, {}, parent) {}

PlaybackAnnouncerState::PlaybackAnnouncerState(PlaybackController &playback, Scheduler &scheduler,
                                               AnnouncementPort *port, std::function<QString()> localeName,
                                               QObject *parent)
    : QObject(parent), m_playback(playback), m_scheduler(scheduler), m_port(port),
      m_localeName(std::move(localeName)) {
    if (!m_port) {
        m_ownPort = std::make_unique<UnsupportedAnnouncementPort>();
        m_port = m_ownPort.get();
    }
    // Taken before connecting, so the first signal is compared with the state found here and
    // playback already running is not announced.
    m_last = read(std::nullopt);
    connect(&m_playback, &PlaybackController::changed, this, &PlaybackAnnouncerState::onPlayback);
    // A burst of drags, key steps, skips or double taps is told once, where
    // the debounced seek actually went.
    connect(&m_playback, &PlaybackController::seekCommitted, this, &PlaybackAnnouncerState::announceSeek);
}

PlaybackAnnouncerState::~PlaybackAnnouncerState() { unmount(); }

void PlaybackAnnouncerState::unmount() {
    m_mounted = false;
    m_life.end();
    m_bufferingTimer.cancel();
    m_gapTimer.cancel();
    disconnect(&m_playback, nullptr, this, nullptr);
}

QString PlaybackAnnouncerState::locale() const {
    return m_localeName ? m_localeName() : appLanguage().resolvedCode();
}

PlaybackAnnouncerState::Snapshot PlaybackAnnouncerState::read(const std::optional<Snapshot> &previous) const {
    Snapshot s;
    const auto phase = m_playback.phaseKind();
    s.buffering = m_playback.isBuffering();
    const Micros duration = m_playback.duration();
    // A pause within the last second counts as the end: with a duration of 200 s, pausing at 199.2
    // s is the end and at 198 s an ordinary pause.
    s.ended = phase == PlaybackPhaseKind::paused && duration.count() > 0 &&
              duration - m_playback.position() <= Micros(1'000'000);
    s.errorOccurrence = m_playback.errorOccurrence();
    s.loading = phase == PlaybackPhaseKind::requested || phase == PlaybackPhaseKind::preparing;
    s.playing = phase == PlaybackPhaseKind::playing;
    if (s.loading) {
        // The old id stays while the next item loads. Going from A to B, the snapshot says A until
        // B has left loading; onPlayback then sees the change and announces B, without a separate
        // "playing" text.
        s.itemId = previous ? previous->itemId : std::nullopt;
    } else {
        const QString id = m_playback.currentItem().id();
        if (!id.isEmpty())
            s.itemId = id;
    }
    return s;
}

void PlaybackAnnouncerState::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    m_last = read(m_last);
    if (!on)
        dropQueued();
    emit enabledChanged();
}

void PlaybackAnnouncerState::dropQueued() {
    m_queued.reset();
    m_gapTimer.cancel();
    m_gapTimer = {};
}

void PlaybackAnnouncerState::onPlayback() {
    if (!m_mounted)
        return;
    const Snapshot previous = m_last;
    const Snapshot now = read(m_last);
    m_last = now;
    const AppLocalizations &texts = announcerTextsFor(locale());
    // The delay starts when buffering begins and is cancelled when it ends, so a stall shorter
    // than kBufferingDelay is not told. Further signals during the stall do not restart it.
    if (!now.buffering) {
        m_bufferingTimer.cancel();
    } else if (!previous.buffering) {
        m_bufferingTimer.cancel();
        const LifeWatch alive = m_life.watch();
        m_bufferingTimer = m_scheduler.singleShot(kBufferingDelay, [this, alive] {
            if (!alive || !m_mounted || !m_playback.isBuffering())
                return;
            say(announcerTextsFor(locale()).playerOverlayBuffering());
        });
    }
    // Stands after the update of m_last, so changes made while disabled move the baseline and are
    // not reported later.
    if (!m_enabled)
        return;
    // Compares occurrences and not messages, so the same error text is told again when it happens
    // again.
    if (now.errorOccurrence != previous.errorOccurrence && m_playback.errorMessage()) {
        say(*m_playback.errorMessage(), true);
        return;
    }
    if (now.itemId && previous.itemId && *now.itemId != *previous.itemId) {
        say(texts.playerControlsNowPlaying(m_playback.currentItem().title()));
        return;
    }
    if (now.loading || now.playing == previous.playing)
        return;
    if (now.playing)
        say(texts.playerControlsPlaying());
    else if (now.ended)
        say(texts.playerControlsPlaybackEnded());
    else if (m_playback.phaseKind() == PlaybackPhaseKind::paused)
        say(texts.playerControlsPaused());
}

void PlaybackAnnouncerState::announce(const QString &text) {
    if (m_mounted && m_enabled)
        say(text);
}

void PlaybackAnnouncerState::announceSeek(double fraction) {
    const Micros duration = m_playback.duration();
    if (!m_mounted || !m_enabled || duration.count() <= 0)
        return;
    // NaN is caught first, since std::clamp would pass it through. A fraction of 0.5 in 400 s
    // gives 200 s.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const Micros e(std::llround(double(duration.count()) * f));
    // True from a duration of one hour on; both times use it, so position and duration read in the
    // same format.
    const bool withHours = duration.count() > 3'599'999'999LL;
    const QString l = locale();
    say(announcerTextsFor(l).playerControlsSeekOf(localizeDigits(formatPlaybackTime(e, withHours), l),
                                                  localizeDigits(formatPlaybackTime(duration, withHours), l)));
}

void PlaybackAnnouncerState::say(const QString &text, bool assertive) {
    if (!m_mounted || text.isEmpty())
        return;
    // An assertive text does not wait for the gap but opens a new one; a text already held stays
    // and follows after it.
    if (assertive || !m_gapTimer.isActive()) {
        send(text, assertive);
        m_gapTimer.cancel();
        const LifeWatch alive = m_life.watch();
        m_gapTimer = m_scheduler.singleShot(kGap, [this, alive] {
            if (alive)
                onGapEnd();
        });
        return;
    }
    // One slot, where the latest wins: of ordinary texts A, B and C within one gap, A goes out at
    // once, C after the gap, and B is dropped.
    m_queued = text;
}

void PlaybackAnnouncerState::onGapEnd() {
    // Cleared first, so that say() finds no gap running and sends the held text at once, which
    // opens the next gap.
    m_gapTimer = {};
    const auto held = std::exchange(m_queued, std::nullopt);
    if (held && m_enabled)
        say(*held);
}

void PlaybackAnnouncerState::send(const QString &text, bool assertive) {
    if (m_port->supported()) {
        m_port->announce(text, locale() == QLatin1String("fa") ? Qt::RightToLeft : Qt::LeftToRight, assertive);
        return;
    }
    m_parity = !m_parity;
    QString out = text;
    if (m_liveText && QString(*m_liveText).remove(QChar(0x200B)) == text && m_parity)
        out.append(QChar(0x200B));
    m_liveText = out;
    m_liveAssertive = assertive;
    emit liveTextChanged();
}

} // namespace vel

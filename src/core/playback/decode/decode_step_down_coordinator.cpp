/*
 * Ties the health monitor to the playing stream and acts on its verdicts. sync starts, wakes or
 * stops the monitor by comparing a key of item and address. A struggle either starts a reload with
 * a lighter variant and leaves a pending confirmation, or shows a notice; a later healthy report
 * on that same stream has the store remember the heavier class. Notices carry their item's id and
 * are hidden while another item is current. The coroutines check the life watch after a reload
 * before they touch members.
 */
#include "core/playback/decode/decode_step_down_coordinator.h"

#include "core/playback/data/native_decode_capability.h"
#include "core/playback/decode/decode_struggle_store.h"
#include "core/utils/async.h"

#include <QDebug>

namespace vel {

DecodeStepDownCoordinator::DecodeStepDownCoordinator(Hooks hooks, NativeDecodeCapability &capability,
                                                     DecodeStruggleStore &store, Scheduler &scheduler)
    : m_hooks(std::move(hooks)), m_capability(capability), m_store(store), m_scheduler(scheduler) {
    // Without a statistics source there is no monitor, and sync and onSeek do nothing.
    if (m_hooks.statsSource) {
        m_monitor = std::make_unique<DecodeHealthMonitor>(
            DecodeHealthMonitor::Hooks{
                .read = m_hooks.statsSource,
                .isActive = [this] { return m_hooks.isPlaying() && !m_hooks.isBuffering(); },
                .onStruggling = [this](const DecodeStatsSample &) { handleStruggling(); },
                .onHealthy = [this] { handleHealthy(); },
                .onInert = [this] { handleInert(); },
            },
            m_scheduler);
    }
}

DecodeStepDownCoordinator::~DecodeStepDownCoordinator() {
    // Ended first, so that a reload still suspended or a late timer callback finds the watch dead
    // and leaves the members alone.
    m_life.end();
    m_stepDownTimer.cancel();
}

std::optional<QString> DecodeStepDownCoordinator::currentItemId() const {
    const auto item = m_hooks.currentItem();
    if (!item) return std::nullopt;
    return item->id();
}

void DecodeStepDownCoordinator::notify() {
    if (m_hooks.notify) m_hooks.notify();
}

void DecodeStepDownCoordinator::sync() {
    if (!m_monitor) return;
    const auto item = m_hooks.currentItem();
    if (item && m_hooks.isVideo() && item->source() && item->source()->videoUrl()) {
        // The address is part of the key, so the same item reloaded from another address gets a
        // fresh run with its counters at zero.
        const QString key = item->id() + u'|' + item->source()->videoUrl()->toString();
        if (m_monitoredKey == key) {
            // After a struggle the key stays set while the monitor is stopped; wake then does
            // nothing, and the same stream is not judged again.
            m_monitor->wake();
            return;
        }
        // After three runs without statistics the stream is given up until another one has been
        // monitored, which clears the count.
        if (m_inertKey == key && m_inertCount >= kMaxInertRuns) return;
        if (m_inertKey != key) {
            m_inertKey.reset();
            m_inertCount = 0;
        }
        m_monitoredKey = key;
        m_monitor->start();
        return;
    }
    if (m_monitoredKey) {
        m_monitoredKey.reset();
        m_monitor->stop();
    }
}

void DecodeStepDownCoordinator::handleInert() {
    if (!m_monitoredKey) return;
    if (m_inertKey != m_monitoredKey) {
        m_inertKey = m_monitoredKey;
        m_inertCount = 0;
    }
    ++m_inertCount;
    // The monitor has already stopped itself; dropping the key lets the next sync try the same
    // stream again.
    m_monitoredKey.reset();
}

void DecodeStepDownCoordinator::handleStruggling() {
    // A stream that struggles cannot confirm the step that led to it.
    m_pending.reset();
    const auto item = m_hooks.currentItem();
    if (!item) return;
    const auto variant = m_hooks.currentVariant();
    const PlaybackManifestPtr manifest = m_hooks.currentManifest();
    std::optional<QString> classKey;
    std::optional<PlaybackVariant> lighter;
    if (variant) classKey = decodeClassKeyOf(*variant);
    if (manifest && variant) lighter = manifest->lighterThan(*variant, m_capability);
    // No switch without a lighter variant, nor for an item whose quality was chosen by hand. In
    // the latter case the notice can still offer the lighter one.
    if (!lighter || !variant || m_manualItemId == item->id()) {
        clearStepDownNotice();
        m_struggle = DecodeStruggleNotice{.itemId = item->id(), .lighter = lighter};
        notify();
        return;
    }
    m_struggle.reset();
    DecodeStepDownNotice notice{.itemId = item->id(), .from = *variant, .to = *lighter, .classKey = classKey};
    setStepDownNotice(notice);
    notify();
    // The notice is already showing while the reload runs; stepDown withdraws it if that fails.
    fireAndForget(stepDown(notice), QStringLiteral("decode step-down: "));
}

QCoro::Task<> DecodeStepDownCoordinator::stepDown(DecodeStepDownNotice notice) {
    const LifeWatch alive = m_life.watch();
    std::exception_ptr failure;
    try {
        co_await m_hooks.reloadVariant(notice.to);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!failure) {
        if (notice.classKey) {
            // Set only once the reload has succeeded: it pairs the heavier variant's class with
            // the lighter one's address, which handleHealthy looks for.
            m_pending = PendingConfirmation{.classKey = *notice.classKey, .itemId = notice.itemId, .address = notice.to.url};
        }
        co_return;
    }
    qWarning().noquote() << QStringLiteral("decode step-down reload failed: ") + describeException(failure);
    // The notice may have been dismissed or replaced during the reload; only this step's own is
    // withdrawn.
    if (m_stepDown == notice) clearStepDownNotice();
    m_struggle = DecodeStruggleNotice{.itemId = notice.itemId, .lighter = std::nullopt};
    notify();
}

void DecodeStepDownCoordinator::handleHealthy() {
    if (!m_pending) return;
    const auto item = m_hooks.currentItem();
    if (!item || m_pending->itemId != item->id()) return;
    // A healthy report about another item or address proves nothing about the step, so the
    // confirmation keeps waiting.
    if (!item->source() || item->source()->videoUrl() != m_pending->address) return;
    const QString key = m_pending->classKey;
    m_pending.reset();
    fireAndForget(m_store.remember(key), QStringLiteral("decode struggle remember: "));
}

void DecodeStepDownCoordinator::setStepDownNotice(DecodeStepDownNotice notice) {
    m_stepDownTimer.cancel();
    m_stepDown = notice;
    const LifeWatch alive = m_life.watch();
    m_stepDownTimer = m_scheduler.singleShot(kStepDownNoticeTime, [this, alive, notice] {
        if (!alive) return;
        // The comparison keeps a late timer from removing a newer notice.
        if (m_stepDown == notice) {
            m_stepDown.reset();
            m_stepDownTimer = TimerHandle();
            notify();
        }
    });
}

void DecodeStepDownCoordinator::clearStepDownNotice() {
    m_stepDownTimer.cancel();
    m_stepDownTimer = TimerHandle();
    m_stepDown.reset();
}

void DecodeStepDownCoordinator::onSeek() {
    if (m_monitor) m_monitor->resetWindow();
}

void DecodeStepDownCoordinator::onManualQualityChange() {
    // From here on this item gets offers instead of automatic switches, until a manual choice on
    // another item replaces the id.
    m_manualItemId = currentItemId();
    m_pending.reset();
    const bool shown = m_struggle.has_value() || m_stepDown.has_value();
    m_struggle.reset();
    clearStepDownNotice();
    if (shown) notify();
}

std::optional<DecodeStruggleNotice> DecodeStepDownCoordinator::struggleNotice() const {
    // The notice is hidden, not erased, so it shows again if its item becomes current while it is
    // still held.
    if (!m_struggle || currentItemId() != m_struggle->itemId) return std::nullopt;
    return m_struggle;
}

std::optional<DecodeStepDownNotice> DecodeStepDownCoordinator::stepDownNotice() const {
    if (!m_stepDown || currentItemId() != m_stepDown->itemId) return std::nullopt;
    return m_stepDown;
}

QCoro::Task<> DecodeStepDownCoordinator::tryLowerQuality() {
    // Copied before the reset below, since the reload still needs the variant and the item id.
    const std::optional<DecodeStruggleNotice> notice = struggleNotice();
    m_struggle.reset();
    notify();
    if (!notice || !notice->lighter) co_return;
    const LifeWatch alive = m_life.watch();
    std::exception_ptr failure;
    try {
        co_await m_hooks.reloadVariant(*notice->lighter);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success leaves nothing to do here: no confirmation is set up, so the heavier class is not
    // remembered by this path.
    if (!failure || !alive) co_return;
    qWarning().noquote() << QStringLiteral("decode lower-quality reload failed: ") + describeException(failure);
    m_struggle = DecodeStruggleNotice{.itemId = notice->itemId, .lighter = std::nullopt};
    notify();
}

QCoro::Task<> DecodeStepDownCoordinator::undoStepDown() {
    const std::optional<DecodeStepDownNotice> notice = stepDownNotice();
    if (!notice) co_return;
    clearStepDownNotice();
    // Marks the item as chosen by hand before the reload; otherwise the heavier stream, struggling
    // again, would be stepped down at once.
    m_manualItemId = notice->itemId;
    m_pending.reset();
    notify();
    const LifeWatch alive = m_life.watch();
    std::exception_ptr failure;
    try {
        co_await m_hooks.reloadVariant(notice->from);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!failure) {
        // handleHealthy may have stored the class before the undo, so it is taken out again, but
        // only once the heavier stream is back.
        if (notice->classKey) co_await m_store.forget(*notice->classKey);
        co_return;
    }
    qWarning().noquote() << QStringLiteral("decode step-down undo reload failed: ") + describeException(failure);
    // The step is still in effect, so its notice returns for another full 10 s and the undo can be
    // retried.
    setStepDownNotice(*notice);
    notify();
}

void DecodeStepDownCoordinator::dismissStruggle() {
    if (!m_struggle) return;
    m_struggle.reset();
    notify();
}

void DecodeStepDownCoordinator::dismissStepDown() {
    if (!m_stepDown) return;
    clearStepDownNotice();
    notify();
}

} // namespace vel

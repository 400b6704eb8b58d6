/*
 * Collects four digits, hands them to a submitter coroutine and turns its PinPadResult into
 * accepted(), a status message or a ticking lockout. The fourth digit starts submit(); digits are
 * ignored while it runs, after a shown success, during a lockout and after close(). PinSetupModel
 * builds on this with two pads in turn: the first entry is remembered, the second is compared with
 * it, and a match is stored before done() is emitted. Because a pad can close or die while a
 * submission is suspended, submit() checks the life token and m_closed after awaiting and before
 * it touches the pad again.
 */
#include "features/profiles/pin_pad.h"

#include "core/format/digits.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/utils/async.h"
#include "features/profiles/profile_pin.h"

#include "app_localizations.h"

namespace vel {

PinPad::PinPad(QObject *parent) : QObject(parent), m_scheduler(&systemScheduler()) {}

PinPad::~PinPad() {
    // Ending the token lets a suspended submit() see that the pad has gone. The timer callback
    // holds a raw this, so it has to be cancelled here too.
    m_life.end();
    m_timer.cancel();
}

void PinPad::setPurpose(const QString &purpose) {
    if (purpose == m_purpose) return;
    m_purpose = purpose;
    emit changed();
}

void PinPad::setMessage(const QString &message) {
    if (message == m_message) return;
    m_message = message;
    emit changed();
}

void PinPad::setShowSuccess(bool on) {
    if (on == m_showSuccess) return;
    m_showSuccess = on;
    emit changed();
}

void PinPad::setInitialLockoutMs(int ms) {
    m_initialLockout = Millis(ms);
    // Zero or a negative value is only recorded; it does not stop a countdown that is already
    // running.
    if (ms > 0) startCountdown(Millis(ms));
    emit changed();
}

QString PinPad::countdownFor(Millis remaining, bool persian) {
    // Rounding up keeps a running lockout from showing 0:00: 1 ms gives 0:01, and 60001 ms gives
    // 61 seconds, so 1:01.
    const qint64 seconds = remaining.count() <= 0 ? 0 : (remaining.count() + 999) / 1000;
    const QString text = QString::number(seconds / 60) + QLatin1Char(':')
                         + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return persian ? localizeDigits(text, QStringLiteral("fa")) : text;
}

QString PinPad::countdownText() const {
    return m_remaining ? countdownFor(*m_remaining, appLanguage().isPersian()) : QString();
}

QString PinPad::statusText() const {
    // The countdown stays "m:ss" inside a right-to-left sentence.
    if (m_remaining)
        return currentLocalizations().profilePinTooManyAttempts(QChar(0x2066) + countdownText() + QChar(0x2069));
    return m_status.value_or(QString());
}

void PinPad::pressDigit(int digit) {
    if (m_busy || m_succeeded || m_remaining || m_closed || digit < 0 || digit > 9) return;
    if (m_digits.size() >= kLength) return;
    m_digits.append(QChar(u'0' + digit));
    m_status.reset();
    emit changed();
    if (m_digits.size() == kLength) fireAndForget(submit(m_digits), QStringLiteral("[profiles] PIN pad: "));
}

void PinPad::backspace() {
    if (m_busy || m_succeeded || m_remaining || m_closed || m_digits.isEmpty()) return;
    m_digits.chop(1);
    m_status.reset();
    emit changed();
}

void PinPad::close() {
    m_closed = true;
    m_timer.cancel();
    m_remaining.reset();
}

QCoro::Task<> PinPad::submit(QString pin) {
    const LifeWatch alive = m_life.watch();
    m_busy = true;
    emit changed();
    // This rejection stands when there is neither a submitter nor the "verify" purpose, so a pad
    // without a judge does not accept.
    PinPadResult result = PinPadRejected{currentLocalizations().profilePinSubmitFailed()};
    try {
        if (m_submit) {
            auto judging = m_submit(pin);
            result = co_await std::move(judging);
        } else if (m_purpose == QLatin1String("verify")) {
            auto judging = verifyExitPinSubmission(pin);
            result = co_await std::move(judging);
        }
    } catch (...) {
        // A failing host must not leave the pad stuck busy.
        result = PinPadRejected{currentLocalizations().profilePinSubmitFailed()};
    }
    // The token is tested first, since m_closed may not be read once the pad is destroyed.
    if (!alive || m_closed) co_return;
    m_busy = false;
    m_digits.clear();
    if (std::holds_alternative<PinPadAccepted>(result)) {
        if (m_showSuccess) {
            // The mark is not taken back, so the pad accepts no further input while it waits 450
            // ms before accepted().
            m_succeeded = true;
            emit changed();
            co_await delay(*m_scheduler, kSuccessDelay);
            if (!alive || m_closed) co_return;
        } else {
            emit changed();
        }
        emit accepted();
        co_return;
    }
    if (const auto *rejected = std::get_if<PinPadRejected>(&result)) {
        m_status = rejected->message;
        emit changed();
        co_return;
    }
    const Millis duration = std::get<PinPadLocked>(result).duration;
    m_status.reset();
    // A lockout without a positive duration still shows for one tick instead of leaving
    // m_remaining at zero.
    startCountdown(duration.count() > 0 ? duration : Millis(1000));
    emit changed();
}

void PinPad::startCountdown(Millis remaining) {
    m_timer.cancel();
    m_remaining = remaining;
    m_timer = m_scheduler->periodic(Millis(1000), [this] { tick(); });
}

// Counts ticks instead of reading a clock. From 2500 ms the text goes 0:03, 0:02, 0:01, and the
// third tick drops below zero, which unlocks the pad.
void PinPad::tick() {
    if (m_closed || !m_remaining) {
        m_timer.cancel();
        return;
    }
    *m_remaining -= Millis(1000);
    if (m_remaining->count() <= 0) {
        m_remaining.reset();
        m_timer.cancel();
    }
    emit changed();
}

QCoro::Task<PinPadResult> verifyExitPinSubmission(QString pin) {
    auto attempting = attemptProfileSwitchPin(pin);
    const PinAttemptResult attempt = co_await std::move(attempting);
    PinPadResult result = PinPadAccepted{};
    if (attempt.status == PinAttemptStatus::Incorrect) result = PinPadRejected{currentLocalizations().profilePinIncorrect()};
    else if (attempt.status == PinAttemptStatus::LockedOut) result = PinPadLocked{attempt.lockout.value_or(Millis(0))};
    co_return result;
}

PinSetupModel::PinSetupModel(QObject *parent)
    : QObject(parent), m_store([](QString pin) { return setProfileSwitchPin(std::move(pin)); }),
      m_scheduler(&systemScheduler()) {
    // Needs m_scheduler set, because makePad() dereferences it; the model therefore has a pad from
    // the start.
    makePad();
}

void PinSetupModel::setScheduler(Scheduler &scheduler) {
    m_scheduler = &scheduler;
    if (m_pad) m_pad->setScheduler(scheduler);
}

void PinSetupModel::makePad() {
    if (m_pad) {
        // Closing the old pad silences its pending work at once, while deleteLater() postpones
        // destruction to the event loop.
        m_pad->close();
        m_pad->deleteLater();
    }
    auto *pad = new PinPad(this);
    pad->setScheduler(*m_scheduler);
    const AppLocalizations &t = currentLocalizations();
    pad->setMessage(m_first ? t.profilePinConfirmNew() : t.profilePinChoose());
    pad->setShowSuccess(m_first.has_value());
    pad->setSubmitter([this](QString pin) { return submitted(std::move(pin)); });
    // Captured by value when the pad is made: by the time the first pad emits accepted(), m_first
    // is already set, and testing it then would emit done() one step early.
    const bool confirming = m_first.has_value();
    connect(pad, &PinPad::accepted, this, [this, confirming] {
        if (confirming) emit done();
    });
    m_pad = pad;
    emit stepChanged();
}

QCoro::Task<PinPadResult> PinSetupModel::submitted(QString pin) {
    if (!m_first) {
        m_first = pin;
        // A fresh pad for the confirmation, once this one has finished.
        QMetaObject::invokeMethod(this, [this] { makePad(); }, Qt::QueuedConnection);
        PinPadResult chosen = PinPadAccepted{};
        co_return chosen;
    }
    // A mismatch keeps m_first, so the user retries the confirmation against the same choice.
    if (pin != *m_first) {
        PinPadResult mismatch = PinPadRejected{currentLocalizations().profilePinMismatch()};
        co_return mismatch;
    }
    // An exception from the store passes through to PinPad::submit(), which shows it as a failed
    // submission.
    co_await m_store(pin);
    PinPadResult stored = PinPadAccepted{};
    co_return stored;
}

} // namespace vel

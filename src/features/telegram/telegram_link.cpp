/*
 * Checks and opens Telegram links, runs an attempt to link a chat, and keeps the connection state
 * shown in the settings. An attempt begins with start(), which fetches a code and arms two timers;
 * polling or the last check at expiry then decides the phase. The connection controller loads the
 * status by itself and loads it again after a link or an unlink. Both controllers await a
 * repository, so after an await they first test a QPointer, and they count generations to drop
 * answers that belong to an earlier run.
 */
#include "features/telegram/telegram_link.h"

#include "app_localizations.h"
#include "core/format/localized.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/platform/clipboard_port.h"
#include "core/platform/platform_ports.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace vel {

bool isOpenableTelegramLink(const QString &url) {
    if (isOpenableExternalUrl(url)) return true;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().toLower() != QLatin1String("tg")) return false;
    if (parsed.host().toLower() != QLatin1String("resolve")) return false;
    if (!parsed.userInfo().isEmpty() || parsed.port() != -1 || parsed.hasFragment()) return false;
    return parsed.path().isEmpty() || parsed.path() == QLatin1String("/");
}

// Returns a reference to one shared function object, so assigning to it replaces the opener for
// all later calls of openTelegramLink().
TelegramLinkOpener &telegramLinkOpener() {
    static TelegramLinkOpener opener = [](const QString &url) {
        if (isOpenableExternalUrl(url)) return externalLinkPort().openExternal(url);
        return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
    };
    return opener;
}

// The check runs before the opener, so a replaced opener sees accepted links only. An exception
// from it counts as not opened.
bool openTelegramLink(const QString &url) {
    if (!isOpenableTelegramLink(url)) return false;
    try {
        return telegramLinkOpener()(url);
    } catch (...) {
        return false;
    }
}

// ---- one linking attempt

TelegramLinkController::TelegramLinkController(QObject *parent)
    : TelegramLinkController(appTelegramShareRepository(), systemClock(), systemScheduler(), parent) {
    m_autoOpen = true;
}

TelegramLinkController::TelegramLinkController(TelegramShareRepository &repository, Clock &clock, Scheduler &scheduler,
                                               QObject *parent)
    : QObject(parent), m_repository(repository), m_clock(clock), m_scheduler(scheduler) {}

TelegramLinkController::~TelegramLinkController() { dispose(); }

QString TelegramLinkController::hint() const {
    if (!m_code || m_code->botUsername.isEmpty()) return QString();
    // What the user types, "/link CODE" and "@bot", each one left-to-right
    // run: a slash or an "@" left outside would be carried to the other end
    // of its word in a Persian sentence.
    return currentLocalizations().telegramHint(ltrIsolate(QStringLiteral("/link ") + m_code->code),
                                               ltrIsolate(QLatin1Char('@') + m_code->botUsername));
}

// Changes of phase are announced through here, after the fields are set. linked() follows
// changed(), so its listeners already find the phase Linked and the code gone.
void TelegramLinkController::notifyChanged() {
    if (m_disposed) return;
    if (m_autoOpen && m_phase == TelegramLinkPhase::Waiting && m_code && m_code->code != m_lastOpenedCode) {
        // Remembered before opening, so a nested or later notification with the same code does not
        // open the link again.
        m_lastOpenedCode = m_code->code;
        openCurrentLink();
    }
    emit changed();
    if (m_phase == TelegramLinkPhase::Linked) emit linked();
}

void TelegramLinkController::openCurrentLink() {
    if (!m_code) return;
    if (openTelegramLink(m_code->deepLink)) return;
    // Refused or not opened: the link goes to the clipboard; the sheet keeps
    // showing the code and the hint for the manual way.
    clipboardPort().setText(m_code->deepLink);
    chrome::ChromeToasts::instance().show(currentLocalizations().telegramCopied());
}

void TelegramLinkController::stopTimers() {
    m_pollTimer.cancel();
    m_expiryTimer.cancel();
    m_pollTimer = {};
    m_expiryTimer = {};
}

void TelegramLinkController::markLinked() {
    stopTimers();
    m_code.reset();
    m_phase = TelegramLinkPhase::Linked;
    notifyChanged();
}

// Leaves m_code alone: it is empty when minting failed, but still holds the code when a poll ended
// the attempt.
void TelegramLinkController::fail() {
    stopTimers();
    m_phase = TelegramLinkPhase::Failed;
    notifyChanged();
}

// Can be called repeatedly, from QML and again from the destructor. Afterwards start() returns at
// once and notifyChanged() stays silent.
void TelegramLinkController::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    ++m_generation;
    stopTimers();
}

void TelegramLinkController::restart() { fireAndForget(start(), QStringLiteral("[telegram] ")); }

void TelegramLinkController::openLink() { openCurrentLink(); }

void TelegramLinkController::copyCode() {
    if (!m_code) return;
    clipboardPort().setText(m_code->code);
    chrome::ChromeToasts::instance().success(currentLocalizations().telegramCodeCopied());
}

QCoro::Task<> TelegramLinkController::start() {
    if (m_disposed) co_return;
    // Marks this run as the current one. If restart() comes while run 1 still waits for its code,
    // run 2 raises the counter, and the late code of run 1 fails the comparison below.
    const quint64 generation = ++m_generation;
    stopTimers();
    m_code.reset();
    m_phase = TelegramLinkPhase::Minting;
    notifyChanged();
    QPointer<TelegramLinkController> self(this);
    std::optional<TelegramLinkCode> code;
    try {
        code = co_await m_repository.createLinkCode();
    } catch (...) {
    }
    // self has to be tested first: the other operands read members, which are gone if the
    // controller was destroyed during the await.
    if (!self || m_disposed || generation != m_generation) co_return;
    if (!code) {
        fail();
        co_return;
    }
    m_code = std::move(code);
    m_phase = TelegramLinkPhase::Waiting;
    armExpiry(m_code->expiresAt);
    m_pollTimer = m_scheduler.periodic(kPollInterval, [self] {
        if (self) fireAndForget(self->pollOnce(), QStringLiteral("[telegram] "));
    });
    // Comes after the timers are armed, so a listener that calls dispose() from changed() finds
    // them there to cancel.
    notifyChanged();
}

// A due time already past gives a wait of 0. A longer one is split: 30 days are 2592000000 ms, so
// the first timer runs for 2147483647 ms, and its callback arms a second one for the remaining
// 444516353 ms before onExpiry() runs.
void TelegramLinkController::armExpiry(QDateTime due) {
    const qint64 remaining = std::max<qint64>(0, m_clock.now().msecsTo(due));
    const Millis wait = std::min(Millis(remaining), kLongestWait);
    QPointer<TelegramLinkController> self(this);
    const quint64 generation = m_generation;
    m_expiryTimer = m_scheduler.singleShot(wait, [self, due, generation, remaining] {
        if (!self || self->m_disposed || generation != self->m_generation) return;
        if (remaining > kLongestWait.count()) self->armExpiry(due);
        else fireAndForget(self->onExpiry(), QStringLiteral("[telegram] "));
    });
}

// m_polling keeps requests from overlapping: if an answer takes longer than the poll interval, the
// ticks in between return at once.
QCoro::Task<> TelegramLinkController::pollOnce() {
    if (m_phase != TelegramLinkPhase::Waiting || m_polling) co_return;
    const quint64 generation = m_generation;
    m_polling = true;
    QPointer<TelegramLinkController> self(this);
    std::optional<TelegramLinkStatus> status;
    std::optional<TelegramShareFailure> failure;
    try {
        status = co_await m_repository.linkStatus();
    } catch (const TelegramShareException &e) {
        failure = e.failure();
    } catch (...) {
    }
    if (!self) co_return;
    // Cleared before the generation test: an answer from a replaced attempt must still free the
    // flag, or the new attempt could not poll.
    m_polling = false;
    if (m_disposed || generation != m_generation) co_return;
    // Other errors, and an answer of not linked, change nothing here; the next tick asks again. A
    // required sign-in ends the attempt.
    if (status && status->linked) markLinked();
    else if (failure == TelegramShareFailure::signInRequired) fail();
}

// Asks once more because the chat may have been linked since the last poll. The phase stays
// Waiting meanwhile, and a failed request counts as not linked.
QCoro::Task<> TelegramLinkController::onExpiry() {
    if (m_phase != TelegramLinkPhase::Waiting) co_return;
    const quint64 generation = m_generation;
    stopTimers();
    QPointer<TelegramLinkController> self(this);
    std::optional<TelegramLinkStatus> status;
    try {
        status = co_await m_repository.linkStatus();
    } catch (...) {
    }
    if (!self || m_disposed || generation != m_generation) co_return;
    if (status && status->linked) {
        markLinked();
        co_return;
    }
    m_phase = TelegramLinkPhase::Expired;
    notifyChanged();
}

// ---- the settings block

TelegramConnectionController::TelegramConnectionController(QObject *parent)
    : TelegramConnectionController(appTelegramShareRepository(), parent) {}

TelegramConnectionController::TelegramConnectionController(TelegramShareRepository &repository, QObject *parent)
    : QObject(parent), m_repository(repository) {
    // The status and since lines are texts of the interface language: a
    // switch of language rewrites them at once.
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &TelegramConnectionController::notifyChanged);
    fireAndForget(load(), QStringLiteral("[telegram] "));
}

TelegramConnectionController::~TelegramConnectionController() { dispose(); }

void TelegramConnectionController::dispose() { m_disposed = true; }

void TelegramConnectionController::notifyChanged() {
    if (!m_disposed) emit changed();
}

std::optional<QString> TelegramConnectionController::displayName(const TelegramLinkStatus &status) {
    if (status.username) return ltrIsolate(QLatin1Char('@') + *status.username);
    if (status.firstName) return autoIsolate(*status.firstName);
    return std::nullopt;
}

QString TelegramConnectionController::statusLine() const {
    const AppLocalizations &texts = currentLocalizations();
    switch (m_state) {
    case TelegramConnectionState::Loading: return texts.telegramChecking();
    case TelegramConnectionState::NotConnected: return texts.telegramNotConnected();
    case TelegramConnectionState::Failed: return texts.telegramCheckFailed();
    case TelegramConnectionState::Connected: break;
    }
    const auto name = displayName(m_status);
    return name ? texts.telegramConnectedAs(*name) : texts.telegramConnected();
}

// The state is tested first because m_status keeps its old content while loading or after a
// failure. The date is taken in local time: 22:30 UTC at an offset of +03:30 is 02:00 on the next
// day.
QString TelegramConnectionController::sinceLine() const {
    if (m_state != TelegramConnectionState::Connected || !m_status.linkedAt) return QString();
    const AppLocalizations &texts = currentLocalizations();
    // The date as every other date of the app reads: Jalali in Persian.
    return texts.telegramSince(formatReleaseDate(m_status.linkedAt->toLocalTime().date(), texts));
}

// When loads overlap, the newest one wins. A failed request sets Failed but leaves the previous
// m_status in place.
QCoro::Task<> TelegramConnectionController::load() {
    const quint64 generation = ++m_generation;
    m_state = TelegramConnectionState::Loading;
    notifyChanged();
    QPointer<TelegramConnectionController> self(this);
    std::optional<TelegramLinkStatus> status;
    try {
        status = co_await m_repository.linkStatus();
    } catch (...) {
    }
    if (!self || m_disposed || generation != m_generation) co_return;
    if (status) {
        m_status = std::move(*status);
        m_state = m_status.linked ? TelegramConnectionState::Connected : TelegramConnectionState::NotConnected;
    } else {
        m_state = TelegramConnectionState::Failed;
    }
    notifyChanged();
}

// A call made while another is running returns false without a request. After a successful unlink
// the status is loaded again before the result is returned; after a failed one the state stays as
// it was.
QCoro::Task<bool> TelegramConnectionController::disconnect() {
    if (m_disconnecting) co_return false;
    m_disconnecting = true;
    notifyChanged();
    QPointer<TelegramConnectionController> self(this);
    bool ok = true;
    try {
        co_await m_repository.unlink();
    } catch (...) {
        ok = false;
    }
    if (!self) co_return ok;
    m_disconnecting = false;
    notifyChanged();
    if (ok) co_await load();
    co_return ok;
}

void TelegramConnectionController::reload() { fireAndForget(load(), QStringLiteral("[telegram] ")); }

// Reloads in both cases; linked decides only whether the toast appears.
void TelegramConnectionController::connectFinished(bool linked) {
    if (m_disposed) return;
    if (linked) chrome::ChromeToasts::instance().success(currentLocalizations().telegramConnectedToast());
    reload();
}

void TelegramConnectionController::confirmDisconnect() {
    if (m_disposed) return;
    // self is a parameter and not a capture: parameters are copied into the coroutine's frame,
    // whereas captures would live in the lambda object, which is destroyed when
    // confirmDisconnect() returns, possibly before the unlink has finished.
    auto run = [](QPointer<TelegramConnectionController> self) -> QCoro::Task<> {
        const bool ok = co_await self->disconnect();
        if (!self || self->m_disposed) co_return;
        const AppLocalizations &texts = currentLocalizations();
        chrome::ChromeToasts::instance().show(ok ? texts.telegramDisconnectedToast() : texts.telegramDisconnectFailed(),
                                             ok ? chrome::ChromeToasts::Success : chrome::ChromeToasts::Error);
    };
    fireAndForget(run(QPointer(this)), QStringLiteral("[telegram] "));
}

} // namespace vel

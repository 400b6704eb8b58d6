/*
 * Turns questions to the user into awaitable calls. A question gets a number, goes out as a signal
 * carrying it, and waits on a shared future stored under that number until answer() fills it; an
 * invalid QVariant reads as no. On top of this, the two unlock functions combine the lock rules,
 * the PIN prompt and the passes: check whether a PIN is needed, ask for it, and record the pass on
 * success.
 */
#include "features/profiles/profile_prompts.h"

#include "core/l10n/l10n_support.h"
#include "core/network/active_profile.h"
#include "core/utils/shared_future.h"
#include "features/profiles/profile_pin.h"

#include <QQmlEngine>

#include "app_localizations.h"

namespace vel {

// Allocated on first use and never deleted, so the reference stays valid even during static
// destruction.
ProfilePrompts &profilePrompts() {
    static ProfilePrompts *instance = new ProfilePrompts();
    return *instance;
}

ProfilePrompts *ProfilePrompts::create(QQmlEngine *, QJSEngine *) {
    ProfilePrompts *instance = &profilePrompts();
    // Keeps the QML engine from deleting an object that the C++ flows share.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

// Only the verify signal is looked at, so a host has to connect to that one to count, whichever
// questions it handles.
bool ProfilePrompts::hasHost() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ProfilePrompts::verifyRequested));
}

QCoro::Task<QVariant> ProfilePrompts::ask(QString kind, std::function<void(int)> emitRequest) {
    if (m_auto) {
        QVariant automatic = m_auto(kind);
        co_return automatic;
    }
    if (!hasHost()) co_return QVariant();
    const int id = ++m_next;
    auto future = std::make_shared<SharedFuture<QVariant>>();
    // Stored before the signal goes out, because a directly connected host may call answer() while
    // the emit is still running. The local pointer keeps the future alive after answer() has taken
    // it from the map.
    m_waiting.insert(id, future);
    emitRequest(id);
    QVariant result = co_await *future;
    co_return result;
}

// Taking the entry out makes the first answer the only one: a repeated or unknown id finds a null
// pointer and does nothing.
void ProfilePrompts::answer(int id, const QVariant &result) {
    const auto future = m_waiting.take(id);
    if (future) future->setValue(result);
}

QCoro::Task<bool> ProfilePrompts::verifyPin(QString title, QString message) {
    // Read once when the question is asked; 0 stands for no lockout, and the kMaxLockout limit of
    // 300000 ms fits an int.
    const int lockMs = int(profileSwitchPinLockRemaining().value_or(Millis(0)).count());
    auto asking = ask(QStringLiteral("verify"), [this, title, message, lockMs](int id) {
        emit verifyRequested(id, title, message, lockMs);
    });
    const QVariant result = co_await std::move(asking);
    co_return result.toBool();
}

QCoro::Task<bool> ProfilePrompts::setupPin() {
    auto asking = ask(QStringLiteral("setup"), [this](int id) { emit setupRequested(id); });
    const QVariant result = co_await std::move(asking);
    co_return result.toBool();
}

QCoro::Task<bool> ProfilePrompts::confirm(QString title, QString message, QString confirmLabel, bool destructive) {
    auto asking = ask(QStringLiteral("confirm"), [=, this](int id) {
        emit confirmRequested(id, title, message, confirmLabel, destructive);
    });
    const QVariant result = co_await std::move(asking);
    co_return result.toBool();
}

QCoro::Task<std::optional<std::pair<PlayMethod, bool>>> ProfilePrompts::choosePlayMethod() {
    auto asking = ask(QStringLiteral("playMethod"), [this](int id) { emit playMethodRequested(id); });
    const QVariant result = co_await std::move(asking);
    std::optional<std::pair<PlayMethod, bool>> chosen;
    const QVariantMap map = result.toMap();
    if (map.contains(QStringLiteral("value"))) {
        const int value = map.value(QStringLiteral("value")).toInt();
        // The number comes from the host, so its range is checked before the cast; anything
        // outside counts as no choice. A missing "remember" reads as false.
        if (value >= int(PlayMethod::builtIn) && value <= int(PlayMethod::askEveryTime))
            chosen = std::pair(PlayMethod(value), map.value(QStringLiteral("remember")).toBool());
    }
    co_return chosen;
}

namespace {
bool callerGone(const PromptCaller &caller) { return caller && !caller->alive(); }
} // namespace

namespace ProfilePinSheet {
// The caller is checked only before the prompt opens. A flow that goes on to use its own object
// has to check again after the answer.
QCoro::Task<bool> verify(QString title, QString message, PromptCaller caller) {
    if (callerGone(caller)) co_return false;
    const AppLocalizations &t = currentLocalizations();
    const QString shownTitle = title.isEmpty() ? t.profilePinEnterTitle() : title;
    const QString shownMessage = message.isEmpty() ? t.profilePinEnterMessage() : message;
    auto asking = profilePrompts().verifyPin(shownTitle, shownMessage);
    const bool ok = co_await std::move(asking);
    co_return ok;
}
QCoro::Task<bool> setup() {
    auto asking = profilePrompts().setupPin();
    const bool ok = co_await std::move(asking);
    co_return ok;
}
} // namespace ProfilePinSheet

// The pass is granted only after a correct PIN, not when none was needed, so a later call checks
// the need again.
QCoro::Task<bool> unlockProfileAdmin(PromptCaller caller, ProfileRepository *repository) {
    if (profileLockPasses().hasAdmin()) co_return true;
    auto checking = profileAdminNeedsPin(repository);
    const bool needs = co_await std::move(checking);
    if (!needs) co_return true;
    auto asking = ProfilePinSheet::verify(QString(), QString(), caller);
    const bool ok = co_await std::move(asking);
    if (ok) profileLockPasses().grantAdmin();
    co_return ok;
}

// Unlike the admin unlock, this grants a pass even when no PIN was needed;
// PlaybackProfileModel::resolve spends it on arrival. The profile that is already active gets a
// yes without a pass.
QCoro::Task<bool> confirmProfileSwitch(QString profileId, PromptCaller caller) {
    if (profileId == activeProfileId().value()) co_return true;
    auto checking = profileSwitchNeedsPin(profileId);
    const bool needs = co_await std::move(checking);
    bool ok = true;
    if (needs) {
        // The lookup may have outlasted the view that asked.
        auto asking = ProfilePinSheet::verify(QString(), QString(), caller);
        ok = co_await std::move(asking);
    }
    if (ok) profileLockPasses().grantSwitch(profileId);
    co_return ok;
}

} // namespace vel

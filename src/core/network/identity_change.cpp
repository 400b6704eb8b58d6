/*
 * Runs changes of account and of profile one after another. Both entry points build a Request for
 * run(), which calls the registered holders before and after the ids move. A request made while
 * run() is active, say by a holder, waits in m_waiting and is taken up by the same loop. m_running
 * is a plain flag: it orders nested calls, not calls from several threads.
 */
#include "core/network/identity_change.h"

#include "core/network/active_profile.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

namespace vel {

namespace {
const QString kChangePrefix = QStringLiteral("[identity] ");
} // namespace

void IdentityChange::hold(Step step, QObject *owner, Holder holder) {
    m_entries.push_back(Entry{step, QPointer<QObject>(owner), owner != nullptr, std::move(holder)});
}

void IdentityChange::changeAccount(std::optional<QString> account, std::function<void()> commit) {
    run(Request{true, std::move(account), QString(), std::move(commit)});
}

void IdentityChange::switchProfile(QString profileId, std::function<void()> commit) {
    run(Request{false, m_account, std::move(profileId), std::move(commit)});
}

void IdentityChange::runStep(Step step, const IdentityMove &move) {
    // A holder registered meanwhile waits for the next change.
    const std::size_t count = m_entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        // An entry whose owner has been destroyed is passed over but stays in the list. One
        // registered with a null owner has `owned` false and runs at every change.
        if (m_entries[i].step != step || (m_entries[i].owned && !m_entries[i].owner)) continue;
        const Holder holder = m_entries[i].holder;
        // One holder that fails never keeps the others from their scope.
        try {
            holder(move);
        } catch (...) {
            printWithPrefix(kChangePrefix, describeException(std::current_exception()));
        }
    }
}

void IdentityChange::run(Request request) {
    if (m_running) {
        m_waiting.push_back(std::move(request));
        return;
    }
    m_running = true;
    for (;;) {
        ActiveProfileId &active = activeProfileId();
        IdentityMove move;
        move.fromAccount = m_account;
        move.fromProfile = active.value();
        move.toAccount = request.account;
        if (request.accountChange) {
            // The starting profile is asked for only when the account differs, and before any
            // holder has run. Signing in again to the same account therefore keeps the profile in
            // use.
            move.toProfile = m_starting && move.accountChanges() ? m_starting(move) : move.fromProfile;
        } else {
            move.toProfile = request.profileId;
        }
        // Here neither the holders nor the generation numbers are touched, so work already under
        // way for this identity stays valid.
        if (!move.accountChanges() && move.toProfile == move.fromProfile) {
            // Fresh credentials of the same identity.
            if (request.commit) request.commit();
        } else {
            runStep(Step::Stop, move);
            runStep(Step::Leave, move);
            // Raised between Leave and Enter: holders that stop or write still see the old number
            // and account, those that enter see the new ones. A profile switch at generation 4
            // gives 5 and leaves the account generation as it was.
            ++m_generation;
            if (move.accountChanges()) ++m_accountGeneration;
            m_account = move.toAccount;
            active.assign(move.toProfile);
            if (request.commit) request.commit();
            runStep(Step::Enter, move);
            active.announce(move.fromProfile);
        }
        if (m_waiting.empty()) break;
        request = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    m_running = false;
}

IdentityChange &identityChange() {
    static IdentityChange *instance = new IdentityChange();
    return *instance;
}

} // namespace vel

#pragma once
// Who is using the app: the guest or one account, on one viewing profile. A
// change of who it is (a sign-in, a sign-out, a restored session, a profile
// switch, a session the service ended, a sign-in over another account) runs
// here and nowhere else, always in the same order:
//   1. Stop: what plays stops and is unloaded (nothing of the one who leaves
//      can be resumed by the one who comes);
//   2. Leave: what is pending is written for the one who leaves;
//   3. the active profile id moves, together with the credentials the
//      requests carry (the commit the change is given), so the first request
//      of the one who comes already carries its own id;
//   4. Enter: every holder of state that belongs to one identity takes the new
//      one's scope; then the id's own listeners hear of it.
// A holder registers for the step it needs; a change asked for while one runs
// follows it once it has finished.

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace vel {

struct IdentityMove {
    std::optional<QString> fromAccount;
    std::optional<QString> toAccount;
    QString fromProfile;
    QString toProfile;
    bool accountChanges() const { return fromAccount != toAccount; }
};

class IdentityChange : public QObject {
    Q_OBJECT
public:
    enum class Step { Stop, Leave, Enter };
    using Holder = std::function<void(const IdentityMove &move)>;
    // The profile an identity starts on when its account comes (none: the
    // guest); `move` holds who leaves.
    using StartingProfile = std::function<QString(const IdentityMove &move)>;

    // Runs for every change from now on, after the holders registered before
    // it for the same step; dropped with `owner`.
    void hold(Step step, QObject *owner, Holder holder);
    // Installed by start-up. Without one, the profile in use stays.
    void setStartingProfile(StartingProfile starting) { m_starting = std::move(starting); }

    // The account whose credentials the requests carry (none: the guest).
    const std::optional<QString> &account() const { return m_account; }
    // Raised by every change: work begun under an earlier number belongs to
    // an identity that has left.
    quint64 generation() const { return m_generation; }
    // Raised only by a change of account (a sign-in, a sign-out, another
    // account): a profile switch keeps the account's credentials.
    quint64 accountGeneration() const { return m_accountGeneration; }

    // The account changes. `commit` puts the new credentials in place; it runs
    // in step 3, beside the move of the id, whether or not the account differs.
    void changeAccount(std::optional<QString> account, std::function<void()> commit = {});
    // The viewing profile changes within the account. `commit` runs in step 3,
    // once the id has moved.
    void switchProfile(QString profileId, std::function<void()> commit = {});

private:
    struct Request {
        bool accountChange = false;
        std::optional<QString> account;
        QString profileId;
        std::function<void()> commit;
    };
    struct Entry {
        Step step;
        QPointer<QObject> owner;
        bool owned = false; // registered with an owner, which may be gone
        Holder holder;
    };
    void run(Request request);
    void runStep(Step step, const IdentityMove &move);

    std::optional<QString> m_account;
    quint64 m_generation = 0;
    quint64 m_accountGeneration = 0;
    StartingProfile m_starting;
    std::deque<Entry> m_entries;
    std::deque<Request> m_waiting;
    bool m_running = false;
};

IdentityChange &identityChange();

} // namespace vel

#pragma once
// The questions the profile flows ask the user (the exit PIN, a new PIN, a
// yes/no confirmation, the play method), answered by whichever view hosts the
// sheets. The flows stay in C++ and await the answer; a test answers them
// directly. Nobody listening (no host) answers "no".

#include "core/settings/settings_enums.h"
#include "core/utils/lifetime.h"
#include "features/profiles/profile.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

template<typename T>
class SharedFuture;

class ProfilePrompts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ProfilePrompts *create(QQmlEngine *, QJSEngine *);
    friend ProfilePrompts &profilePrompts();

    // Each returns what the host answered; false (or none) when dismissed.
    QCoro::Task<bool> verifyPin(QString title, QString message);
    QCoro::Task<bool> setupPin();
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel, bool destructive);
    // The chosen method and whether to remember it.
    QCoro::Task<std::optional<std::pair<PlayMethod, bool>>> choosePlayMethod();

    // The host's answer to request `id`: a bool, or for the play method
    // {value, remember} or nothing.
    Q_INVOKABLE void answer(int id, const QVariant &result);
    // Whether a host listens; without one every question answers no at once.
    bool hasHost() const;

    // Tests: answers every question at once.
    using Auto = std::function<QVariant(const QString &kind)>;
    void setAutoAnswer(Auto answer) { m_auto = std::move(answer); }

signals:
    void verifyRequested(int id, const QString &title, const QString &message, int lockRemainingMs);
    void setupRequested(int id);
    void confirmRequested(int id, const QString &title, const QString &message, const QString &confirmLabel,
                          bool destructive);
    void playMethodRequested(int id);

private:
    ProfilePrompts() = default;
    QCoro::Task<QVariant> ask(QString kind, std::function<void(int)> emitRequest);

    int m_next = 0;
    QHash<int, std::shared_ptr<SharedFuture<QVariant>>> m_waiting;
    Auto m_auto;
};

ProfilePrompts &profilePrompts();

// The view a prompt is asked for: while it reads gone (the page or sheet
// was closed, perhaps during a lookup before the prompt), no prompt opens and
// the answer is no. None stands for a caller that outlives every prompt.
using PromptCaller = std::optional<LifeWatch>;

// The two exit-PIN prompts.
namespace ProfilePinSheet {
// Empty texts give the default title and message.
QCoro::Task<bool> verify(QString title = {}, QString message = {}, PromptCaller caller = std::nullopt);
QCoro::Task<bool> setup();
} // namespace ProfilePinSheet

// Whether profile administration may go ahead: a live admin pass, no PIN
// needed, or a correct PIN now (which grants the pass).
QCoro::Task<bool> unlockProfileAdmin(PromptCaller caller, ProfileRepository *repository = nullptr);
// Whether switching to the profile may go ahead (asking for the PIN when the
// switch leaves a restricted profile); a yes grants the switch pass.
QCoro::Task<bool> confirmProfileSwitch(QString profileId, PromptCaller caller);

} // namespace vel

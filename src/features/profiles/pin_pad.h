#pragma once
// The state behind the four-digit keypad: entered digits, the status line,
// the busy and success marks and the lockout countdown on an injected
// scheduler. What a PIN means is the host's business: it answers each
// submission with a PinPadResult. PinSetupModel drives the two-step choice of
// a new exit PIN over two fresh pads.

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vel {

struct PinPadAccepted {
    bool operator==(const PinPadAccepted &) const = default;
};
struct PinPadRejected {
    QString message;
    bool operator==(const PinPadRejected &) const = default;
};
struct PinPadLocked {
    Millis duration{0};
    bool operator==(const PinPadLocked &) const = default;
};
using PinPadResult = std::variant<PinPadAccepted, PinPadRejected, PinPadLocked>;

// In QML "PinPadState"; the view is PinPad.qml.
class PinPad : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PinPadState)
    // "verify": the exit PIN (attemptProfileSwitchPin); anything else needs a
    // submitter set from C++ (the setup model does).
    Q_PROPERTY(QString purpose READ purpose WRITE setPurpose NOTIFY changed)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(bool showSuccess READ showSuccess WRITE setShowSuccess NOTIFY changed)
    Q_PROPERTY(int initialLockoutMs READ initialLockoutMs WRITE setInitialLockoutMs NOTIFY changed)
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY changed)
public:
    static constexpr int kLength = 4;
    static constexpr Millis kSuccessDelay{450};
    using Submitter = std::function<QCoro::Task<PinPadResult>(QString pin)>;

    explicit PinPad(QObject *parent = nullptr);
    ~PinPad() override;

    void setSubmitter(Submitter submitter) { m_submit = std::move(submitter); }
    void setScheduler(Scheduler &scheduler) { m_scheduler = &scheduler; }

    QString purpose() const { return m_purpose; }
    void setPurpose(const QString &purpose);
    QString message() const { return m_message; }
    void setMessage(const QString &message);
    bool showSuccess() const { return m_showSuccess; }
    void setShowSuccess(bool on);
    int initialLockoutMs() const { return int(m_initialLockout.count()); }
    // A positive value starts the countdown.
    void setInitialLockoutMs(int ms);

    int digitCount() const { return int(m_digits.size()); }
    QString statusText() const;
    bool busy() const { return m_busy; }
    bool succeeded() const { return m_succeeded; }
    bool locked() const { return m_remaining.has_value(); }
    // m:ss of the remaining lockout, seconds rounded up, in the language's digits.
    QString countdownText() const;
    static QString countdownFor(Millis remaining, bool persian);

    Q_INVOKABLE void pressDigit(int digit);
    Q_INVOKABLE void backspace();
    // The pad's sheet closed: nothing that was pending touches it again.
    Q_INVOKABLE void close();

signals:
    void changed();
    void accepted();

private:
    QCoro::Task<> submit(QString pin);
    void startCountdown(Millis remaining);
    void tick();

    QString m_purpose;
    QString m_message;
    bool m_showSuccess = false;
    Millis m_initialLockout{0};
    QString m_digits;
    std::optional<QString> m_status;
    bool m_busy = false;
    bool m_succeeded = false;
    bool m_closed = false;
    std::optional<Millis> m_remaining;
    TimerHandle m_timer;
    Submitter m_submit;
    Scheduler *m_scheduler;
    // Shared with running submissions, so they can tell the pad has gone.
    LifeToken m_life;
};

// The exit PIN's answer to a submission, as the pad shows it.
QCoro::Task<PinPadResult> verifyExitPinSubmission(QString pin);

class PinSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // 0: choose, 1: confirm. A new step brings a new pad.
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(vel::PinPad *pad READ pad NOTIFY stepChanged)
public:
    using Store = std::function<QCoro::Task<>(QString pin)>;
    explicit PinSetupModel(QObject *parent = nullptr);
    // Default: setProfileSwitchPin.
    void setStore(Store store) { m_store = std::move(store); }
    void setScheduler(Scheduler &scheduler);

    int step() const { return m_first ? 1 : 0; }
    PinPad *pad() const { return m_pad; }

signals:
    void stepChanged();
    void done();

private:
    void makePad();
    QCoro::Task<PinPadResult> submitted(QString pin);

    std::optional<QString> m_first;
    QPointer<PinPad> m_pad;
    Store m_store;
    Scheduler *m_scheduler;
};

} // namespace vel

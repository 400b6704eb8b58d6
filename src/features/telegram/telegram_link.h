#pragma once
// Linking a Telegram chat: one attempt's state machine (mint a code, poll the
// link every 3 s, a last check when the code expires) and the settings block's
// connection state, with embedded names and codes isolated.

#include "features/telegram/telegram_share_repository.h"

#include "core/format/bidi.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vel {

// Whether a Telegram link may leave the app: a web link with a host, or
// "tg://resolve" carrying only query parameters (what the bot's own links
// use). Anything else (file:, other handlers, other tg: actions) is refused.
bool isOpenableTelegramLink(const QString &url);
// Opens such a link: web links through the external link port, tg: links
// through the desktop's URL handler. False when refused or not opened.
using TelegramLinkOpener = std::function<bool(const QString &)>;
TelegramLinkOpener &telegramLinkOpener();
bool openTelegramLink(const QString &url);

namespace TelegramEnums {
Q_NAMESPACE
QML_ELEMENT
enum class TelegramLinkPhase { Minting, Waiting, Linked, Expired, Failed };
Q_ENUM_NS(TelegramLinkPhase)
} // namespace TelegramEnums
// Apart from the phases: QML reads enum values unqualified, and both have a
// Failed.
namespace TelegramConnectionEnums {
Q_NAMESPACE
QML_ELEMENT
enum class TelegramConnectionState { Loading, NotConnected, Connected, Failed };
Q_ENUM_NS(TelegramConnectionState)
} // namespace TelegramConnectionEnums
using TelegramConnectionEnums::TelegramConnectionState;
using TelegramEnums::TelegramLinkPhase;

class TelegramLinkController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vel::TelegramEnums::TelegramLinkPhase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY changed)
    Q_PROPERTY(QString code READ codeText NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
public:
    static constexpr Millis kPollInterval{3000};
    // The longest single wait the expiry timer is armed for; a later expiry
    // is reached by arming it again, so no timer length ever wraps.
    static constexpr Millis kLongestWait{std::numeric_limits<int>::max()};

    // Over the app's repository and time; the sheet's controller opens each
    // new code's link once by itself (autoOpen).
    explicit TelegramLinkController(QObject *parent = nullptr);
    TelegramLinkController(TelegramShareRepository &repository, Clock &clock, Scheduler &scheduler, QObject *parent);
    ~TelegramLinkController() override;

    TelegramLinkPhase phase() const { return m_phase; }
    const std::optional<TelegramLinkCode> &code() const { return m_code; }
    bool hasCode() const { return m_code.has_value(); }
    QString codeText() const { return m_code ? m_code->code : QString(); }
    QString hint() const;
    bool polling() const { return m_polling; }
    bool timersActive() const { return m_pollTimer.isActive() || m_expiryTimer.isActive(); }

    QCoro::Task<> start();
    QCoro::Task<> pollOnce();
    Q_INVOKABLE void dispose();

    // Opens each new code's link once, as the connect sheet does.
    void setAutoOpen(bool autoOpen) { m_autoOpen = autoOpen; }
    Q_INVOKABLE void restart();
    // The sheet's "Open Telegram": the code's link again.
    Q_INVOKABLE void openLink();
    Q_INVOKABLE void copyCode();

signals:
    void changed();
    // The chat got linked: the sheet closes with true.
    void linked();

private:
    QCoro::Task<> onExpiry();
    void armExpiry(QDateTime due);
    void markLinked();
    void fail();
    void stopTimers();
    void notifyChanged();
    void openCurrentLink();

    TelegramShareRepository &m_repository;
    Clock &m_clock;
    Scheduler &m_scheduler;
    TelegramLinkPhase m_phase = TelegramLinkPhase::Minting;
    std::optional<TelegramLinkCode> m_code;
    TimerHandle m_pollTimer;
    TimerHandle m_expiryTimer;
    bool m_polling = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    bool m_autoOpen = false;
    QString m_lastOpenedCode;
};

class TelegramConnectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vel::TelegramConnectionEnums::TelegramConnectionState state READ state NOTIFY changed)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString sinceLine READ sinceLine NOTIFY changed)
public:
    // Over the app's repository; starts one load.
    explicit TelegramConnectionController(QObject *parent = nullptr);
    TelegramConnectionController(TelegramShareRepository &repository, QObject *parent);
    ~TelegramConnectionController() override;

    TelegramConnectionState state() const { return m_state; }
    const TelegramLinkStatus &status() const { return m_status; }
    bool disconnecting() const { return m_disconnecting; }
    QString statusLine() const;
    QString sinceLine() const;
    // "@name" isolated left to right, else the first name, else nothing.
    static std::optional<QString> displayName(const TelegramLinkStatus &status);

    QCoro::Task<> load();
    QCoro::Task<bool> disconnect();
    Q_INVOKABLE void reload();
    // After the connect sheet closed (linked: it closed because of a link).
    Q_INVOKABLE void connectFinished(bool linked);
    // After the confirmation dialog said yes.
    Q_INVOKABLE void confirmDisconnect();
    Q_INVOKABLE void dispose();

signals:
    void changed();

private:
    void notifyChanged();

    TelegramShareRepository &m_repository;
    TelegramConnectionState m_state = TelegramConnectionState::Loading;
    TelegramLinkStatus m_status;
    bool m_disconnecting = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
};

} // namespace vel

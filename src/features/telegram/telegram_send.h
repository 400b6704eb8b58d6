#pragma once
// Sending a song to the linked Telegram chat: the one entry point every page
// calls, the action that performs one send and classifies it, how each
// outcome is shown, and one send in flight per item across the app.

#include "core/models/media_item.h"
#include "core/notifications/chrome_toasts.h"
#include "features/telegram/telegram_share_repository.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include "core/utils/lifetime.h"

class QQmlEngine;
class QJSEngine;

namespace vel {

class ClipboardPort;
class PendingIntent;
class Router;

enum class TelegramShareOutcome {
    sent, opened, copied, inProgress, notLinked, signInRequired, audioOnly, ageRestricted, notFound, dailyCap,
    rateLimited, unavailable, failed
};

bool canSendViaTelegram(const MediaItem &item);

class TelegramShareAction {
public:
    struct Result {
        std::optional<QString> link;
        TelegramShareOutcome outcome = TelegramShareOutcome::failed;
    };
    TelegramShareAction(TelegramShareRepository &repository, std::function<void(QString)> clipboardWriter,
                        std::function<bool(QString)> open = {})
        : m_repository(repository), m_clipboardWriter(std::move(clipboardWriter)), m_open(std::move(open)) {}
    // Never fails for a send error.
    QCoro::Task<Result> runForResult(MediaItem item);

private:
    TelegramShareRepository &m_repository;
    std::function<void(QString)> m_clipboardWriter;
    std::function<bool(QString)> m_open;
    LifeToken m_life;
};

// What a send needs around it; each empty member takes the app's.
struct TelegramSendDeps {
    TelegramShareRepository *repository = nullptr;
    ClipboardPort *clipboard = nullptr;
    std::function<bool(QString)> open;
    // Opens the connect sheet; true when it closed because the chat got linked.
    std::function<QCoro::Task<bool>()> showConnectSheet;
    // Empty: the shell's toasts.
    std::function<void(QString, chrome::ChromeToasts::Kind)> toast;
    Router *router = nullptr;
    PendingIntent *pendingIntent = nullptr;
    // The language of the texts ("en" or "fa"); read before any waiting.
    std::function<QString()> language;
};

// The calling page: whether it is still on screen, and what runs before a
// navigation away (the player closes its overlay).
struct TelegramSendContext {
    std::function<bool()> mounted;
    std::function<void()> beforeNavigate;
};

QCoro::Task<TelegramShareOutcome> sendViaTelegram(MediaItem item, TelegramSendContext context = {},
                                                  TelegramSendDeps deps = {});
// The ids whose send has not finished yet.
const QSet<QString> &telegramSendsInFlight();

// QML: `TelegramSend.canSend(item)`, `TelegramSend.send(item, page, beforeNavigate)`.
class TelegramSend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TelegramSend &instance();
    static TelegramSend *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE bool canSend(const vel::MediaItem &item) const { return canSendViaTelegram(item); }
    // `page`: the calling item (the send shows nothing once it is gone).
    Q_INVOKABLE void send(const vel::MediaItem &item, QObject *page = nullptr, const QJSValue &beforeNavigate = QJSValue());
    // The app's connect sheet, as a send after "not linked" opens it.
    QCoro::Task<bool> showConnectSheet();

private:
    TelegramSend() = default;
    QPointer<QQmlEngine> m_engine;
};

} // namespace vel

/*
 * Takes a song from a tap to a message in the linked chat, or to a toast or page that tells why
 * not. sendViaTelegram marks the item's id as in flight, has TelegramShareAction ask the
 * repository and turn its answer or thrown reason into an outcome, and passes that to present. A
 * chat not yet linked adds a detour through the connect sheet and one second try. Language,
 * location and router are settled before the first wait, since the page may be gone after it. QML
 * enters through the TelegramSend singleton, whose engine also builds the sheet.
 */
#include "features/telegram/telegram_send.h"

#include "app_localizations.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/platform/clipboard_port.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/modals/app_modal_route.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_support.h"
#include "features/telegram/telegram_link.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

#include <coroutine>

namespace vel {

bool canSendViaTelegram(const MediaItem &item) { return item.kind() == MediaKind::Song; }

namespace {

QSet<QString> &sendsInFlight() {
    // One set for the whole process, created on first use. No lock guards it, so sends have to
    // start and finish on the same thread.
    static QSet<QString> ids;
    return ids;
}

TelegramShareOutcome outcomeOf(TelegramShareFailure failure) {
    switch (failure) {
    case TelegramShareFailure::signInRequired: return TelegramShareOutcome::signInRequired;
    case TelegramShareFailure::audioOnly: return TelegramShareOutcome::audioOnly;
    case TelegramShareFailure::unavailable: return TelegramShareOutcome::unavailable;
    case TelegramShareFailure::ageRestricted: return TelegramShareOutcome::ageRestricted;
    case TelegramShareFailure::notFound: return TelegramShareOutcome::notFound;
    case TelegramShareFailure::notLinked: return TelegramShareOutcome::notLinked;
    case TelegramShareFailure::dailyCap: return TelegramShareOutcome::dailyCap;
    case TelegramShareFailure::rateLimited: return TelegramShareOutcome::rateLimited;
    // Shares the return below the switch. With no default label, a compiler that checks enum
    // switches can point out a reason added later but not mapped here.
    case TelegramShareFailure::failed: break;
    }
    return TelegramShareOutcome::failed;
}

// Removes the id whichever way the send ends.
struct InFlightMark {
    QString id;
    ~InFlightMark() { sendsInFlight().remove(id); }
};

// Expects the caller to have checked that the page is still there. Except for sign-in, an outcome
// leads to one toast at most.
void present(TelegramShareOutcome outcome, const AppLocalizations &texts, const TelegramSendDeps &deps,
             const TelegramSendContext &context, const std::optional<QString> &location) {
    using Kind = chrome::ChromeToasts::Kind;
    auto toast = [&](const QString &text, Kind kind) {
        if (deps.toast) deps.toast(text, kind);
        else chrome::ChromeToasts::instance().show(text, kind);
    };
    switch (outcome) {
    case TelegramShareOutcome::sent: toast(texts.telegramSent(), Kind::Success); break;
    case TelegramShareOutcome::copied: toast(texts.telegramCopied(), Kind::Information); break;
    case TelegramShareOutcome::audioOnly: toast(texts.telegramAudioOnly(), Kind::Information); break;
    case TelegramShareOutcome::ageRestricted: toast(texts.telegramAgeRestricted(), Kind::Information); break;
    case TelegramShareOutcome::notFound: toast(texts.telegramNotFound(), Kind::Error); break;
    case TelegramShareOutcome::dailyCap: toast(texts.telegramDailyCap(), Kind::Information); break;
    case TelegramShareOutcome::rateLimited: toast(texts.telegramRateLimited(), Kind::Information); break;
    case TelegramShareOutcome::unavailable: toast(texts.telegramUnavailable(), Kind::Error); break;
    case TelegramShareOutcome::failed: toast(texts.telegramFailed(), Kind::Error); break;
    case TelegramShareOutcome::signInRequired:
        // The location is stored before the router moves, so that it names the page the send began
        // on and not "/auth". With no router there is no navigation, and no intent is stored for
        // it either.
        if (deps.router && location && deps.pendingIntent) deps.pendingIntent->set(*location);
        if (context.beforeNavigate) context.beforeNavigate();
        if (deps.router) deps.router->go(QStringLiteral("/auth"));
        break;
    // Nothing to show: an opened link has already brought up its target, and sendViaTelegram
    // returns the other two before it gets here.
    case TelegramShareOutcome::opened:
    case TelegramShareOutcome::inProgress:
    case TelegramShareOutcome::notLinked: break;
    }
}

} // namespace

// A live view, not a snapshot: it changes as sends start and end, so copy it before keeping it
// across a wait.
const QSet<QString> &telegramSendsInFlight() { return sendsInFlight(); }

// Turns the repository's exceptions into outcomes, so callers branch on a value. The item comes by
// value because the coroutine outlives the caller's statement.
QCoro::Task<TelegramShareAction::Result> TelegramShareAction::runForResult(MediaItem item) {
    const LifeWatch alive = m_life.watch();
    if (item.kind() != MediaKind::Song) co_return Result{std::nullopt, TelegramShareOutcome::audioOnly};
    std::optional<TelegramSendResult> result;
    std::optional<TelegramShareOutcome> failure;
    try {
        result = co_await m_repository.sendDirect(item.id());
        // The action may have been destroyed during the wait. Returning here keeps the code below
        // from reading m_open and m_clipboardWriter of a dead object.
        if (!alive) co_return TelegramShareAction::Result{};
    } catch (const TelegramShareException &e) {
        failure = outcomeOf(e.failure());
    } catch (...) {
        failure = TelegramShareOutcome::failed;
    }
    // Has to come before the result is read: after an exception the optional is still empty.
    if (failure) co_return Result{std::nullopt, *failure};
    // A queued send is delivered by the service itself, so there is no link to return. Otherwise
    // the variant holds a link the user must follow: it is opened, or put on the clipboard when
    // opening reports false.
    if (std::holds_alternative<TelegramQueued>(*result)) co_return Result{std::nullopt, TelegramShareOutcome::sent};
    const QString link = std::get<TelegramLegacyLink>(*result).share.deepLink;
    const bool opened = m_open ? m_open(link) : openTelegramLink(link);
    if (opened) co_return Result{link, TelegramShareOutcome::opened};
    if (m_clipboardWriter) m_clipboardWriter(link);
    co_return Result{link, TelegramShareOutcome::copied};
}

QCoro::Task<TelegramShareOutcome> sendViaTelegram(MediaItem item, TelegramSendContext context, TelegramSendDeps deps) {
    const QString id = item.id();
    // No wait separates the check from the insert, so two quick taps on item "42" give one request
    // and one inProgress. The mark is created only after this return; otherwise the rejected
    // second tap would remove the first one's id.
    if (sendsInFlight().contains(id)) co_return TelegramShareOutcome::inProgress;
    sendsInFlight().insert(id);
    InFlightMark mark{id};

    const QString language = deps.language ? deps.language() : appLanguage().resolvedCode();
    // The texts are fixed here, so a language switch during the send doesn't change its toast.
    const auto texts = lookupAppLocalizations(language);
    if (!deps.router) deps.router = &appRouter();
    if (!deps.pendingIntent) deps.pendingIntent = &demoPendingIntent();
    // Read before the first wait: if the user moves on meanwhile, sign-in still remembers the page
    // where the send started.
    const std::optional<QString> location = deps.router ? std::optional(deps.router->location()) : std::nullopt;
    const QPointer<Router> routerAlive(deps.router);
    TelegramShareRepository &repository = deps.repository ? *deps.repository : appTelegramShareRepository();
    ClipboardPort &clipboard = deps.clipboard ? *deps.clipboard : clipboardPort();
    // A context without a check counts as on screen, which is what a caller with no page gets.
    auto mounted = [&] { return !context.mounted || context.mounted(); };

    TelegramShareAction action(repository, [&clipboard](QString text) { clipboard.setText(text); }, deps.open);
    auto result = co_await action.runForResult(item);
    if (result.outcome == TelegramShareOutcome::notLinked) {
        // The id stays in flight while the sheet is open, so another tap can't open a second sheet
        // for the same item. A page gone before or during the sheet ends the send quietly, without
        // a retry.
        if (!mounted()) co_return TelegramShareOutcome::notLinked;
        const bool linked = deps.showConnectSheet ? co_await deps.showConnectSheet()
                                                  : co_await TelegramSend::instance().showConnectSheet();
        if (!linked || !mounted()) co_return TelegramShareOutcome::notLinked;
        result = co_await action.runForResult(item);
        // Only one retry is made. A second notLinked becomes failed, because present shows nothing
        // for notLinked and the user, having just linked, would get no answer.
        if (result.outcome == TelegramShareOutcome::notLinked) result = {std::nullopt, TelegramShareOutcome::failed};
    }
    // Cleared ahead of present, so callbacks run from there already see the send as finished. The
    // mark still covers the early returns and exceptions.
    sendsInFlight().remove(id);
    // A router gone meanwhile (a test's own) takes no navigation.
    if (!routerAlive) deps.router = nullptr;
    if (mounted()) present(result.outcome, *texts, deps, context, location);
    co_return result.outcome;
}

// ---- QML face

TelegramSend &TelegramSend::instance() {
    // Never deleted, so it doesn't depend on the order in which statics are destroyed at exit.
    static TelegramSend *send = new TelegramSend;
    return *send;
}

TelegramSend *TelegramSend::create(QQmlEngine *engine, QJSEngine *) {
    TelegramSend &send = instance();
    // Keeps the first engine; the QPointer clears itself when that engine is destroyed, and a
    // later one can then take its place.
    if (!send.m_engine) send.m_engine = engine;
    // Without this the QML engine would own the object and delete it on teardown, though C++
    // callers of instance() still share it.
    QQmlEngine::setObjectOwnership(&send, QQmlEngine::CppOwnership);
    return &send;
}

void TelegramSend::send(const MediaItem &item, QObject *page, const QJSValue &beforeNavigate) {
    TelegramSendContext context;
    QPointer<QObject> guard(page);
    // The weak pointer lets the send outlive the page. A null page leaves the check empty, so the
    // outcome is shown regardless.
    if (page) context.mounted = [guard] { return !guard.isNull(); };
    if (beforeNavigate.isCallable()) context.beforeNavigate = [fn = beforeNavigate]() mutable { fn.call(); };
    fireAndForget(sendViaTelegram(item, std::move(context)), QStringLiteral("[telegram] "));
}

namespace {
// Resumes once the route finished (its result) or went away (false).
struct SheetClosed {
    QPointer<AppModalRoute> route;
    std::shared_ptr<bool> linked = std::make_shared<bool>(false);
    // A route that was never created or is already done sends no further signal to wait for, so
    // the coroutine must not suspend.
    bool await_ready() const { return !route || route->done(); }
    void await_suspend(std::coroutine_handle<> handle) {
        // A route normally finishes and is then destroyed, so both signals arrive. The shared flag
        // lets only the first resume the coroutine; resuming a handle twice is undefined
        // behaviour.
        auto resumed = std::make_shared<bool>(false);
        auto resume = [handle, resumed] {
            if (*resumed) return;
            *resumed = true;
            // Queued, so the coroutine continues from the event loop and not inside the route's
            // own signal or destructor.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(route, &AppModalRoute::finished, QCoreApplication::instance(),
                         [resume, linked = linked](const QVariant &result) {
                             *linked = result.toBool();
                             resume();
                         });
        QObject::connect(route, &QObject::destroyed, QCoreApplication::instance(), resume);
    }
    // By now the route may be deleted; the shared value then holds what finished reported, or
    // false if it never did.
    bool await_resume() const { return route && route->done() ? route->result().toBool() : *linked; }
};
} // namespace

QCoro::Task<bool> TelegramSend::showConnectSheet() {
    // Until QML has created the singleton there is no engine to build the sheet with; the send
    // then ends as notLinked.
    if (!m_engine) co_return false;
    auto *component = new QQmlComponent(m_engine, QUrl(QStringLiteral("qrc:/Velnoria/features/telegram/TelegramConnectSheet.qml")),
                                        QQmlComponent::PreferSynchronous, this);
    if (component->isError()) {
        component->deleteLater();
        co_return false;
    }
    QJSValue options = m_engine->newObject();
    options.setProperty(QStringLiteral("title"), currentLocalizations().telegramConnectTitle());
    QPointer<AppModalRoute> route = ModalController::instance().showAppSheet(component, options);
    const bool linked = co_await SheetClosed{route};
    // The component is kept until the sheet has closed, then released here because its parent, the
    // singleton, never goes away.
    component->deleteLater();
    co_return linked;
}

} // namespace vel

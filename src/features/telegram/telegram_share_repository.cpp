/*
 * Talks to the service's Telegram endpoints and turns its answers into values and its errors into
 * a small set of reasons. Requests run through call, which rethrows a failure as a
 * TelegramShareException, with failureFor choosing the reason from HTTP status and error code.
 * Answers pass through unwrap, so the parsers accept them with or without a "data" envelope. The
 * parsers differ in strictness: link status falls back to defaults, while a link code or share
 * link that can't be used ends in an exception. The end of the code holds the process-wide
 * repository and the slot that can replace it.
 */
#include "features/telegram/telegram_share_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/network/api_errors.h"
#include "features/explore/form_encoding.h"

namespace vel {

namespace {

// {"data": {"linked": true}} and {"linked": true} read the same; a "data" that isn't an object is
// ignored. The result refers into the argument, which must outlive it.
const Json &unwrap(const Json &answer) {
    const auto data = answer.find("data");
    if (data != answer.end() && data->is_object()) return *data;
    return answer;
}

// Missing, of another type and empty all count as absent, so callers have one case to test.
std::optional<QString> nonEmpty(const Json &object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) return std::nullopt;
    return json::toQString(it->get_ref<const std::string &>());
}

std::optional<QDateTime> dateOf(const Json &object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return json::parseDateTime(it->get_ref<const std::string &>());
}

// Runs a request and turns every failure into a TelegramShareException.
template<typename T>
QCoro::Task<T> call(QCoro::Task<T> request) {
    // The catch blocks only note the reason, and the one throw at the end serves them all. It is
    // reached only after a catch, since both success paths return, so the optional is filled by
    // then.
    std::optional<TelegramShareFailure> failure;
    try {
        // A void task has no value to hold in a variable, so it needs its own branch; unlink uses
        // it.
        if constexpr (std::is_void_v<T>) {
            co_await std::move(request);
            co_return;
        } else {
            T value = co_await std::move(request);
            co_return value;
        }
    } catch (const ApiException &e) {
        failure = RemoteTelegramShareRepository::failureFor(e);
    } catch (const TelegramShareException &e) {
        // Keeps a reason already chosen inside the request, such as createLinkCode's for an
        // unreadable answer.
        failure = e.failure();
    } catch (...) {
        failure = TelegramShareFailure::failed;
    }
    throw TelegramShareException(*failure);
}

} // namespace

QString toString(TelegramShareFailure failure) {
    // Indexed by the enum's value, so the order must match its declaration: dailyCap is 6 and
    // gives "TelegramShareFailure.dailyCap". A new reason needs its name at the same position.
    static const char *names[] = {"signInRequired", "audioOnly", "unavailable", "ageRestricted", "notFound",
                                  "notLinked", "dailyCap", "rateLimited", "failed"};
    return QStringLiteral("TelegramShareFailure.") + QString::fromLatin1(names[static_cast<int>(failure)]);
}

// The text is built once and stored, because what() is noexcept and returns a pointer that must
// stay valid as long as the exception.
TelegramShareException::TelegramShareException(TelegramShareFailure failure)
    : m_failure(failure), m_text("TelegramShareException(" + toString(failure).toStdString() + ")") {}

std::optional<TelegramLinkCode> TelegramLinkCode::tryParse(const Json &answer) {
    const Json &o = unwrap(answer);
    const auto code = nonEmpty(o, "code");
    const auto link = nonEmpty(o, "deep_link");
    const auto expires = dateOf(o, "expires_at");
    // A code is of no use without its link and expiry, so one missing field rejects the whole
    // answer. The bot's name is optional and becomes an empty string.
    if (!code || !link || !expires) return std::nullopt;
    return TelegramLinkCode{*code, *link, *expires, json::lenient<QString>(o, "bot_username").value_or(QString())};
}

TelegramLinkStatus TelegramLinkStatus::fromJson(const Json &answer) {
    const Json &o = unwrap(answer);
    TelegramLinkStatus s;
    const auto linked = o.find("linked");
    // Only a JSON true counts; "true" as text or the number 1 reads as not linked.
    s.linked = linked != o.end() && linked->is_boolean() && linked->get<bool>();
    s.username = nonEmpty(o, "username");
    s.firstName = nonEmpty(o, "first_name");
    s.linkedAt = dateOf(o, "linked_at");
    s.botUsername = nonEmpty(o, "bot_username");
    return s;
}

const TelegramLinkStatus &TelegramLinkStatus::notLinked() {
    // Built from the member defaults and shared by all callers, so the reference stays valid until
    // the process exits.
    static const TelegramLinkStatus s;
    return s;
}

TelegramShare TelegramShare::fromJson(const Json &answer) {
    const Json &o = unwrap(answer);
    TelegramShare share{json::optional<QString>(o, "deep_link").value_or(QString())};
    // The values of these two fields are dropped; they are read only so that a wrong type throws.
    // A missing or null "deep_link" passes as an empty string, which sendDirect then rejects.
    if (const auto expires = json::optional<std::string>(o, "expires_at")) (void)json::parseDateTime(*expires);
    (void)json::optional<QString>(o, "bot_username");
    return share;
}

// Where a status can have several causes, the service's code decides: 409 with TELEGRAM_NOT_LINKED
// gives notLinked, which makes sendViaTelegram open the connect sheet, while 409 with another code
// gives failed. A 429 without the daily cap code is still a rate limit.
TelegramShareFailure RemoteTelegramShareRepository::failureFor(const ApiException &error) {
    const int status = error.statusCode();
    const QString &code = error.code();
    if (status == 401) return TelegramShareFailure::signInRequired;
    if (status == 403 && code == QLatin1String("AGE_RESTRICTED")) return TelegramShareFailure::ageRestricted;
    if (status == 404) return TelegramShareFailure::notFound;
    if (status == 409 && code == QLatin1String("TELEGRAM_NOT_LINKED")) return TelegramShareFailure::notLinked;
    if (status == 422 && code == QLatin1String("TELEGRAM_AUDIO_ONLY")) return TelegramShareFailure::audioOnly;
    if (status == 429) return code == QLatin1String("TELEGRAM_DAILY_CAP") ? TelegramShareFailure::dailyCap : TelegramShareFailure::rateLimited;
    if (status == 503) return TelegramShareFailure::unavailable;
    return TelegramShareFailure::failed;
}

QString RemoteTelegramShareRepository::sharePath(const QString &mediaId) {
    return QStringLiteral("/media/") + encodeUriComponent(mediaId) + QStringLiteral("/telegram-share");
}

QCoro::Task<TelegramLinkCode> RemoteTelegramShareRepository::createLinkCode() {
    // The lambda captures nothing and gets the client as a parameter, because a coroutine's
    // captures live in the lambda object while its parameters live in its own frame.
    auto run = [](ApiClient &client) -> QCoro::Task<TelegramLinkCode> {
        const Json answer = co_await client.post(QStringLiteral("/telegram/link"), std::nullopt, true);
        auto code = TelegramLinkCode::tryParse(answer);
        // Thrown inside the request, so it passes through call like a service error.
        if (!code) throw TelegramShareException(TelegramShareFailure::failed);
        co_return *code;
    };
    co_return co_await call(run(m_client));
}

QCoro::Task<TelegramLinkStatus> RemoteTelegramShareRepository::linkStatus() {
    auto run = [](ApiClient &client) -> QCoro::Task<TelegramLinkStatus> {
        const Json answer = co_await client.get(QStringLiteral("/telegram/link"));
        co_return TelegramLinkStatus::fromJson(answer);
    };
    co_return co_await call(run(m_client));
}

QCoro::Task<> RemoteTelegramShareRepository::unlink() {
    // The answer's body is ignored; a request that doesn't throw counts as unlinked.
    auto run = [](ApiClient &client) -> QCoro::Task<> { (void)co_await client.del(QStringLiteral("/telegram/link")); };
    co_await call(run(m_client));
}

QCoro::Task<TelegramSendResult> RemoteTelegramShareRepository::sendDirect(QString mediaId) {
    const LifeWatch alive = m_life.watch();
    // The request's failures are classified; a share answer of the wrong shape
    // is not (its caller counts that as a plain failure).
    Json answer;
    // The path comes by value, so the coroutine keeps its own copy through the wait.
    auto request = [](ApiClient &client, QString path) -> QCoro::Task<Json> {
        Json body = Json::object();
        body["direct"] = true;
        Json answer = co_await client.post(path, std::move(body), true);
        co_return answer;
    };
    answer = co_await call(request(m_client, sharePath(mediaId)));
    // Thrown outside call, so it arrives as a NetworkException; TelegramShareAction's catch-all
    // reports it as failed.
    if (!alive) throw NetworkException(QStringLiteral("the share service was closed"));
    const Json &payload = unwrap(answer);
    // Both fields must match. With "status" as "queued" but no "delivery", the answer is read as a
    // share link, and without a "deep_link" it ends as failed.
    if (json::lenient<std::string>(payload, "status") == std::optional<std::string>("queued")
        && json::lenient<std::string>(payload, "delivery") == std::optional<std::string>("direct"))
        co_return TelegramSendResult{TelegramQueued{}};
    // Gets the whole answer and not the payload, since fromJson unwraps it itself.
    TelegramShare share = TelegramShare::fromJson(answer);
    if (share.deepLink.isEmpty()) throw TelegramShareException(TelegramShareFailure::failed);
    co_return TelegramSendResult{TelegramLegacyLink{std::move(share)}};
}

namespace {
std::unique_ptr<TelegramShareRepository> &installedTelegramRepository() {
    static std::unique_ptr<TelegramShareRepository> slot;
    return slot;
}
} // namespace

TelegramShareRepository &appTelegramShareRepository() {
    // Looked up on each call, so a replacement takes effect for the next caller. The default is
    // built only when a call first finds the slot empty.
    if (const auto &installed = installedTelegramRepository()) return *installed;
    static RemoteTelegramShareRepository repository(appApiClient());
    return repository;
}

void installAppTelegramShareRepository(std::unique_ptr<TelegramShareRepository> repository) {
    // The slot owns the repository, and assigning destroys the one installed before. No send may
    // still be using that one, as sendViaTelegram holds its reference across waits.
    installedTelegramRepository() = std::move(repository);
}

} // namespace vel

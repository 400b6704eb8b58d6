/*
 * Turns an error into one scrubbed JSON report and posts it, while per-sink state limits how much
 * is sent. recordError() and recordFrameworkError() reduce their input to a type name, a text and
 * an optional stack; post() then checks the back-off and the limit, scrubs, looks for a duplicate,
 * sends, and waits for a status or the timeout. The fingerprints, the count and the back-off time
 * are shared by all calls on one sink. A 429 gives the report's place back, so the same error can
 * be sent once the back-off has passed.
 */
#include "client_error_sink.h"

#include "core/network/api_config.h"
#include "core/utils/json.h"
#include "core/utils/shared_future.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <cxxabi.h>
#include <typeinfo>

namespace vel {
namespace {

// A function-local static is built on first use, so it does not depend on the order in which other
// files initialise their globals.
std::function<QNetworkAccessManager *()> &clientOverride() {
    static std::function<QNetworkAccessManager *()> client;
    return client;
}

QString demangled(const char *name) {
    int status = 0;
    // The result is allocated with malloc, hence std::free below, which also accepts the null of a
    // failed call. "St13runtime_error" becomes "std::runtime_error"; a name that cannot be
    // demangled is shown as it is.
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString out = QString::fromLatin1(status == 0 && readable ? readable : name);
    std::free(readable);
    return out;
}

// A value that is too long or has the wrong shape is left out whole, not cut to fit.
std::optional<QString> checked(const std::optional<QString> &value, qsizetype limit, const QRegularExpression &pattern) {
    if (!value || value->size() > limit || !pattern.match(*value).hasMatch()) return std::nullopt;
    return value;
}

} // namespace

DescribedError describeError(const std::exception_ptr &error) {
    try {
        // Rethrowing is how the type inside an exception_ptr is reached. `error` must hold an
        // exception, as rethrowing a null pointer is undefined.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // Caught by reference, so typeid names the type that was thrown and not std::exception.
        return {demangled(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (const QString &text) {
        return {QStringLiteral("QString"), text};
    } catch (...) {
        // Reached for other thrown types: `throw 42` is named "int". The runtime knows the current
        // type only while this handler runs.
        const std::type_info *type = abi::__cxa_current_exception_type();
        return {type ? demangled(type->name()) : QStringLiteral("unknown"), QStringLiteral("unknown error")};
    }
}

QString truncateClientErrorText(const QString &text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype length = limit;
    // With a limit of 2000 and a high surrogate at index 1999, its other half would be cut off, so
    // 1999 units are kept.
    if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length);
}

ClientErrorHttpSink::ClientErrorHttpSink(std::optional<QString> appVersion, QString apiBaseUrl,
                                         CrashContextProvider contextProvider, QString platform, Clock &clock,
                                         Scheduler &scheduler)
    : m_appVersion(std::move(appVersion)), m_apiBaseUrl(std::move(apiBaseUrl)),
      m_contextProvider(std::move(contextProvider)), m_platform(std::move(platform)), m_clock(clock),
      m_scheduler(scheduler), m_ssl(serviceSslConfiguration()) {
    // Asked once, at construction. The sink does not own this client, so it must outlive the sink;
    // a null answer falls through to a client of the sink's own.
    if (clientOverride()) m_client = clientOverride()();
    if (!m_client) {
        m_ownedClient = std::make_unique<QNetworkAccessManager>();
        m_client = m_ownedClient.get();
    }
}

ClientErrorHttpSink::~ClientErrorHttpSink() {
    // A post() that resumes after this finds its watch ended and leaves the counters alone.
    m_life.end();
}

void ClientErrorHttpSink::setClientOverride(std::function<QNetworkAccessManager *()> client) {
    clientOverride() = std::move(client);
}

QCoro::Task<> ClientErrorHttpSink::recordError(std::exception_ptr error, std::optional<QString> stack, bool fatal) {
    const DescribedError described = describeError(error);
    const QString message = described.message;
    // Named first: a temporary argument inside co_await is destroyed twice by GCC 12.
    std::function<QString()> render = [message] { return message; };
    co_await post(described.typeName, render, stack, fatal);
}

QCoro::Task<> ClientErrorHttpSink::recordFrameworkError(FrameworkErrorReport report) {
    const QString rendered = report.rendered;
    std::function<QString()> render = [rendered] { return rendered; };
    co_await post(report.exceptionType, render, report.stack, false);
}

// Without a usable Retry-After the wait doubles with each 429 in a row: 60 s, 120 s, 240 s, until
// the sixth would be 1920 s and is capped at 1800 s. The clamp keeps the shift small however long
// the streak gets. A header of "120" gives 120 s whatever the streak; "0", a negative number or an
// HTTP date counts as unusable.
void ClientErrorHttpSink::backOff(const QByteArray &retryAfter) {
    const int n = ++m_consecutive429;
    bool ok = false;
    const qint64 seconds = QString::fromLatin1(retryAfter).trimmed().toLongLong(&ok);
    qint64 delay = 0;
    if (!ok || seconds < 1) {
        const int k = std::clamp(n - 1, 0, 10);
        delay = 60LL << k;
    } else {
        delay = seconds;
    }
    m_backOffUntil = m_clock.now().addSecs(std::min<qint64>(delay, 1800));
}

QCoro::Task<> ClientErrorHttpSink::post(QString kind, std::function<QString()> message, std::optional<QString> stack,
                                        bool fatal) {
    const LifeWatch alive = m_life.watch();
    QString fingerprint;
    bool counted = false;
    try {
        // Tested before anything is counted, so a report refused here uses up no place. It is
        // dropped, not kept for later.
        if (m_backOffUntil && m_clock.now() < *m_backOffUntil) co_return;
        if (m_counted >= kMaxReports) co_return;
        // Scrubbed before it is cut, so the scrubber sees the full text and not a secret with its
        // end missing.
        const QString text = truncateClientErrorText(scrubClientErrorText(message()), 2000);
        const std::optional<QString> stackText = stack ? std::optional(scrubClientErrorText(*stack)) : std::nullopt;

        // Two reports are duplicates when kind, text and the first three non-blank stack lines
        // agree. A stack of "a", "", " b", "c", "d" contributes a, b and c, so a difference only
        // in "d" does not make a new report.
        QStringList parts{kind, text};
        if (stackText) {
            int taken = 0;
            for (const QString &line : stackText->split(QLatin1Char('\n'))) {
                if (taken == 3) break;
                const QString trimmed = line.trimmed();
                if (trimmed.isEmpty()) continue;
                parts.append(trimmed);
                ++taken;
            }
        }
        fingerprint = parts.join(QChar(u'\0'));
        if (m_sent.contains(fingerprint)) co_return;
        // Entered before the first co_await: the same error raised while this request is under way
        // is then a duplicate, and the limit also covers requests in flight.
        m_sent.insert(fingerprint);
        ++m_counted;
        counted = true;

        // Calling an empty std::function would throw and lose the report, so a missing provider
        // gives an empty context.
        const CrashReportContext context = m_contextProvider ? m_contextProvider() : CrashReportContext{};
        static const QRegularExpression route(QStringLiteral("^/[A-Za-z0-9/:._-]*$"));
        // One leading character and 7 to 127 more make 8 to 128, which agrees with the limit of
        // 128 passed below.
        static const QRegularExpression request(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._:-]{7,127}$"));
        static const QRegularExpression session(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
        static const QRegularExpression locale(QStringLiteral("^[A-Za-z]{2,3}(?:[_-][A-Za-z0-9]{2,8}){0,2}$"));

        Json body = Json::object();
        body["platform"] = m_platform.toStdString();
        body["message"] = text.toStdString();
        if (stackText) body["stack_trace"] = truncateClientErrorText(*stackText, 8000).toStdString();
        if (m_appVersion) body["app_version"] = m_appVersion->toStdString();
        body["occurred_at"] = json::formatDateTime(m_clock.now());
        body["fatal"] = fatal;
        const auto add = [&body](const char *name, const std::optional<QString> &value) {
            if (value) body[name] = value->toStdString();
        };
        add("route_template", checked(context.routeTemplate, 200, route));
        add("request_id", checked(context.requestId, 128, request));
        add("session_id", checked(context.sessionId, 64, session));
        add("locale", checked(context.locale, 16, locale));

        QNetworkRequest post(QUrl(m_apiBaseUrl + QStringLiteral("/client-errors")));
        post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // A redirect is not followed; its 3xx status is the answer.
        post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        post.setSslConfiguration(m_ssl);
        QNetworkReply *reply = m_client->post(post, json::dumpBytes(body));
        SharedFuture<int> answer;
        // The timer and the finished handler race for `answer`, and whoever comes second sees it
        // done. The error must be set before abort(), because abort() emits finished() at once and
        // that handler would otherwise settle the answer first.
        TimerHandle timer = m_scheduler.singleShot(kRequestTimeout, [answer, reply]() mutable {
            if (answer.isDone()) return;
            answer.setError(std::make_exception_ptr(std::runtime_error("client error report timed out")));
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [answer, reply]() mutable {
            if (answer.isDone()) return;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // No status means that no HTTP response came, for instance after a refused connection.
            if (!status.isValid())
                answer.setError(std::make_exception_ptr(std::runtime_error("client error report not delivered")));
            else
                answer.setValue(status.toInt());
        });
        std::optional<int> status;
        // Swallowed here so that the timer and the reply are cleaned up below on failure too;
        // `status` then stays empty.
        try {
            status = co_await answer;
        } catch (...) {
        }
        timer.cancel();
        const QByteArray retryAfter = reply->rawHeader("Retry-After");
        // Disconnected first, so that the abort() below does not run the finished handler.
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
        // Without an answer the fingerprint and the place stay taken, so this sink does not send
        // that error again.
        if (!alive || !status) co_return;
        if (*status == 429) {
            backOff(retryAfter);
            m_sent.remove(fingerprint);
            --m_counted;
        } else {
            // Every status but 429, a 500 included, ends the streak, and the next 429 starts again
            // at 60 s.
            m_consecutive429 = 0;
        }
    } catch (...) {
        // A report that cannot be made is lost; the reporter never sees it.
        (void)counted;
    }
}

} // namespace vel

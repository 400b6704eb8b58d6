#pragma once
// The home and explore endpoints of the service emulator for one test: an API
// client on fake time pointed at it, the request log and scripted answers.

#include "core/network/api_client.h"
#include "core/utils/json.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

#include <chrono>

namespace vel::test {

inline constexpr int kLoopbackWaitMs = vel::test::kRealWaitMs;

struct HomeApi {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    QString profile = QStringLiteral("p1");
    // Any text will do for the catalog; the endpoints that keep an account's
    // data want one the emulator issued (sampleAccessToken).
    QString accessToken = QStringLiteral("tok-1");
    ApiClient client;

    explicit HomeApi(const Emulator &emulator)
        : client([this] { return tokenNow(accessToken); }, emulator.apiBase(), {}, {}, [this] { return profile; }) {
        client.setTimeSource(clock, scheduler);
    }
    static QCoro::Task<std::optional<QString>> tokenNow(QString token) { co_return token; }

    // Runs the event loop until the task ends, moving fake time past the
    // client's retry pauses (never as far as its time-out).
    template<typename T>
    bool finish(const std::shared_ptr<Pending<T>> &p) {
        QDeadlineTimer deadline(kLoopbackWaitMs);
        while (!p->done && !deadline.hasExpired()) {
            QTest::qWait(2);
            const auto next = scheduler.nextDueIn();
            if (next && *next < ApiClient::kDefaultTimeout) scheduler.advanceToNext();
        }
        return p->done;
    }
};

// An access token of the emulator's sample listener, signed in over HTTP
// straight to the emulator: what the endpoints that keep an account's data
// (the library, the download registry) answer to.
inline QString sampleAccessToken(const Emulator &emulator) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(emulator.apiBase() + QStringLiteral("/auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply =
        network.post(request, QByteArrayLiteral(R"({"email":"listener@example.com","password":"listen-pass-1"})"));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kLoopbackWaitMs)) qFatal("emulator sign-in timed out");
    const auto session = json::tryParse(reply->readAll().toStdString());
    reply->deleteLater();
    const auto token = session ? json::lenient<QString>(*session, "access_token") : std::nullopt;
    if (!token || token->isEmpty()) qFatal("the emulator's sample listener could not sign in");
    return *token;
}

// The test hooks, sent straight to the emulator rather than through the client.
class HomeHooks {
public:
    explicit HomeHooks(const Emulator &emulator) : m_base(emulator.apiBase()) {}

    QByteArray send(const QByteArray &verb, const QString &path, const Json &body = nullptr) {
        QNetworkRequest request(QUrl(m_base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply =
            m_network.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kLoopbackWaitMs)) qFatal("emulator hook timed out");
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    void reset() { send("DELETE", QStringLiteral("/_test/home")); }
    // Paths (with their query) as the emulator received them.
    QStringList paths() {
        QStringList out;
        const Json log = json::parse(send("GET", QStringLiteral("/_test/home/requests")));
        for (const Json &entry : log["data"])
            out << QString::fromStdString(entry["path"].get<std::string>());
        return out;
    }
    void script(const QString &endpoint, int status, const std::optional<QByteArray> &body = std::nullopt,
                const std::string &code = "INTERNAL_ERROR", const std::string &retryAfter = {}, int delayMs = 0,
                int count = 1) {
        Json b = {{"endpoint", endpoint.toStdString()}, {"status", status}, {"code", code},
                  {"delay_ms", delayMs}, {"count", count}};
        if (body) b["body"] = body->toStdString();
        if (!retryAfter.empty()) b["retry_after"] = retryAfter;
        send("PUT", QStringLiteral("/_test/home/answers"), b);
    }

private:
    QString m_base;
    QNetworkAccessManager m_network;
};

} // namespace vel::test

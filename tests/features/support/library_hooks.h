#pragma once
// The service emulator's library test hooks, sent as profile p1 of the
// emulator's sample listener (signed in on first use): reset, the request
// log and scripted failures.

#include "core/utils/json.h"
#include "features/support/home_emulator.h"
#include "support/emulator.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QtTest/QtTest>

#include <optional>
#include <string>

namespace vel::test {

class LibraryHooks {
public:
    explicit LibraryHooks(const Emulator &emulator) : m_emulator(emulator), m_base(emulator.apiBase()) {}
    // The listener's access token: give it to the client under test so both
    // reach the same library.
    const QString &token() {
        if (m_token.isEmpty()) m_token = sampleAccessToken(m_emulator);
        return m_token;
    }
    QByteArray send(const QByteArray &verb, const QString &path, const Json &body = nullptr) {
        QNetworkRequest request(QUrl(m_base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + token().toLatin1());
        request.setRawHeader("X-Viewing-Profile-Id", "p1");
        QNetworkReply *reply = m_network.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kLoopbackWaitMs)) qFatal("emulator hook timed out");
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    void reset() { send("DELETE", QStringLiteral("/_test/library")); }
    // "METHOD path" as the emulator received them.
    QStringList requests() {
        QStringList out;
        const Json log = json::parse(send("GET", QStringLiteral("/_test/library/requests")));
        for (const Json &e : log["data"])
            out << QString::fromStdString(e["method"].get<std::string>() + " " + e["path"].get<std::string>());
        return out;
    }
    int requestCount() { return int(requests().size()); }
    void fail(const QString &path, int status, const QString &method = {}, int count = 1,
              const std::optional<std::string> &body = {}) {
        Json b{{"path", path.toStdString()}, {"status", status}, {"count", count}};
        if (!method.isEmpty()) b["method"] = method.toStdString();
        if (body) b["body"] = *body;
        send("PUT", QStringLiteral("/_test/library/failures"), b);
    }
    // The next `count` requests of `method` at or below `path` get no answer:
    // the connection closes, as when the network is down.
    void drop(const QString &path, const QString &method, int count = 1) {
        const Json b{{"path", path.toStdString()}, {"method", method.toStdString()}, {"count", count}, {"drop", true}};
        send("PUT", QStringLiteral("/_test/library/failures"), b);
    }
    // The next `count` requests of `method` at or below `path` are answered
    // `body` with `status`, `delayMs` after they arrive.
    void answerLate(const QString &path, const QString &method, int delayMs, int status, const std::string &body,
                    int count = 1) {
        const Json b{{"path", path.toStdString()}, {"method", method.toStdString()}, {"count", count},
                     {"status", status}, {"body", body}, {"delay_ms", delayMs}};
        send("PUT", QStringLiteral("/_test/library/failures"), b);
    }

private:
    const Emulator &m_emulator;
    QString m_base;
    QString m_token;
    QNetworkAccessManager m_network;
};

} // namespace vel::test

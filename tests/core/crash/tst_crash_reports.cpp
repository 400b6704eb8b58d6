// Client error reports end to end against the emulator over real HTTP, the
// scrubbing rules, and the crash reporter's buffer, opt-in and backend chain.

#include "core/crash/client_error_sink.h"
#include "core/crash/crash_reporter.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 20000;

std::exception_ptr errorNamed(const QString &text) {
    return std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

class RecordingSink final : public CrashlyticsSink {
public:
    QStringList calls;
    bool failDisable = false;
    QCoro::Task<> recordError(DescribedError error, std::optional<QString>) override {
        calls.append(QStringLiteral("error ") + error.message);
        co_return;
    }
    QCoro::Task<> recordFrameworkError(FrameworkErrorReport report) override {
        calls.append(QStringLiteral("framework ") + report.rendered);
        co_return;
    }
    QCoro::Task<> setCustomKey(QString key, QString value) override {
        calls.append(QStringLiteral("key %1=%2").arg(key, value));
        co_return;
    }
    QCoro::Task<> setCollectionEnabled(bool enabled) override {
        calls.append(QStringLiteral("collection %1").arg(enabled ? "on" : "off"));
        if (!enabled && failDisable) throw std::runtime_error("backend busy");
        co_return;
    }
};

class FakeGateway final : public CrashBackendGateway {
public:
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    bool running = false;
    int initialised = 0;
    SharedFuture<void> ready;
    FakeGateway() { ready.setValue(); }
    QCoro::Task<std::shared_ptr<CrashlyticsSink>> initialise() override {
        ++initialised;
        co_await ready;
        running = true;
        co_return std::shared_ptr<CrashlyticsSink>(sink);
    }
    std::shared_ptr<CrashlyticsSink> existingInstance() override {
        return running ? std::shared_ptr<CrashlyticsSink>(sink) : nullptr;
    }
};

} // namespace

class TestCrashReports : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    QNetworkAccessManager m_hooks;
    FakeClock m_clock;
    FakeScheduler m_scheduler{m_clock};
    CrashReportContext m_context;

    QByteArray hook(const QByteArray &verb, const QString &path, const Json &body = nullptr) {
        QNetworkRequest request(QUrl(m_emulator.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_hooks.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs)) qFatal("emulator hook timed out");
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    QList<Json> reports() {
        const Json log = json::parse(hook("GET", QStringLiteral("/_test/client-errors")));
        QList<Json> out;
        for (const Json &r : log["data"]) out.append(r);
        return out;
    }
    QStringList messages() {
        QStringList out;
        for (const Json &r : reports())
            out.append(QString::fromStdString(json::parse(r["body"].get<std::string>())["message"].get<std::string>()));
        return out;
    }
    void answerNext(const Json &answer) { hook("PUT", QStringLiteral("/_test/client-errors/answers"), answer); }
    std::shared_ptr<ClientErrorHttpSink> makeSink() {
        // Over TLS, trusting what the build trusts (the emulator's certificate locally).
        return std::make_shared<ClientErrorHttpSink>(QStringLiteral("1.4.0"), m_emulator.tlsBaseUrl() + QStringLiteral("/api/v1"),
                                                     [this] { return m_context; }, QStringLiteral("linux"), m_clock,
                                                     m_scheduler);
    }
    void send(ClientErrorHttpSink &sink, const QString &message, std::optional<QString> stack = std::nullopt) {
        auto done = launch(sink.recordError(errorNamed(message), stack, false));
        if (!QTest::qWaitFor([&] { return done->done; }, kWaitMs)) qFatal("report did not finish");
    }

private slots:
    void initTestCase() {
        Emulator::Options options;
        options.tls = true;
        QString error;
        QVERIFY2(m_emulator.start(options, &error), qPrintable(error));
    }
    void init() {
        hook("DELETE", QStringLiteral("/_test/client-errors"));
        m_context = {};
    }

    void scrub_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrubbed");
        QTest::newRow("query and JSON secret")
            << "GET https://h/p?a=1 {\"password\":\"p\"}" << "GET https://h/p?[redacted] {\"password\":\"[redacted]\"}";
        QTest::newRow("fragment") << "see https://h/p#x, then" << "see https://h/p?[redacted] then";
        QTest::newRow("plain URL") << "at http://h/p/q." << "at http://h/p/q.";
        QTest::newRow("bearer") << "Authorization: Bearer ab.c-d~e+f/g= next" << "Authorization: Bearer [redacted] next";
        QTest::newRow("basic") << "Authorization: Basic dXNlcjpwYXNz" << "Authorization: Basic [redacted]";
        QTest::newRow("parameters") << "password=hunter2&x=1 KEY=abc&refresh_token=r y"
                                    << "password=[redacted]&x=1 KEY=[redacted]&refresh_token=[redacted] y";
        QTest::newRow("signed URL parameters") << "X-Amz-Signature=abc&X-Amz-Credential=d%2Fe&ok=1"
                                               << "X-Amz-Signature=[redacted]&X-Amz-Credential=[redacted]&ok=1";
        QTest::newRow("JSON members") << "{\"Access_Token\": \"a\\\"b\", \"secret\":\"s\",\"name\":\"n\"}"
                                      << "{\"Access_Token\": \"[redacted]\", \"secret\":\"[redacted]\",\"name\":\"n\"}";
        QTest::newRow("token request form")
            << "grant_type=authorization_code&code=4/0Ab-x&code_verifier=V3r_1f&client_secret=GOCSPX-s&redirect_uri=u"
            << "grant_type=authorization_code&code=[redacted]&code_verifier=[redacted]&client_secret=[redacted]"
               "&redirect_uri=u";
        QTest::newRow("callback without a scheme") << "GET /oauth2/callback?state=s1&code=c-2 HTTP/1.1"
                                                   << "GET /oauth2/callback?state=s1&code=[redacted] HTTP/1.1";
        QTest::newRow("camelCase parameters") << "accessToken=a1&refreshToken=r1&clientSecret=c1&codeVerifier=v1 ok=1"
                                              << "accessToken=[redacted]&refreshToken=[redacted]&clientSecret=[redacted]"
                                                 "&codeVerifier=[redacted] ok=1";
        QTest::newRow("sign-in JSON members")
            << "{\"id_token\":\"eyJ.x.y\",\"idToken\":\"i\",\"accessToken\":\"a\",\"refreshToken\": \"r\","
               "\"client_secret\":\"c\",\"clientSecret\":\"d\",\"code_verifier\":\"v\",\"nonce\":\"n\"}"
            << "{\"id_token\":\"[redacted]\",\"idToken\":\"[redacted]\",\"accessToken\":\"[redacted]\","
               "\"refreshToken\": \"[redacted]\",\"client_secret\":\"[redacted]\",\"clientSecret\":\"[redacted]\","
               "\"code_verifier\":\"[redacted]\",\"nonce\":\"n\"}";
        // A JSON text inside a JSON string: its quotes are \" and its own
        // escaped quote \\\".
        QTest::newRow("escaped JSON")
            << "body: \"{\\\"access_token\\\":\\\"at-1\\\",\\\"refresh_token\\\" : \\\"r\\\\\\\"t\\\",\\\"user\\\":\\\"u\\\"}\""
            << "body: \"{\\\"access_token\\\":\\\"[redacted]\\\",\\\"refresh_token\\\" : \\\"[redacted]\\\","
               "\\\"user\\\":\\\"u\\\"}\"";
        QTest::newRow("escaped camelCase") << "{\\\"accessToken\\\":\\\"x\\\",\\\"idToken\\\":\\\"y\\\"}"
                                           << "{\\\"accessToken\\\":\\\"[redacted]\\\",\\\"idToken\\\":\\\"[redacted]\\\"}";
        const char *prose = "exit code 3: the code was refused (code: 42) postcode=1234&error_code=E9 "
                            "{\"code\":\"INVALID_REFRESH_TOKEN\",\"message\":\"m\"}";
        QTest::newRow("prose and error codes stay") << prose << prose;

        // Hostile lines: every notation a secret is written in.
        QTest::newRow("lower-case bearer") << "authorization: bearer ab.c-d" << "authorization: bearer [redacted]";
        QTest::newRow("upper-case bearer") << "AUTHORIZATION: BEARER abc" << "AUTHORIZATION: BEARER [redacted]";
        QTest::newRow("lower-case basic") << "sent basic dXNlcjpwYXNz back" << "sent basic [redacted] back";
        QTest::newRow("other scheme") << "Authorization: Token s3cr3t, retry" << "Authorization: Token [redacted] retry";
        QTest::newRow("URL user and password")
            << "GET https://user:SECRET@cdn.example/a.m4a failed" << "GET https://[redacted]@cdn.example/a.m4a failed";
        QTest::newRow("user and password, another scheme") << "ftp://bob:SECRET@files.example/x"
                                                           << "ftp://[redacted]@files.example/x";
        QTest::newRow("colon assignment") << "access_token: SECRET, retrying" << "access_token: [redacted], retrying";
        QTest::newRow("spaced assignment") << "access_token = SECRET" << "access_token = [redacted]";
        QTest::newRow("tight colon") << "token:SECRET ok" << "token:[redacted] ok";
        QTest::newRow("single-quoted JSON") << "{'password': 'SECRET', 'user': 'u'}"
                                            << "{'password': '[redacted]', 'user': 'u'}";
        QTest::newRow("JSON escaped twice")
            << "{\\\\\\\"password\\\\\\\":\\\\\\\"SECRET\\\\\\\",\\\\\\\"a\\\\\\\":1}"
            << "{\\\\\\\"password\\\\\\\":\\\\\\\"[redacted]\\\\\\\",\\\\\\\"a\\\\\\\":1}";
        QTest::newRow("escaped member name") << "{\"\\u0070assword\":\"SECRET\"}"
                                             << "{\"\\u0070assword\":\"[redacted]\"}";
        QTest::newRow("array member") << "{\"password\":[\"SECRET\"],\"b\":1}"
                                      << "{\"password\":\"[redacted]\",\"b\":1}";
        QTest::newRow("object member") << "{\"password\":{\"v\":\"SECRET\"},\"b\":1}"
                                       << "{\"password\":\"[redacted]\",\"b\":1}";
        QTest::newRow("escaped array member") << "{\\\"pin\\\":[\\\"1\\\",2],\\\"b\\\":1}"
                                              << "{\\\"pin\\\":\\\"[redacted]\\\",\\\"b\\\":1}";
        QTest::newRow("number member") << "{\"pin\":1234,\"b\":1}" << "{\"pin\":\"[redacted]\",\"b\":1}";
        QTest::newRow("secret member names")
            << "{\"new_password\":\"a\",\"otp\":\"123456\",\"code\":\"4/0AX\",\"api_key\":\"k\","
               "\"apiKey\":\"k\",\"private_key\":\"p\",\"signature\":\"s\",\"X-Amz-Security-Token\":\"t\"}"
            << "{\"new_password\":\"[redacted]\",\"otp\":\"[redacted]\",\"code\":\"[redacted]\","
               "\"api_key\":\"[redacted]\",\"apiKey\":\"[redacted]\",\"private_key\":\"[redacted]\","
               "\"signature\":\"[redacted]\",\"X-Amz-Security-Token\":\"[redacted]\"}";
        QTest::newRow("cookie header") << "Cookie: sid=SECRET; theme=dark\nnext line"
                                       << "Cookie: [redacted]\nnext line";
        QTest::newRow("set-cookie header") << "Set-Cookie: sid=SECRET; Path=/; HttpOnly" << "Set-Cookie: [redacted]";
        QTest::newRow("API key header") << "x-api-key: SECRET" << "x-api-key: [redacted]";
        QTest::newRow("bare JWT") << "rejected eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln_x-y here"
                                  << "rejected [redacted] here";
        QTest::newRow("service tokens") << "kept at-Zm9vYmFyYmF6cXV4cXV1eA and rt-cXV1eHF1eGZvb2Jhcg_-"
                                        << "kept [redacted] and [redacted]";
        QTest::newRow("short parameter names") << "pass=S1&passwd=S2&sig=S3&pwd=S4&ok=1"
                                               << "pass=[redacted]&passwd=[redacted]&sig=[redacted]&pwd=[redacted]&ok=1";
        QTest::newRow("encoded code inside next") << "GET /login?next=%2Fcb%3Fcode%3DSECRET%26state%3Dx HTTP/1.1"
                                                  << "GET /login?next=%2Fcb%3Fcode%3D[redacted]%26state%3Dx HTTP/1.1";
        QTest::newRow("encoded twice") << "next=%252Fcb%253Fcode%253DSECRET%2526s%253Dx"
                                       << "next=%252Fcb%253Fcode%253D[redacted]%2526s%253Dx";
        QTest::newRow("escaped line break before a name") << "a\\npin=1234" << "a\\npin=[redacted]";
        QTest::newRow("PIN in prose") << "PIN: 1234 was wrong" << "PIN: [redacted] was wrong";
        QTest::newRow("reset link") << "open /reset-password?email=a%40b.example&token=SECRET"
                                    << "open /reset-password?email=a%40b.example&token=[redacted]";

        QTest::newRow("full-width equals") << u"password\uFF1Dhunter2&x=1"_s << u"password\uFF1D[redacted]&x=1"_s;
        QTest::newRow("full-width colon") << u"token\uFF1ASECRET ok {\"pin\"\uFF1A\"1234\"}"_s
                                          << u"token\uFF1A[redacted] ok {\"pin\"\uFF1A\"[redacted]\"}"_s;
        QTest::newRow("ratio sign") << u"pin \u2236 1234"_s << u"pin \u2236 [redacted]"_s;
        QTest::newRow("base64 JSON") << "state=x&d=eyJwYXNzd29yZCI6IlNFQ1JFVCIsInVzZXIiOiJ1In0= next"
                                     << "state=x&d=[redacted] next";
        QTest::newRow("base64 JSON list in a path") << "GET /s/W3sicGluIjoiMTIzNCJ9XQ==/x" << "GET /s/[redacted]/x";
        QTest::newRow("line break after a JSON colon") << "{\"password\":\n  \"SECRET\",\"pin\"\r\n:\n1234}"
                                                       << "{\"password\":\n  \"[redacted]\",\"pin\"\r\n:\n\"[redacted]\"}";
        QTest::newRow("escaped line break after a colon")
            << "\"{\\n  \\\"password\\\":\\n  \\\"SECRET\\\"\\n}\"" << "\"{\\n  \\\"password\\\":\\n  \\\"[redacted]\\\"\\n}\"";
        QTest::newRow("hash rockets") << "{:password => \"SECRET\", 'api_key'=>'K', pin=>1234, :user => \"u\"}"
                                      << "{:password => \"[redacted]\", 'api_key'=>'[redacted]', pin=>[redacted], :user => \"u\"}";
        QTest::newRow("XML elements")
            << "<auth><password>SECRET</password><wsse:Password Type=\"t#PasswordText\">S2</wsse:Password>"
               "<token>\n<![CDATA[S3]]></token><user>u</user></auth>"
            << "<auth><password>[redacted]</password><wsse:Password Type=\"t#PasswordText\">[redacted]</wsse:Password>"
               "<token>[redacted]</token><user>u</user></auth>";
        QTest::newRow("session ids") << "session_id=S1&sid=S2 JSESSIONID=S3 {\"sessionId\":\"S4\",\"session\":{\"a\":1}}"
                                     << "session_id=[redacted]&sid=[redacted] JSESSIONID=[redacted] "
                                        "{\"sessionId\":\"[redacted]\",\"session\":\"[redacted]\"}";
        QTest::newRow("PEM private key")
            << "key: -----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\nx9Y=\n-----END RSA PRIVATE KEY----- loaded"
            << "key: -----BEGIN RSA PRIVATE KEY-----[redacted]-----END RSA PRIVATE KEY----- loaded";
        QTest::newRow("PEM private key cut short") << "{\"k\":\"-----BEGIN PRIVATE KEY-----\\nMIIEvQIBADANBgkqhkiG"
                                                   << "{\"k\":\"-----BEGIN PRIVATE KEY-----[redacted]";
        QTest::newRow("Digest response")
            << "Authorization: Digest username=\"bob\", realm=\"r\", nonce=\"n1\", uri=\"/a\", qop=auth, "
               "response=\"6629fae49393a05397450978507c4ef1\"\nnext"
            << "Authorization: Digest [redacted]\nnext";
        QTest::newRow("Digest in prose") << "sent Digest username=\"bob\",response=\"6629fae4\" and failed"
                                         << "sent Digest [redacted] and failed";

        // Lines a fuzzer found, cut down. An unpaired surrogate anywhere
        // leaves every rule working.
        const QString high(QChar(0xD800)), low(QChar(0xDC00));
        QTest::newRow("lone surrogate before a URL") << high + " GET https://h/p?q=s3cr3t&x=1"
                                                     << high + " GET https://h/p?[redacted]";
        QTest::newRow("lone surrogate after a JWT") << " eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl " + high
                                                    << " [redacted] " + high;
        QTest::newRow("lone surrogate after a bearer") << "sent bearer xyz " + low << "sent bearer [redacted] " + low;
        QTest::newRow("lone surrogate before a service token") << low + " at-Zm9vYmFyYmF6cXV4cXV1eA x"
                                                               << low + " [redacted] x";
        // A secret name whose value looks like the next member's name.
        QTest::newRow("member name after a secret name") << "otp: \"access_token\":\"abc.def.ghi\""
                                                         << "otp: \"[redacted]\":\"[redacted]\"";
        QTest::newRow("JSON after a header name") << "Authorization: {\"access_token\": \"abc.def.ghi\"}"
                                                  << "Authorization: [redacted]";
        QTest::newRow("stray quote before a member") << "Digest e=\" \"access_token\":\"abc.def.ghi\""
                                                     << "Digest [redacted]\"access_token\":\"[redacted]\"";
        QTest::newRow("stray escaped quote before a member")
            << "pass:\\\" {\\\"password\\\":\\\"Esc4pedS3cret\\\"}"
            << "pass:\\\"[redacted]\\\"password\\\":\\\"[redacted]\\\"}";
        QTest::newRow("every CDATA section") << "<password><![CDATA[abc]]><![CDATA[def]]></password>"
                                             << "<password>[redacted]</password>";
        QTest::newRow("text after a CDATA section") << "<password><![CDATA[abc]]>def</password>"
                                                    << "<password>[redacted]</password>";
        // Names glued to what precedes them.
        QTest::newRow("name after basic") << "login with basic newpassword=hunter2 failed"
                                          << "login with basic [redacted] failed";
        QTest::newRow("name after at-") << "flag at-risk_user_password=hunter2 set" << "flag [redacted]=[redacted] set";
        QTest::newRow("name after a percent sign") << "progress 100%password=hunter2" << "progress 100%password=[redacted]";
        QTest::newRow("name after a backslash") << "a\\password=hunter2" << "a\\password=[redacted]";
        QTest::newRow("name after a JSON number") << "\"pin\":1password=hunter2"
                                                  << "\"pin\":\"[redacted]\"password=[redacted]";
        QTest::newRow("JWT glued to a letter") << "xeyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl y"
                                               << "x[redacted] y";
        QTest::newRow("basic twice") << "sent Basic Basic dXNlcjpwYXNz" << "sent Basic Basic [redacted]";
        // Scrubbed once, these changed when scrubbed again.
        QTest::newRow("quoted name assigned") << "\"password\"=hunter2" << "\"password\"=[redacted]";
        QTest::newRow("name glued to a tag") << "<passwd=/>x" << "<passwd=/>x";
        QTest::newRow("tag closed inside a value") << "<password pin=\"x<y\">z"
                                                   << "<password pin=\"[redacted]\">[redacted]";

        // What the report is for stays: the error's kind and where it was.
        for (const char *kept : {"JsonError: key \"password\": expected string, got integer",
                                 "key \"code\" is missing", "{\"code\":404,\"message\":\"Not Found\"}",
                                 "ApiException(403 FORBIDDEN) at GET /media/m1/playback",
                                 "qrc:/Velnoria/app/Main.qml:12: TypeError: Cannot read property 'x' of null",
                                 "the basic settings were wrong", "{\"password\":null,\"pin\":true}",
                                 "cacheKey: detail:album:7 (key \"new\")", "media session: playback failed",
                                 "<code>AGE_RESTRICTED</code>", "cursor=eyJwYWdlIjoyLCJzaXplIjoyMH0=",
                                 "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----"})
            QTest::newRow(kept) << kept << kept;
    }
    void scrub() {
        QFETCH(QString, text);
        QFETCH(QString, scrubbed);
        QCOMPARE(scrubClientErrorText(text), scrubbed);
        // Scrubbed text passes again unchanged (console lines may be scrubbed twice).
        QCOMPARE(scrubClientErrorText(scrubbed), scrubbed);
    }

    // Console lines go through the same scrubber as the reports.
    void consoleLinesAreScrubbed() {
        QStringList lines;
        setPrintSink([&lines](const QString &line) { lines.append(line); });
        printWithPrefix(QStringLiteral("sign-in failed: "), QStringLiteral("{\"password\":\"SECRET\"} Bearer SECRET"));
        setPrintSink(nullptr);
        QCOMPARE(lines, QStringList{QStringLiteral("sign-in failed: {\"password\":\"[redacted]\"} Bearer [redacted]")});
    }

    void truncation() {
        QString text(1999, QLatin1Char('a'));
        text += QChar(0xD83D);
        text += QChar(0xDE00);
        text += QStringLiteral("tail");
        QCOMPARE(truncateClientErrorText(text, 2000).size(), 1999);
        QCOMPARE(truncateClientErrorText(text.left(2001), 2001).size(), 2001);
        QCOMPARE(truncateClientErrorText(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    }

    void reportBodyAndContextChecks() {
        m_context.locale = QStringLiteral("fa-IR");
        m_context.routeTemplate = QStringLiteral("/track/:id");
        m_context.requestId = QStringLiteral("req-12345678");
        m_context.sessionId = telemetrySessionId();
        auto sink = makeSink();
        send(*sink, QStringLiteral("boom at https://h/p?token=1"), QStringLiteral("\n  frame one\n\nframe two\n"));
        m_context.locale = QStringLiteral("fa_IR.UTF-8");
        m_context.routeTemplate = QStringLiteral("track/:id");
        m_context.requestId = QStringLiteral("short");
        m_context.sessionId = QStringLiteral("bad id!");
        send(*sink, QStringLiteral("second"));
        m_context.routeTemplate = QLatin1Char('/') + QString(200, QLatin1Char('a'));
        send(*sink, QStringLiteral("third"));
        auto framework = launch(sink->recordFrameworkError(
            {QStringLiteral("QQmlError"), QStringLiteral("Main.qml:3: Bearer abc"), QStringLiteral("qml frame")}));
        QVERIFY(QTest::qWaitFor([&] { return framework->done; }, kWaitMs));

        const QList<Json> got = reports();
        QCOMPARE(got.size(), 4);
        const Json last = json::parse(got[3]["body"].get<std::string>());
        QCOMPARE(last["message"], "Main.qml:3: Bearer [redacted]");
        QCOMPARE(last["stack_trace"], "qml frame");
        QCOMPARE(last["fatal"], false);
        for (const Json &r : got) {
            QVERIFY(!r["authorized"].get<bool>());
            QCOMPARE(r["content_type"].get<std::string>(), "application/json");
        }
        const Json first = json::parse(got[0]["body"].get<std::string>());
        QStringList keys;
        for (const auto &[key, value] : first.items()) keys.append(QString::fromStdString(key));
        QCOMPARE(keys, (QStringList{"platform", "message", "stack_trace", "app_version", "occurred_at", "fatal",
                                    "route_template", "request_id", "session_id", "locale"}));
        QCOMPARE(first["platform"], "linux");
        QCOMPARE(first["message"], "boom at https://h/p?[redacted]");
        QCOMPARE(first["occurred_at"], "2026-01-01T12:00:00.000Z");
        QCOMPARE(first["locale"], "fa-IR");
        QCOMPARE(first["route_template"], "/track/:id");
        QCOMPARE(first["fatal"], false);
        const Json second = json::parse(got[1]["body"].get<std::string>());
        for (const char *absent : {"stack_trace", "route_template", "request_id", "session_id", "locale"})
            QVERIFY2(!second.contains(absent), absent);
        QVERIFY(!json::parse(got[2]["body"].get<std::string>()).contains("route_template"));
    }

    void tenDistinctReportsPerProcess() {
        auto sink = makeSink();
        send(*sink, QStringLiteral("same"));
        send(*sink, QStringLiteral("same"));
        for (int i = 1; i <= 10; ++i) send(*sink, QStringLiteral("error %1").arg(i));
        QCOMPARE(messages().size(), 10);
        QCOMPARE(messages().first(), QStringLiteral("same"));
        QCOMPARE(messages().last(), QStringLiteral("error 9"));
    }

    void backOffAfter429() {
        auto sink = makeSink();
        answerNext(Json{{"status", 429}, {"retry_after", " 120 "}});
        send(*sink, QStringLiteral("busy"));
        QCOMPARE(sink->backOffUntil(), m_clock.now().addSecs(120));
        send(*sink, QStringLiteral("dropped while backing off"));
        QCOMPARE(reports().size(), 1);
        m_clock.advanceBy(120s);
        // The 429 gave the report back: the same error goes out again.
        send(*sink, QStringLiteral("busy"));
        QCOMPARE(messages(), (QStringList{"busy", "busy"}));
        QCOMPARE(sink->countedReports(), 1);

        // Without a usable Retry-After: 60 s, doubled for each 429 in a row.
        answerNext(Json{{"status", 429}, {"count", 3}});
        answerNext(Json{{"status", 429}, {"retry_after", "0"}});
        for (int seconds : {60, 120, 240, 480}) {
            send(*sink, QStringLiteral("again"));
            QCOMPARE(sink->backOffUntil(), m_clock.now().addSecs(seconds));
            m_clock.advanceBy(std::chrono::seconds(seconds));
        }
        send(*sink, QStringLiteral("again"));
        QCOMPARE(sink->countedReports(), 2);
    }

    void failedPostsStayCounted() {
        auto sink = makeSink();
        answerNext(Json{{"status", 500}});
        send(*sink, QStringLiteral("server error"));
        send(*sink, QStringLiteral("server error"));
        QCOMPARE(reports().size(), 1);
        QCOMPARE(sink->countedReports(), 1);

        answerNext(Json{{"silent", true}});
        auto pending = launch(sink->recordError(errorNamed(QStringLiteral("no answer")), std::nullopt, true));
        QVERIFY(QTest::qWaitFor([&] { return reports().size() == 2; }, kWaitMs));
        QVERIFY(!pending->done);
        m_scheduler.advance(5s);
        QVERIFY(QTest::qWaitFor([&] { return pending->done; }, kWaitMs));
        QVERIFY(!pending->error);
        QCOMPARE(sink->countedReports(), 2);
    }

    void bufferedReportsReplayIntoTheRealReporter() {
        auto preInit = CrashReporter::preInit();
        setCrashReporter(preInit);
        for (int i = 0; i < 25; ++i)
            (void)launch(crashReporter().recordError(errorNamed(QStringLiteral("e%1").arg(i)), std::nullopt, false));
        QCOMPARE(preInit->preInitBuffer()->size(), 20);
        CrashReporter::Parts parts;
        parts.optIn = true;
        parts.httpSink = makeSink();
        setCrashReporter(std::make_shared<CrashReporter>(parts));
        QVERIFY(QTest::qWaitFor([&] { return reports().size() == 10; }, kWaitMs));
        QStringList expected;
        for (int i = 5; i < 15; ++i) expected.append(QStringLiteral("e%1").arg(i));
        QCOMPARE(messages(), expected);
        // The old buffer refuses reports once replayed.
        (void)launch(preInit->recordError(errorNamed(QStringLiteral("late")), std::nullopt, false));
        QCOMPARE(preInit->preInitBuffer()->size(), 0);
    }

    void optedOutReporterSendsNothing() {
        auto preInit = CrashReporter::preInit();
        setCrashReporter(preInit);
        (void)launch(crashReporter().recordError(errorNamed(QStringLiteral("buffered")), std::nullopt, false));
        CrashReporter::Parts parts;
        parts.httpSink = makeSink();
        auto real = std::make_shared<CrashReporter>(parts);
        setCrashReporter(real);
        (void)waitForOrThrow(real->recordError(errorNamed(QStringLiteral("later")), std::nullopt, false));
        QCOMPARE(reports().size(), 0);
        (void)waitForOrThrow(real->setOptIn(false));
        QCOMPARE(real->generation(), 0);
        (void)waitForOrThrow(real->setOptIn(true));
        QCOMPARE(real->generation(), 1);
        (void)waitForOrThrow(real->recordError(errorNamed(QStringLiteral("now sent")), std::nullopt, false));
        QCOMPARE(messages(), QStringList{"now sent"});
    }

    void backendChainWithASupportedReporter() {
        auto gateway = std::make_shared<FakeGateway>();
        CrashReporter::Parts parts;
        parts.supported = true;
        parts.gateway = gateway;
        parts.scheduler = &m_scheduler;
        auto reporter = std::make_shared<CrashReporter>(parts);
        reporter->setCustomKey(QStringLiteral("route"), QStringLiteral("/home"));
        reporter->setCustomKey(QStringLiteral("route"), QStringLiteral("/home"));

        // Opting out while the backend starts: the stale enable step turns
        // collection off again and attaches nothing; the watch confirms it.
        gateway->ready = SharedFuture<void>();
        (void)waitForOrThrow(reporter->setOptIn(true));
        (void)waitForOrThrow(reporter->setOptIn(false));
        QCOMPARE(gateway->initialised, 1);
        gateway->ready.setValue();
        (void)waitForOrThrow(reporter->operationChain().get());
        QVERIFY(!reporter->hasBackendSink());
        QCOMPARE(gateway->sink->calls, (QStringList{"collection on", "collection off"}));
        QVERIFY(!reporter->optOutConfirmed());
        m_scheduler.advance(5s);
        (void)waitForOrThrow(reporter->operationChain().get());
        QTRY_VERIFY(reporter->optOutConfirmed());
        gateway->sink->calls.clear();

        (void)waitForOrThrow(reporter->setOptIn(true));
        (void)waitForOrThrow(reporter->operationChain().get());
        QVERIFY(reporter->hasBackendSink());
        QCOMPARE(gateway->initialised, 2);
        QCOMPARE(gateway->sink->calls, (QStringList{"collection on", "key route=/home"}));
        reporter->setCustomKey(QStringLiteral("route"), QStringLiteral("/home"));
        reporter->setCustomKey(QStringLiteral("media_kind"), QStringLiteral("track"));
        (void)waitForOrThrow(reporter->recordError(errorNamed(QStringLiteral("x")), std::nullopt, false));
        QTRY_COMPARE(gateway->sink->calls.mid(2), (QStringList{"key media_kind=track", "error x"}));

        // Opting out while the backend refuses: the watch retries every 5 s.
        gateway->sink->failDisable = true;
        gateway->sink->calls.clear();
        (void)waitForOrThrow(reporter->setOptIn(false));
        (void)waitForOrThrow(reporter->operationChain().get());
        QVERIFY(!reporter->optOutConfirmed());
        gateway->sink->failDisable = false;
        m_scheduler.advance(5s);
        (void)waitForOrThrow(reporter->operationChain().get());
        QTRY_VERIFY(reporter->optOutConfirmed());
        const int calls = int(gateway->sink->calls.size());
        m_scheduler.advance(20s);
        QCOMPARE(int(gateway->sink->calls.size()), calls);
    }

    void telemetrySessionIdIsStableAndUrlSafe() {
        const QString id = telemetrySessionId();
        QCOMPARE(id.size(), 16);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{16}$")).match(id).hasMatch());
        QCOMPARE(telemetrySessionId(), id);
        QVERIFY(!captureStackTrace().isEmpty());
    }
};

VEL_TEST_MAIN_CORE(TestCrashReports)
#include "tst_crash_reports.moc"

// The session JSON read and written back: the shape every sign-in answer and
// the stored entry share.

#include "core/utils/text_hash.h"
#include "features/auth/session.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {

// Checks how a session is read from JSON and written back, by patching one valid document, sending
// it through sessionFromJson and sessionToJson, and comparing the result with a baseline carrying
// the expected differences. Each data row holds only what it changes and what should then differ,
// so a row stays short while the whole written object is still compared. The remaining tests build
// their session from the same valid document to cover the data wrapper, the art seed and copyWith.
Json validSession() {
    return json::parse(std::string_view(R"({"access_token":"a","refresh_token":"r","expires_at":null,
        "user_id":"u1","display_name":"Ann","email":"ann@example.com"})"));
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void readsAndWritesBack_data() {
        QTest::addColumn<QString>("patch");    // merged into a valid session
        QTest::addColumn<QString>("expected"); // the written keys that differ, as JSON; "fail" when the read fails
        QTest::newRow("blank username and avatar are absent")
            << R"({"username":"   ","avatar_url":""})" << R"({"username":null,"avatar_url":null})";
        QTest::newRow("username trimmed") << R"({"username":"  ann "})" << R"({"username":"ann"})";
        // A wrong type is forgiven in an optional field, which reads as absent, while the same 42
        // in the required display name below fails the whole read.
        QTest::newRow("non-text username") << R"({"username":42})" << R"({"username":null})";
        QTest::newRow("non-text display name") << R"({"display_name":42})" << "fail";
        QTest::newRow("null user id") << R"({"user_id":null})" << "fail";
        // Required means present and textual, not filled in: an empty string passes and is written
        // back unchanged.
        QTest::newRow("empty required text") << R"({"user_id":""})" << R"({"user_id":""})";
        // 03:04:05 less the offset of 3 h 30 min is 23:34:05 on the day before, so the date moves
        // as well.
        QTest::newRow("offset expiry in UTC")
            << R"({"expires_at":"2030-01-02 03:04:05+03:30"})" << R"({"expires_at":"2030-01-01T23:34:05.000Z"})";
        QTest::newRow("fraction kept") << R"({"expires_at":"2030-01-02T03:04:05.25Z"})"
                                       << R"({"expires_at":"2030-01-02T03:04:05.250Z"})";
        QTest::newRow("unparsable expiry") << R"({"expires_at":"soon"})" << R"({"expires_at":null})";
        QTest::newRow("numeric expiry") << R"({"expires_at":1893456000})" << R"({"expires_at":null})";
        QTest::newRow("method google") << R"({"sign_in_method":"google"})" << R"({"sign_in_method":"google"})";
        // An expected {} means the written form equals the baseline, which has no sign_in_method
        // key: an unrecognised method is left out, not written as null.
        QTest::newRow("method in capitals") << R"({"sign_in_method":"GOOGLE"})" << "{}";
        QTest::newRow("method unknown") << R"({"sign_in_method":"unknown"})" << "{}";
        QTest::newRow("unknown keys ignored") << R"({"extra":1})" << "{}";
        // Minus 3456000000 ms is 40 days, beyond what a 32-bit integer holds, so narrowing the
        // value on the way would fail this row.
        QTest::newRow("clock offset kept") << R"({"server_clock_ahead_ms":-3456000000})"
                                           << R"({"server_clock_ahead_ms":-3456000000})";
        QTest::newRow("clock offset not a number") << R"({"server_clock_ahead_ms":"soon"})" << "{}";
    }
    void readsAndWritesBack() {
        QFETCH(QString, patch);
        QFETCH(QString, expected);
        Json input = validSession();
        const Json changes = json::parse(patch.toStdString());
        // Assigning by key replaces an existing value or adds a new one, so a null in the patch
        // stays as an explicit null.
        for (auto it = changes.begin(); it != changes.end(); ++it) input[it.key()] = it.value();
        if (expected == QLatin1String("fail")) {
            QVERIFY_THROWS_EXCEPTION(JsonError, sessionFromJson(input));
            return;
        }
        const Json written = sessionToJson(sessionFromJson(input));
        // The input lacks username and avatar_url, yet the writer puts both out as null, so the
        // baseline has to list them.
        Json want = json::parse(std::string_view(R"({"access_token":"a","refresh_token":"r","expires_at":null,
            "user_id":"u1","display_name":"Ann","email":"ann@example.com","username":null,"avatar_url":null})"));
        const Json differences = json::parse(expected.toStdString());
        for (auto it = differences.begin(); it != differences.end(); ++it) want[it.key()] = it.value();
        QCOMPARE(QString::fromStdString(written.dump()), QString::fromStdString(want.dump()));
        // What was written reads back to the same session.
        QCOMPARE(sessionFromJson(written), sessionFromJson(input));
    }

    void dataWrapperIsNotASession() {
        Json wrapped = Json::object();
        wrapped["data"] = validSession();
        // The required keys are looked for at the top level, and one level down under "data" they
        // count as missing.
        QVERIFY_THROWS_EXCEPTION(JsonError, sessionFromJson(wrapped));
    }

    void artSeedIsStableAndNeverWritten() {
        const Session s = sessionFromJson(validSession());
        // A fixed value: the seed must not change between runs or builds. It is
        // the hash every item's seed uses, made non-negative.
        QCOMPARE(s.artSeed, std::llabs(stableTextHash(QStringLiteral("ann@example.com"))));
        // The comparison above would still pass if the hash itself changed, since both sides would
        // move together; the literal pins the number.
        QCOMPARE(s.artSeed, Q_INT64_C(239517470));
        QVERIFY(!sessionToJson(s).contains("art_seed"));
    }

    void copyWith() {
        Session s = sessionFromJson(validSession());
        s.username = QStringLiteral("ann");
        QCOMPARE(s.copyWith({}), s);
        // When a new username and the clear flag come together, the flag wins.
        const Session cleared = s.copyWith({.username = QStringLiteral("bob"), .clearUsername = true});
        QVERIFY(!cleared.username);
        const Session renamed = s.copyWith({.displayName = QStringLiteral("Bea"), .signInMethod = SignInMethod::Google});
        QCOMPARE(renamed.displayName, QStringLiteral("Bea"));
        QCOMPARE(renamed.accessToken, s.accessToken);
        QCOMPARE(renamed.signInMethod, SignInMethod::Google);
    }
};

VEL_TEST_MAIN_CORE(TestSession)
#include "tst_session.moc"

// The scrubber on long, hostile and random lines, on lines put together from
// whole words, and the console lines it feeds. Its table of notations is in
// tests/core/crash/tst_crash_reports.cpp.

#include "core/utils/logging.h"
#include "core/utils/secret_scrub.h"
#include "support/test_env.h"

#include <QRandomGenerator>
#include <QtTest/QtTest>

#include <algorithm>
#include <memory>

#include <time.h>

using namespace vel;
using namespace Qt::StringLiterals;

namespace {

// A text in a heap buffer of exactly its length, read in place: a read one
// past its end is one past the buffer, which the sanitizer build reports (a
// string of its own has a terminator there to hide it).
class ExactCopy {
public:
    explicit ExactCopy(QStringView text) : m_size(text.size()), m_buffer(new char16_t[size_t(text.size())]) {
        std::copy(text.utf16(), text.utf16() + text.size(), m_buffer.get());
    }
    // Valid while this copy lives.
    QString text() const { return QString::fromRawData(reinterpret_cast<const QChar *>(m_buffer.get()), m_size); }

private:
    qsizetype m_size;
    std::unique_ptr<char16_t[]> m_buffer;
};

} // namespace

class TestSecretScrub : public QObject {
    Q_OBJECT
private slots:
    void longLinesAreScrubbedWhole_data();
    void longLinesAreScrubbedWhole();
    void scrubTimeFollowsLength_data();
    void scrubTimeFollowsLength();
    void plantedSecretsNeverSurvive_data();
    void plantedSecretsNeverSurvive();
    void wholeWordShapes_data();
    void wholeWordShapes();
    void wholeWordLinesLeakNothing();
    void everyPrefixIsReadWithinItsEnd();
    void consoleLinesAreShortened();
};

void TestSecretScrub::longLinesAreScrubbedWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrubbed");
    constexpr int kRun = 60000;
    const QString tail = QStringLiteral(" token=SECRET {\"password\":\"SECRET\"}");
    const QString scrubbedTail = QStringLiteral(" token=[redacted] {\"password\":\"[redacted]\"}");
    const QString letters(kRun, QLatin1Char('a'));
    const QString blob = QStringLiteral("aB3_-").repeated(kRun / 5);
    const QString path = QStringLiteral("https://cdn.example") + QStringLiteral("/a-b.c").repeated(kRun / 6);
    QTest::newRow("after a run of letters") << letters + tail << letters + scrubbedTail;
    QTest::newRow("after a base64url blob") << blob + tail << blob + scrubbedTail;
    QTest::newRow("after a URL path") << path + tail << path + scrubbedTail;
    QTest::newRow("after a long member name") << "{\"" + letters + "\":1," + tail.mid(1)
                                              << "{\"" + letters + "\":1," + scrubbedTail.mid(1);
    QTest::newRow("after backslashes") << QString(kRun, QLatin1Char('\\')) + tail
                                       << QString(kRun, QLatin1Char('\\')) + scrubbedTail;
    QTest::newRow("a long value") << "x token=" + blob + "&refresh_token=" + letters + tail
                                  << "x token=[redacted]&refresh_token=[redacted]" + scrubbedTail;
    QTest::newRow("a long quoted value") << "{\"access_token\":\"" + blob + "\"," + tail.mid(1)
                                         << "{\"access_token\":\"[redacted]\"," + scrubbedTail.mid(1);
    QTest::newRow("a long Basic credential") << "sent basic " + QStringLiteral("aB3+").repeated(kRun / 4) + tail
                                             << "sent basic [redacted]" + scrubbedTail;
}

void TestSecretScrub::longLinesAreScrubbedWhole() {
    QFETCH(QString, text);
    QFETCH(QString, scrubbed);
    const QString out = scrubClientErrorText(text);
    QVERIFY2(!out.contains(QLatin1String("SECRET")), qPrintable(out.right(200)));
    QCOMPARE(out, scrubbed);
    QCOMPARE(scrubClientErrorText(out), out);
}

void TestSecretScrub::scrubTimeFollowsLength_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<int>("length");
    const QString none;
    constexpr int kShort = 100000;
    QTest::newRow("prose") << QStringLiteral("the quick brown fox: jumps over=the lazy dog, ") << none << kShort;
    QTest::newRow("dotted words") << QStringLiteral("a.") << none << kShort;
    QTest::newRow("backslashes before a quote") << QStringLiteral("\\") << QStringLiteral("\"") << kShort;
    QTest::newRow("quoted backslashes") << QStringLiteral("\\\\\\\\\\\\\\\\\\\"") << none << kShort;
    QTest::newRow("unclosed secret strings") << QStringLiteral("{\"code\":\"A") << none << kShort;
    QTest::newRow("unclosed elements") << QStringLiteral("<password ") << none << kShort;
    QTest::newRow("unclosed CDATA sections") << QStringLiteral("<password><![CDATA[") << none << kShort;
    QTest::newRow("schemes without hosts") << QStringLiteral("a-b://") << none << kShort;
    QTest::newRow("percent escapes") << QStringLiteral("%41") << none << kShort;
    QTest::newRow("base64 JSON heads") << QStringLiteral("/eyJhIjox") << none << kShort;
    QTest::newRow("JWT heads in one word") << QStringLiteral("eyJ") << QStringLiteral(".a.b") << kShort;
    QTest::newRow("escaped unicode names") << QStringLiteral("\\u0041") << none << kShort;
    QTest::newRow("strings that may be names") << QStringLiteral("otp: \"a\"b") << none << kShort;
    QTest::newRow("basic in one word") << QStringLiteral("basic /") << none << kShort;
    QTest::newRow("lone surrogates") << QStringLiteral("x") + QChar(0xD800) << none << kShort;
    QTest::newRow("names glued to JSON web tokens") << QStringLiteral("eyJa.") << none << kShort;
    QTest::newRow("escaped quotes inside values") << QStringLiteral("pin=a\\\"") << none << kShort;
    QTest::newRow("names of two words") << QStringLiteral("API key=") << none << kShort;
    QTest::newRow("elements holding elements") << QStringLiteral("<pin><a>") << none << kShort;
    QTest::newRow("user information of any scheme") << QStringLiteral("a://b@") << none << kShort;
    // Every construct reading enters, over and over to 800,000 characters:
    // elements, their CDATA sections, bare tokens and marks, alone and as
    // each other's values.
    constexpr int kLong = 800000;
    QTest::newRow("secret elements") << QStringLiteral("<pin>") << none << kLong;
    QTest::newRow("secret elements with text") << QStringLiteral("<pin>x") << none << kLong;
    QTest::newRow("closed secret elements") << QStringLiteral("<pin>x</pin>") << none << kLong;
    QTest::newRow("CDATA sections") << QStringLiteral("<![CDATA[") << none << kLong;
    QTest::newRow("elements with text before CDATA") << QStringLiteral("<pin>x<![CDATA[") << none << kLong;
    QTest::newRow("elements with a token before CDATA") << QStringLiteral("<pin>eyJa.b.c <![CDATA[") << none << kLong;
    QTest::newRow("elements with a mark before CDATA") << QStringLiteral("<pin>[redacted]<![CDATA[") << none << kLong;
    QTest::newRow("elements holding elements, long") << QStringLiteral("<pin><a>") << none << kLong;
    QTest::newRow("elements with a token") << QStringLiteral("<pin>eyJa.b.c") << none << kLong;
    QTest::newRow("elements with a mark") << QStringLiteral("<pin>[redacted]") << none << kLong;
    QTest::newRow("JSON web tokens") << QStringLiteral("eyJa.b.c ") << none << kLong;
    QTest::newRow("JSON web tokens glued") << QStringLiteral("eyJa.b.c.") << none << kLong;
    QTest::newRow("service tokens") << QStringLiteral("at-0123456789abcdef.") << none << kLong;
    QTest::newRow("tokens as values") << QStringLiteral("pin=eyJa.b.c.") << none << kLong;
    QTest::newRow("tokens after a scheme") << QStringLiteral("Bearer eyJa.b.c.") << none << kLong;
    QTest::newRow("tokens in a cookie") << QStringLiteral("Cookie: eyJa.b.c;") << none << kLong;
    QTest::newRow("marks") << QStringLiteral("[redacted]") << none << kLong;
    QTest::newRow("marks as values") << QStringLiteral("pin=[redacted]") << none << kLong;
    QTest::newRow("marks in elements in a cookie") << QStringLiteral("<pin><Cookie:[redacted]") << none << kLong;
    QTest::newRow("cookie headers inside tags") << QStringLiteral("<pin><a Cookie: x") << none << kLong;
    QTest::newRow("credentials with marks in elements") << QStringLiteral("<pin><a>Digest [redacted]") << none << kLong;
    QTest::newRow("URLs glued to tokens in values") << QStringLiteral("pin=eyJa.b.https://h/?q& ") << none << kLong;
}

// Scrubbing takes time in proportion to the line, whatever it holds: a
// line eight times as long takes about eight times as long, and not much
// longer than prose of its length. A scan that goes back over a run, or a
// pattern that backtracks, is hundreds of times slower at this length.
void TestSecretScrub::scrubTimeFollowsLength() {
    QFETCH(QString, unit);
    QFETCH(QString, tail);
    QFETCH(int, length);
    const auto line = [&](int length) { return unit.repeated(length / unit.size()) + tail; };
    const QString text = line(length), shorter = line(length / 8);
    const QString prose = QStringLiteral("the quick brown fox: jumps over=the lazy dog, ").repeated(text.size() / 46 + 1);
    // This thread's processor time: a busy machine slows a scrub down but
    // does not add to it.
    const auto threadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    const auto bestMs = [&threadMs](const QString &line) {
        double best = 1e300;
        for (int i = 0; i < 3; ++i) {
            const double start = threadMs();
            (void)scrubClientErrorText(line);
            best = std::min(best, threadMs() - start);
        }
        return best;
    };
    constexpr double kMostTimes = 20;
    const double base = bestMs(prose);
    const double hostile = bestMs(text);
    QVERIFY2(hostile <= base * kMostTimes, qPrintable(QStringLiteral("%1 characters scrubbed in %2 ms; as much prose in %3 ms")
                                                        .arg(text.size()).arg(hostile).arg(base)));
    // Eight times the length: linear is 8 times the time, quadratic 64.
    constexpr double kMostGrowth = 24;
    const double part = std::max(bestMs(shorter), 0.05);
    QVERIFY2(hostile <= part * kMostGrowth, qPrintable(QStringLiteral("%1 characters scrubbed in %2 ms; an eighth in %3 ms")
                                                          .arg(text.size()).arg(hostile).arg(part)));
}

void TestSecretScrub::plantedSecretsNeverSurvive_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("secret");
    const QString s = QStringLiteral("S3cr3tV4lue");
    QTest::newRow("parameter") << "password=" + s << s;
    QTest::newRow("JSON member") << "\"password\":\"" + s + "\"" << s;
    QTest::newRow("escaped JSON member") << "{\\\"access_token\\\":\\\"" + s + "\\\"}" << s;
    QTest::newRow("single-quoted member") << "'pin': '" + s + "'" << s;
    QTest::newRow("header") << "token: " + s << s;
    QTest::newRow("bearer") << "Bearer " + s << s;
    QTest::newRow("basic") << QStringLiteral(" Basic U0VDUkVUOnB3ZA==") << QStringLiteral("U0VDUkVUOnB3ZA");
    QTest::newRow("URL query") << "https://h/p?q=" + s << s;
    QTest::newRow("URL password") << "https://u:" + s + "@h/p" << s;
    QTest::newRow("element") << "<password>" + s + "</password>" << s;
    QTest::newRow("CDATA section") << "<password><![CDATA[x]]><![CDATA[" + s + "]]></password>" << s;
    QTest::newRow("JWT") << "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0." + s << s;
    // These two are words of their own: "at-" and "code" end many words.
    QTest::newRow("service token") << " at-" + s + s << s;
    QTest::newRow("code") << " code=" + s << s;
    QTest::newRow("cookie") << "Cookie: sid=" + s << s;
    QTest::newRow("Digest") << "Authorization: Digest response=\"" + s + "\"" << s;
    QTest::newRow("signature") << "X-Amz-Signature=" + s << s;
    // Words of their own too: a letter before "pin" or "Cookie" makes
    // another name.
    QTest::newRow("value going on after a token") << " pin=eyJa.eyJb.c." + s << s;
    QTest::newRow("element before CDATA") << "<pin>eyJa.eyJb.c " + s + "<![CDATA[" << s;
    QTest::newRow("cookie after a token") << " Cookie: eyJa.eyJb.c; lb=" + s << s;
}

// A secret planted among random characters (quotes, backslashes, tags,
// separators, digits, letters, lone surrogates) never survives, and the
// scrubbed line scrubs to itself.
void TestSecretScrub::plantedSecretsNeverSurvive() {
    QFETCH(QString, form);
    QFETCH(QString, secret);
    const QString alphabet = QStringLiteral("\"'\\<>&=: {}/%[],01ax\n") + QChar(0xD800) + QChar(0xDC00);
    QRandomGenerator random(20261217);
    const auto around = [&] {
        QString text;
        for (int n = random.bounded(11); n > 0; --n) text += alphabet[random.bounded(alphabet.size())];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString line = around() + form + around();
        const QString out = scrubClientErrorText(line);
        QVERIFY2(!out.contains(secret), qPrintable(line + QStringLiteral(" -> ") + out));
        const QString again = scrubClientErrorText(out);
        QVERIFY2(again == out, qPrintable(line + QStringLiteral(" -> ") + out + QStringLiteral(" -> ") + again));
    }
}

void TestSecretScrub::wholeWordShapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrubbed");
    // What must not be left of the text; none where the line is only about
    // scrubbing its output again.
    QTest::addColumn<QString>("secret");
    const QString none;
    // An authorization header keeps a first word only when it names a scheme.
    QTest::newRow("one-word credential") << "Authorization: s3cr3tT0ken (expired)"
                                         << "Authorization: [redacted] (expired)" << "s3cr3tT0ken";
    QTest::newRow("one-word credential, tight") << "Authorization:x y" << "Authorization:[redacted] y" << "x";
    QTest::newRow("scheme and credential") << "Authorization: Negotiate YIIB+w== (expired)"
                                           << "Authorization: Negotiate [redacted] (expired)" << "YIIB";
    QTest::newRow("scheme word as a name") << "Authorization: token = \"s3cr3t\""
                                           << "Authorization: [redacted] = \"[redacted]\"" << "s3cr3t";
    // A value is the whole of its notation's value; a name it ends with
    // takes the value after it as well.
    QTest::newRow("value that is a name") << "pin:pwd = x" << "pin:[redacted] = [redacted]" << "x";
    QTest::newRow("name in a URL query") << "http://?pin: x" << "http://?[redacted] [redacted]" << "x";
    QTest::newRow("Digest value that is a member name") << "Digest a=\"pin\":1" << "Digest [redacted]:\"[redacted]\""
                                                        << "1";
    QTest::newRow("element after a Digest parameter") << "Digest a=<pin>b c</pin>"
                                                      << "Digest [redacted]<pin>[redacted]</pin>" << "b c";
    QTest::newRow("header in a Digest parameter")
        << "Digest t=x-api-key: ApiK3yValue77" << "Digest [redacted] [redacted]" << "ApiK3yValue77";
    QTest::newRow("Basic credential that is a name") << "Basic Password: x" << "Basic [redacted]: [redacted]" << "x";
    QTest::newRow("escaped member after an assignment") << "pin=:\\\"pin\\\":\\\"a b\\\""
                                                        << "pin=[redacted]\\\":\\\"[redacted]\\\"" << "a b";
    // A member name glued to the number before it, its opening quote lost.
    QTest::newRow("member glued to a number") << "\"pin\":1pin\":\"x\"" << "\"pin\":\"[redacted]\"pin\":\"[redacted]\""
                                              << "x";
    QTest::newRow("member glued to a number, unclosed")
        << "\"pin\":1pwd\":\"" << "\"pin\":\"[redacted]\"pwd\":\"[redacted]\"" << none;
    QTest::newRow("scheme glued to a number")
        << "\"pin\":5Digest a=b" << "\"pin\":\"[redacted]\"Digest [redacted]" << none;
    QTest::newRow("encoded value that is a name") << "pin%3Dpin:%26]" << "pin%3D[redacted][redacted]]" << none;
    // A scheme glued to the word before it is part of that word, but for a
    // capital after a lower-case letter, which starts a word of its own.
    QTest::newRow("scheme inside a word") << "The torchbearer John led the parade."
                                          << "The torchbearer John led the parade." << none;
    QTest::newRow("capital scheme glued to a word")
        << "sent viaBearer abc.def" << "sent viaBearer [redacted]" << "abc.def";
    // A JSON web token goes whole, also behind a service token's prefix.
    QTest::newRow("service token prefix on a JSON web token")
        << "t{at-eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.S3cr3tV4lue-]" << "t{at-[redacted]]" << "S3cr3tV4lue";
    // Any scheme with "//" in any letter case.
    QTest::newRow("wss URL") << "Connecting to wss://events.example.com/stream?ticket=Zq7Wx9Kp42ab"
                             << "Connecting to wss://events.example.com/stream?[redacted]" << "Zq7Wx9Kp42ab";
    QTest::newRow("ftp URL") << "ftp://h/?x" << "ftp://h/?[redacted]" << none;
    QTest::newRow("upper-case scheme") << "HTTP://h/?x" << "HTTP://h/?[redacted]" << none;
    QTest::newRow("password with an @") << "https://bob:p@ssZq7Wx9Kp42ab@h/x" << "https://[redacted]@h/x"
                                        << "Zq7Wx9Kp42ab";
    // A name after "<" with blanks before its separator is no tag's.
    QTest::newRow("name after a <") << "login failed <password = hunter2>" << "login failed <password = [redacted]>"
                                    << "hunter2";
    // Names of two words are the names written as one.
    QTest::newRow("API key") << "Invalid API key: sk_live_Zq7Wx9Kp42ab" << "Invalid API key: [redacted]"
                             << "Zq7Wx9Kp42ab";
    QTest::newRow("session ID") << "Session ID: x" << "Session ID: [redacted]" << none;
    QTest::newRow("private key member") << "{\"private key\": \"Zq7Wx9Kp42ab\"}"
                                        << "{\"private key\": \"[redacted]\"}" << "Zq7Wx9Kp42ab";
    QTest::newRow("two-word name after a credential") << "Bearer API key: Zq7Wx9Kp42ab"
                                                      << "Bearer [redacted] key: [redacted]" << "Zq7Wx9Kp42ab";
    // An authorization assigned has its credential after a scheme, as in a
    // header; a challenge carries none.
    QTest::newRow("authorization assigned") << "Authorization=Token x" << "Authorization=Token [redacted]" << none;
    QTest::newRow("authorization spaced")
        << "Authorization = Negotiate YIIGhgYGKwYBBQUCoIIGejCCBnag" << "Authorization = Negotiate [redacted]"
        << "YIIGhgYGKwYBBQUCoIIGejCCBnag";
    QTest::newRow("authorization with a hash rocket") << "{:Authorization => Token Zq7Wx9Kp42ab, :a => 1}"
                                                      << "{:Authorization => Token [redacted], :a => 1}"
                                                      << "Zq7Wx9Kp42ab";
    QTest::newRow("authorization with :=") << "Authorization := Negotiate Zq7Wx9Kp42ab"
                                           << "Authorization := Negotiate [redacted]" << "Zq7Wx9Kp42ab";
    QTest::newRow("challenge") << "WWW-Authenticate: Bearer realm=\"api\"" << "WWW-Authenticate: Bearer realm=\"api\""
                               << none;
    // A value is whole: an element's past the line a header's value ends
    // with, an assigned one past an escaped quote glued to it, an element's
    // that is an element.
    QTest::newRow("element in a cookie header") << "Cookie:<pin>\nx" << "Cookie:[redacted][redacted]" << none;
    QTest::newRow("escaped quote in a value") << "password=ab\\\"Zq7Wx9Kp42ab" << "password=[redacted]"
                                              << "Zq7Wx9Kp42ab";
    QTest::newRow("escaped quote after a URL in a value") << "password=;ftp://&pin=ab\\\"Zq7Wx9Kp42ab y"
                                                          << "password=[redacted] y" << "Zq7Wx9Kp42ab";
    QTest::newRow("child element") << "<token><value>x</value></token>" << "<token>[redacted]</token>" << none;
    QTest::newRow("child elements on lines") << "<password>\n  <v a=\"1\">Zq7Wx9Kp42ab</v><w/>\n</password><a>b</a>"
                                             << "<password>[redacted]</password><a>b</a>" << "Zq7Wx9Kp42ab";
    // What is glued to a bare token is read as what it is.
    QTest::newRow("name glued to a JSON web token") << "eyJa.eyJb.c.pin:x" << "[redacted].pin:[redacted]" << none;
    QTest::newRow("name glued to a service token") << "at-0123456789abcdef.pin:x" << "[redacted].pin:[redacted]"
                                                   << none;
    QTest::newRow("escaped name glued to a JSON web token") << "eyJa.eyJb.c\\u0070in:x"
                                                            << "[redacted]\\u0070in:[redacted]" << none;
    QTest::newRow("JSON web token glued to a service token") << "at-0123456789abcdefeyJa.eyJb.c" << "[redacted]"
                                                             << "0123456789abcdef";
    QTest::newRow("JSON web token glued to a number")
        << "\"pin\":4eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl" << "\"pin\":\"[redacted]\"[redacted]"
        << "c2lnbmF0dXJl";
    QTest::newRow("URL glued to a service token") << "at-0123456789abcdefhttps://h/?x"
                                                  << "[redacted]https://h/?[redacted]" << "0123456789abcdef";
    // A value that begins with a bare token runs on to its notation's end.
    const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln");
    QTest::newRow("encrypted token of five parts")
        << "Authorization: Bearer eyJhbGciOiJSU0EtT0FFUCIsImVuYyI6IkEyNTZHQ00ifQ.OKOawDo13gRp2ojaHV7LFpZcgV7T6DVZ."
           "48V1_ALb6US04U3b.5eym8TW_c8SuK0ltJ3rpYIzOeDQz7TALvtu6UG9oMo4vpzs9tX_EFShS8iB7j6ji.XFBoMYUZodetZdvTiFvSkQ"
        << "Authorization: Bearer [redacted]" << "XFBoMYUZodetZdvTiFvSkQ";
    QTest::newRow("cookies after a token") << "Cookie: " + jwt + "; lb_route=Qx7abc9" << "Cookie: [redacted]"
                                          << "Qx7abc9";
    QTest::newRow("header value going on after a token") << "token: " + jwt + ".Qx7abc9" << "token: [redacted]"
                                                         << "Qx7abc9";
    QTest::newRow("assigned value going on after a token") << "pin=eyJa.eyJb.c.x" << "pin=[redacted]" << none;
    QTest::newRow("assigned value going on after a service token") << "pin=at-0123456789abcdef.x" << "pin=[redacted]"
                                                                   << none;
    // The last part of a token that is a secret name has its value after it.
    QTest::newRow("name as a token's last part") << "\"eyJ9.t.pin=x\"" << "\"[redacted].pin=[redacted]\"" << none;
    // An element holding what starts no tag reads the same scrubbed again.
    QTest::newRow("cookie header inside an element") << "\"<pin><Cookie:<pin>\"" << "\"<pin><Cookie:[redacted]"
                                                     << none;
    QTest::newRow("cookie header in an element's text") << "<pin><a>Cookie: <token>x</token>"
                                                        << "<pin><a>Cookie: [redacted]" << none;
    QTest::newRow("scheme glued to a token") << "eyJa.eyJb.cftp://@h/p" << "[redacted]://[redacted]@h/p" << none;
    // A scheme starts no name of two words before an escaped quote either.
    QTest::newRow("credential before an escaped quote") << "\"Bearer xtoken\\\":\\\"y\\\"\""
                                                        << "\"Bearer [redacted]\\\":\\\"[redacted]\\\"\""
                                                        << "xtoken";
    // The codes of a device's sign-in, written as one word.
    QTest::newRow("device_code") << "device_code=Zq7Wx9Kp42ab" << "device_code=[redacted]" << "Zq7Wx9Kp42ab";
    QTest::newRow("user_code") << "{\"user_code\":\"WDJBMJHT\"}" << "{\"user_code\":\"[redacted]\"}" << "WDJBMJHT";
    QTest::newRow("linkCode") << "linkCode: Zq7Wx9Kp42ab" << "linkCode: [redacted]" << "Zq7Wx9Kp42ab";
    QTest::newRow("user code in two words") << "Enter user code: WDJBMJHT" << "Enter user code: [redacted]"
                                            << "WDJBMJHT";
    // A one-time code, written as one name.
    QTest::newRow("one_time_code") << "one_time_code=482913&x=1" << "one_time_code=[redacted]&x=1" << "482913";
    QTest::newRow("oneTimeCode") << "{\"oneTimeCode\":\"482913\"}" << "{\"oneTimeCode\":\"[redacted]\"}" << "482913";
    QTest::newRow("one-time-code element") << "<one-time-code>482913</one-time-code>"
                                           << "<one-time-code>[redacted]</one-time-code>" << "482913";
    // A line that ends where a rule looks one past what it read: after an
    // unsecured token's trailing dot (its signature is empty), after a "<"
    // that starts no tag.
    QTest::newRow("unsecured token at the end") << "[auth] id_token eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIn0."
                                                << "[auth] id_token [redacted]" << "eyJzdWIiOiIxIn0";
    QTest::newRow("\"<\" at the end of an element") << "<pin><a<" << "<pin>[redacted]" << none;
    // A secret element that a value took along made the element before it
    // an envelope; the value's mark, inside a tag, or a credential's, keeps
    // it one when the line is scrubbed again.
    QTest::newRow("cookie header inside a tag") << "\"<pin><e Cookie: sid=x<pin>\"" << "\"<pin><e Cookie: [redacted]"
                                                << none;
    QTest::newRow("cookies after a token inside a tag")
        << "\"<pin><o\tCookie: eyJa.eyJb.c; lb=Zq7Wx9Kp42ab<pin>\"" << "\"<pin><o\tCookie: [redacted]" << "Zq7Wx9Kp42ab";
    QTest::newRow("cookie header inside a closing tag")
        << "<pin><a></a Cookie: sid=x<pin>" << "<pin><a></a Cookie: [redacted]" << none;
    QTest::newRow("Digest list that took a mark in") << "\"<pin><a>Digest n=pin=[redacted]\""
                                                     << "\"<pin><a>Digest [redacted]\"" << none;
    // A value that begins with a token whose last part took a URL's scheme
    // goes on to the URL's end, its query whole.
    QTest::newRow("URL glued to a token in a value") << "\"pin=eyJa.b.https://h/p?q=1&state=Qx7abc9\""
                                                     << "\"pin=[redacted]\"" << "Qx7abc9";
    QTest::newRow("URL glued to a token in a header") << "token: eyJa.eyJb.cftp://h/p?q=1&state=Qx7abc9 ok"
                                                      << "token: [redacted] ok" << "Qx7abc9";
}

// The lines a fuzzer put together from whole words let a secret through or
// changed when scrubbed again.
void TestSecretScrub::wholeWordShapes() {
    QFETCH(QString, text);
    QFETCH(QString, scrubbed);
    QFETCH(QString, secret);
    const ExactCopy exact(text);
    const QString out = scrubClientErrorText(exact.text());
    QCOMPARE(out, scrubbed);
    if (!secret.isEmpty()) QVERIFY2(!out.contains(secret), qPrintable(out));
    QCOMPARE(scrubClientErrorText(out), out);
}

namespace {

struct PlantedLine {
    QString line;
    // What must not be left of the secret: each part of it.
    QStringList parts;
};

// A line of whole words (secret names with their separators, quotes,
// escaped quotes, URLs of any scheme, tags, CDATA, JSON, numbers, "%",
// percent escapes, backslashes, schemes, headers, challenges, bare tokens,
// prose), glued or set apart, with a secret planted in the value of one
// secret name in one of the notations. Names are spelt every way they come
// (one word or two, any letter case, with "_", "-" or none). The name
// starts a word of its own: glued to a letter, a digit or a name's
// punctuation it is part of another name.
PlantedLine wholeWordLine(QRandomGenerator &random) {
    const auto pick = [&random](const QStringList &list) { return list[random.bounded(list.size())]; };
    static const QStringList tagNames = {
        "pin", "pwd", "password", "token", "access_token", "api_key", "otp", "client_secret", "x-api-key",
        "refreshToken", "sid", "PIN", "Passcode", "code", "auth", "sig", "jwt", "passphrase", "X-Amz-Signature",
        "new_password", "Session_Id", "privateKey", "id_token", "authorization_code", "passwd", "userPassword",
        "PinCode", "X-Auth-Token", "JSESSIONID"};
    static const QStringList twoWordNames = {"API key", "session ID", "client secret", "access token",
                                             "refresh token", "private key", "Secret Key", "auth code"};
    static const QStringList separators = {":", "=", " = ", " : ", "=>", " => ", ":=", ": ", "\t:\t",
                                           u"\uFF1A"_s, u"\uFF1D"_s, u"\uFE55"_s, u" \u2236 "_s,
                                           u"\uFE13"_s, u" \uA789 "_s, u"\uFE66"_s};
    static const QStringList words = {
        "pin:", "pwd = ", "\"token\":", "password=", "Authorization:", "Authorization: ", "Bearer", "Basic",
        "bearer", "DIGEST", "Digest", "Digest a=", "a=b", "x=", "t=", "<pin>", "</pin>", "<a>", "<pin ", ">",
        "<![CDATA[", "]]>", "{", "}", "[", "]", ",", "1", "42", "3.5", "%", "%3D", "%26", "%2F", "%252F", "\\",
        "\\\\", "\\\"", "\"", "'", "https://h/p", "http://", "?", "&", "the", "error", "John", "null", "true",
        "(expired)", "a=\"", "://", "@", "\"pin\":1", "'otp':", "\\\"pin\\\":", "code: 42", "session:", "key \"new\"",
        "=>", ":", "=", "\\n", "\t", "#", "/>", "</a>", "eyJhbGci", "at-", "-----BEGIN", "Cookie:", "Set-Cookie:",
        "Proxy-Authorization:", "key=", "session=", "{\"a\":", "\":\"", QString(QChar(0xD800)), "username=\"u\",",
        "realm=", "Token", "Negotiate", "sig=", "`", ";", ")", "(", "*", "$", "!", "wss://h/p", "ftp://", "HTTP://h",
        "WWW-Authenticate: Bearer realm=\"api\"", "Bearer realm=", "<value>", "</value>", "API", "key", "ID",
        "Session", "at-0123456789abcdef", "eyJa.eyJb.c", ".", "\\u0070in:", "Authorization=", "Authorization = ",
        "eyJa.eyJb.c.x", "Cookie: eyJa.eyJb.c;", "<pin>eyJa.eyJb.c", "device_code:"};
    static const QStringList glues = {"", "", "", " ", " ", "  ", "\n", ",", "&", ";", "\t"};
    const QString secret = "S3cr3t" + pick({"", "/", ".", "-", "+", "_"}) + "V4lue" + pick({"", "=", "~", "_x"});
    const QString tagName = pick(tagNames);
    const QString name = random.bounded(4) == 0 ? pick(twoWordNames) : tagName;
    const QString separator = pick(separators);
    QStringList parts = {QStringLiteral("S3cr3t"), QStringLiteral("V4lue")};
    QString slot;
    // A bare token a value may begin with, and what glues more of the value
    // to it.
    const QString token = pick({"eyJa.eyJb.c", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", "at-0123456789abcdef",
                                "eyJa.eyJb.c.d.e", "rt-0123456789abcdef"});
    const QString glued = token + pick({".", "-", "/", "~", "+", "."});
    switch (random.bounded(25)) {
    case 0: slot = name + separator + secret; break;
    case 1: slot = name + separator + pick({"\"", "\\\"", "'"}) + secret + pick({"\"", "\\\"", "'"}); break;
    case 2: slot = '"' + name + "\":" + pick({"", " ", "\n", "\\n "}) + '"' + secret + '"'; break;
    case 3: slot = '\'' + name + '\'' + pick({":", separator}) + " '" + secret + '\''; break;
    case 4:
        slot = "{\"" + name + "\":987654321}";
        parts = {QStringLiteral("987654321")};
        break;
    case 5: slot = "\\\"" + name + "\\\":\\\"" + secret + "\\\""; break;
    case 6: slot = '"' + name + "\":" + pick({"[\"", "{\"v\":\""}) + secret + '"' + pick({"]", "}"}); break;
    case 7: slot = '<' + tagName + pick({">", " a=\"b\">", " >"}) + secret + "</" + tagName + '>'; break;
    case 8: slot = '<' + tagName + "><![CDATA[" + secret + "]]></" + tagName + '>'; break;
    case 9:
        slot = pick({"Authorization: Bearer ", "Bearer ", "bearer ", "BEARER\t", "Proxy-Authorization: Bearer ",
                     "Authorization: ", "Authorization:", "Authorization: Token ", "Authorization=Token ",
                     "Authorization = Negotiate ", "Authorization := Bearer ", "Authorization=>Token "}) + secret;
        break;
    // A base64 credential ends at white space, or it is none.
    case 10:
        slot = pick({"Authorization: Basic ", "Basic ", "basic "}) + "UzNjcjN0VjRsdWU6eA== ";
        parts = {QStringLiteral("UzNjcjN0VjRsdWU6eA")};
        break;
    case 11:
        slot = pick({"Digest response=\"", "Authorization: Digest username=\"u\", response=\"",
                     "Digest nonce=\"n\",response=\""}) + secret + '"';
        break;
    case 12:
        slot = pick({"https://h/p?q=", "http://h?", "https://h/#", "https://h/p/?a=1&b=", "wss://h/s?t=", "ftp://h/?",
                     "HTTP://h/#", "Ws://h?", "git+ssh://h/p?"}) + secret;
        break;
    // A password in a URL has no "/" of its own, and may have an "@".
    case 13:
        slot = pick({"https://u:", "ftp://u:", "http://", "wss://u:p@", "HTTPS://"}) + QString(secret).remove(u'/') +
               "@h/p";
        break;
    case 14:
        slot = "next=%2Fcb%3F" + pick({"pin", "token", "code"}) + pick({"%3D", "%253D"}) + secret + "%26x%3D1";
        break;
    case 15: slot = pick({"Cookie: sid=", "Set-Cookie: a=", "cookie: "}) + secret; break;
    case 16: slot = pick({"key=", "session=", "api_key:"}) + secret; break;
    case 17: slot = '\'' + name + '\'' + separator + '\'' + secret + '\''; break;
    // An element whose value is an element.
    case 18:
        slot = '<' + tagName + pick({">", ">\n  "}) + "<value" + pick({">", " a=\"1\">"}) + secret + "</value>" +
               pick({"", "<x/>"}) + "</" + tagName + '>';
        break;
    // A value with an escaped quote in it.
    case 19: slot = name + separator + "ab\\\"" + secret; break;
    // A value that begins with a bare token and goes on.
    case 21:
        slot = pick({name + separator, "Authorization: Bearer ", "Bearer ", "Authorization: ", "Authorization=Token ",
                     "Cookie: ", "Digest response="}) + glued + secret;
        break;
    // A value inside an element, before a CDATA section.
    case 22:
        slot = '<' + tagName + '>' + pick({"", token, token + ' ', "x "}) + secret + "<![CDATA[" +
               pick({"", "x]]>", "x]]></" + tagName + '>'});
        break;
    // A value after the cookies of a cookie header.
    case 23:
        slot = pick({"Cookie: ", "Set-Cookie: ", "cookie:"}) + pick({token, "a=b", "a=" + token}) + pick({"; ", ";"}) +
               pick({"lb_route=", "x=", name + separator, ""}) + secret;
        break;
    default: slot = name + separator + "\\\"" + secret + "\\\""; break;
    }
    QString line;
    for (int n = random.bounded(6); n > 0; --n) line += pick(words) + pick(glues);
    if (!line.isEmpty() && (line.back().isLetterOrNumber() || QStringView(u"_.-").contains(line.back()))) line += u' ';
    line += slot;
    for (int n = random.bounded(6); n > 0; --n) line += pick(glues) + pick(words);
    return {line, parts};
}

} // namespace

// Whole words around a secret, in any order and glued any way, never let it
// through, and the scrubbed line scrubs to itself.
void TestSecretScrub::wholeWordLinesLeakNothing() {
    QRandomGenerator random(20261218);
    for (int round = 0; round < 5000; ++round) {
        const PlantedLine planted = wholeWordLine(random);
        const QString out = scrubClientErrorText(planted.line);
        for (const QString &part : planted.parts)
            QVERIFY2(!out.contains(part), qPrintable(planted.line + QStringLiteral(" -> ") + out));
        const QString again = scrubClientErrorText(out);
        QVERIFY2(again == out,
                 qPrintable(planted.line + QStringLiteral(" -> ") + out + QStringLiteral(" -> ") + again));
    }
}

// Every prefix of a line of whole words, in a buffer of exactly its length:
// wherever a line ends (after a token's dot, inside a tag, a name or an
// escape), nothing past its end is read, and the scrubbed prefix scrubs to
// itself. Run in the sanitizer build, a read past the end fails.
void TestSecretScrub::everyPrefixIsReadWithinItsEnd() {
    QRandomGenerator random(20261219);
    for (int round = 0; round < 2000; ++round) {
        const QString line = wholeWordLine(random).line;
        for (qsizetype n = 0; n <= line.size(); ++n) {
            const ExactCopy prefix(QStringView(line).left(n));
            const QString out = scrubClientErrorText(prefix.text());
            const QString again = scrubClientErrorText(out);
            QVERIFY2(again == out, qPrintable(prefix.text() + QStringLiteral(" -> ") + out + QStringLiteral(" -> ") + again));
        }
    }
}

void TestSecretScrub::consoleLinesAreShortened() {
    QStringList lines;
    setPrintSink([&lines](const QString &line) { lines.append(line); });
    const QString prefix = QStringLiteral("[test] ");
    const QString stack = QStringLiteral("frame\n").repeated(3000);
    printWithPrefix(prefix, QString(5000, QLatin1Char('m')) + QLatin1Char('\n') + stack);
    // A character of two code units at the limit is left out whole.
    printWithPrefix(prefix, QString(kConsoleMessageChars - prefix.size() - 1, QLatin1Char('m')) + QStringLiteral("\U0001F600 end"));
    printWithPrefix(prefix, QStringLiteral("token=") + QString(50000, QLatin1Char('s')) + QStringLiteral(" short"));
    setPrintSink(nullptr);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], prefix + QString(kConsoleMessageChars - prefix.size(), QLatin1Char('m')) + QLatin1Char('\n') +
                           stack.left(kConsoleStackChars));
    QCOMPARE(lines[1], prefix + QString(kConsoleMessageChars - prefix.size() - 1, QLatin1Char('m')));
    QCOMPARE(lines[2], prefix + QStringLiteral("token=[redacted] short"));
}

VEL_TEST_MAIN_CORE(TestSecretScrub)
#include "tst_secret_scrub.moc"

/*
 * Checks how version texts are parsed, ordered and hashed, and how the app finds its own version.
 * Each table test pairs a _data slot, which fills the rows, with the slot of the same name, which
 * Qt Test runs once per row. Ordering and hashing tests build their operands through a helper that
 * aborts on text that does not parse, so a typo in a row stops the run. The installed version is
 * read asynchronously, so those tests wait on the result, with a source passed in or with the
 * build's own constant.
 */
#include "core/build_config.h"
#include "core/version/semver.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

#include <stdexcept>
#include <unordered_set>

using namespace vel;

namespace {
SemVer parsed(const QString &text) {
    // qFatal ends the process, so the dereference is reached only when there is a value.
    const auto v = SemVer::tryParse(text);
    if (!v) qFatal("does not parse: %s", qPrintable(text));
    return *v;
}
} // namespace

class TestSemVer : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void rejects_data();
    void rejects();
    void precedenceChainIsStrictlyIncreasing();
    void compare_data();
    void compare();
    void buildMetadataIsIgnoredByEqualityAndHash();
    void readInstalledVersion_data();
    void readInstalledVersion();
    void readInstalledVersionFromBuild();
};

void TestSemVer::parses_data() {
    QTest::addColumn<QString>("text");
    // The numbers are held as text because the 30-digit row would overflow a 64-bit integer.
    QTest::addColumn<QString>("major");
    QTest::addColumn<QString>("minor");
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QStringList>("preRelease");
    QTest::addColumn<QString>("printed");
    QTest::newRow("release") << "1.2.3" << "1" << "2" << "3" << QStringList() << "1.2.3";
    QTest::newRow("zeros") << "0.0.0" << "0" << "0" << "0" << QStringList() << "0.0.0";
    // The part after + is accepted but dropped when printing, and the pre-release is split at its
    // dots into "beta" and "1".
    QTest::newRow("pre-release and build") << "1.2.3-beta.1+build.7" << "1" << "2" << "3"
                                           << QStringList{"beta", "1"} << "1.2.3-beta.1";
    QTest::newRow("build only") << "1.0.0+20130313144700" << "1" << "0" << "0" << QStringList() << "1.0.0";
    // Only the first hyphen starts the pre-release; later ones belong to the identifiers, so "--"
    // is a valid identifier by itself.
    QTest::newRow("hyphens in identifiers") << "1.0.0-x-y-z.--" << "1" << "0" << "0"
                                            << QStringList{"x-y-z", "--"} << "1.0.0-x-y-z.--";
    // The zero is kept, and compare_data relies on "01" being text rather than the number 1.
    QTest::newRow("leading zero alphanumeric") << "1.0.0-01" << "1" << "0" << "0" << QStringList{"01"}
                                               << "1.0.0-01";
    QTest::newRow("30 digits") << "123456789012345678901234567890.0.1" << "123456789012345678901234567890"
                               << "0" << "1" << QStringList() << "123456789012345678901234567890.0.1";
}

void TestSemVer::parses() {
    QFETCH(QString, text);
    QFETCH(QString, major);
    QFETCH(QString, minor);
    QFETCH(QString, patch);
    QFETCH(QStringList, preRelease);
    QFETCH(QString, printed);
    const auto v = SemVer::tryParse(text);
    // QVERIFY leaves the slot on failure, so the accesses below never touch an empty result.
    QVERIFY(v);
    QCOMPARE(v->major(), major);
    QCOMPARE(v->minor(), minor);
    QCOMPARE(v->patch(), patch);
    QCOMPARE(v->preRelease(), preRelease);
    QCOMPARE(v->toString(), printed);
}

void TestSemVer::rejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("no patch") << "1.2";
    QTest::newRow("leading zero major") << "01.2.3";
    QTest::newRow("leading zero patch") << "1.2.03";
    QTest::newRow("leading space") << " 1.2.3";
    QTest::newRow("trailing space") << "1.2.3 ";
    // A regular expression ending in $ would let this through, since $ also matches before a final
    // newline.
    QTest::newRow("trailing newline") << "1.2.3\n";
    QTest::newRow("v prefix") << "v1.2.3";
    QTest::newRow("four numbers") << "1.2.3.4";
    QTest::newRow("empty pre-release") << "1.2.3-";
    QTest::newRow("empty identifier") << "1.2.3-a..b";
    QTest::newRow("empty build") << "1.2.3+";
    // After the +, a hyphen is an ordinary build character in the SemVer grammar; what breaks this
    // text is the final dot, which leaves an empty identifier.
    QTest::newRow("build before pre-release") << "1.2.3+b-a.";
    // Arabic-Indic digits pass QChar::isDigit, so the parser has to accept ASCII digits only.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661.\u0662.\u0663");
    QTest::newRow("non-ASCII identifier") << QString::fromUtf8("1.2.3-\u03b1");
    QTest::newRow("negative") << "-1.2.3";
}

void TestSemVer::rejects() {
    QFETCH(QString, text);
    QVERIFY(!SemVer::tryParse(text));
}

void TestSemVer::precedenceChainIsStrictlyIncreasing() {
    // The order must hold from left to right. Comparing as text would put beta.11 before beta.2
    // and 1.10.0 before 1.9.0.
    const QStringList chain{"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                            "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.9.0", "1.10.0", "2.0.0"};
    // Each of the 12 versions meets each other one and itself, 144 pairs, so both directions and
    // equality are covered.
    for (qsizetype i = 0; i < chain.size(); ++i) {
        for (qsizetype j = 0; j < chain.size(); ++j) {
            const SemVer a = parsed(chain[i]);
            const SemVer b = parsed(chain[j]);
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            // compareTo must return exactly -1, 0 or 1, not just a value with the right sign; the
            // message names the pair, which the loop would otherwise hide.
            if (a.compareTo(b) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 vs %2 gave %3").arg(chain[i], chain[j]).arg(a.compareTo(b))));
            QCOMPARE(a < b, i < j);
            QCOMPARE(a > b, i > j);
            QCOMPARE(a == b, i == j);
            QCOMPARE(a.atLeast(b), i >= j);
        }
    }
}

void TestSemVer::compare_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("major decides before minor") << "2.0.0" << "1.99.99" << 1;
    QTest::newRow("numeric identifiers by value") << "1.0.0-alpha.10" << "1.0.0-alpha.9" << 1;
    QTest::newRow("numeric below alphanumeric") << "1.0.0-1" << "1.0.0-a" << -1;
    // "01" counts as alphanumeric, so it ranks above the numeric 1 although both would have the
    // same value.
    QTest::newRow("01 is not numeric") << "1.0.0-1" << "1.0.0-01" << -1;
    QTest::newRow("alphanumeric by code units") << "1.0.0-01" << "1.0.0-a" << -1;
    QTest::newRow("case-sensitive") << "1.0.0-Alpha" << "1.0.0-alpha" << -1;
    // The longer number wins before the digits are looked at; text order would put 9 above 1.
    QTest::newRow("30 digits above 29 nines") << "123456789012345678901234567890.0.0"
                                             << "99999999999999999999999999999.0.0" << 1;
    // With equal lengths the first differing digit decides, here 2 against 1. Converted to double,
    // both would round to the same value.
    QTest::newRow("30 digits, same length") << "1.200000000000000000000000000000.0"
                                           << "1.199999999999999999999999999999.0" << 1;
    QTest::newRow("30 digits equal") << "1.0.123456789012345678901234567890"
                                    << "1.0.123456789012345678901234567890" << 0;
    QTest::newRow("long numeric identifier") << "1.0.0-rc.100000000000000000000000000000"
                                            << "1.0.0-rc.99999999999999999999999999999" << 1;
    // The first number is 2^64, which would wrap to 0 in an unsigned 64-bit integer.
    QTest::newRow("beyond int64 identifier") << "1.0.0-rc.18446744073709551616"
                                            << "1.0.0-rc.18446744073709551615" << 1;
}

void TestSemVer::compare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(parsed(a).compareTo(parsed(b)), expected);
    // Swapping the operands must flip the sign, and an expected 0 stays 0.
    QCOMPARE(parsed(b).compareTo(parsed(a)), -expected);
}

void TestSemVer::buildMetadataIsIgnoredByEqualityAndHash() {
    const SemVer withBuild = parsed(QStringLiteral("1.0.0+build.5"));
    const SemVer plain = parsed(QStringLiteral("1.0.0"));
    QVERIFY(withBuild == plain);
    QCOMPARE(withBuild.compareTo(plain), 0);
    // Equal values must hash alike, or a hash set could keep both.
    QCOMPARE(qHash(withBuild), qHash(plain));
    QCOMPARE(parsed(QStringLiteral("1.0.0-rc.1+a")), parsed(QStringLiteral("1.0.0-rc.1+b")));

    QSet<SemVer> set{withBuild, plain, parsed(QStringLiteral("1.0.0-rc.1"))};
    QCOMPARE(set.size(), 2);
    // QSet hashes through qHash and this set through std::hash, so both need to ignore the build
    // part.
    std::unordered_set<SemVer> stdSet{withBuild, plain};
    QCOMPARE(stdSet.size(), size_t(1));
}

void TestSemVer::readInstalledVersion_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("trimmed") << " 2.4.1 " << std::optional<QString>(QStringLiteral("2.4.1"));
    QTest::newRow("empty") << "" << std::optional<QString>();
    // Blank text gives no value at all rather than an empty string.
    QTest::newRow("only spaces") << " \n " << std::optional<QString>();
}

void TestSemVer::readInstalledVersion() {
    QFETCH(QString, source);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(test::waitForOrThrow(readInstalledAppVersion([source] { return source; })), expected);
}

void TestSemVer::readInstalledVersionFromBuild() {
    QCOMPARE(test::waitForOrThrow(readInstalledAppVersion()),
             std::optional<QString>(QString::fromUtf8(vel::build::kAppVersion)));
    QVERIFY(SemVer::tryParse(QString::fromUtf8(vel::build::kAppVersion)));
    // The return type is spelled out because a body that only throws would be deduced as void.
    const auto failing = []() -> QString { throw std::runtime_error("no package information"); };
    // An exception in the source ends as an empty optional, just like blank text.
    QCOMPARE(test::waitForOrThrow(readInstalledAppVersion(failing)), std::optional<QString>());
}

VEL_TEST_MAIN_CORE(TestSemVer)
#include "tst_semver.moc"

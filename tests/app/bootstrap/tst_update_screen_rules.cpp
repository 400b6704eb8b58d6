/*
 * Checks the rules behind the update screen: which release note suits the reader's language, how a
 * note is cut into bullets, how a version is written and where the help and releases links lead.
 * The first two are table-driven: QTest calls the `_data` function first, then runs the test body
 * once per row, which fetches its columns by name. The other two compare fixed inputs directly,
 * and the tests share no state.
 */
#include "app/bootstrap/update_screen_rules.h"
#include "core/build_config.h"
#include "support/test_env.h"

#include <QTest>

using namespace vel;

class TestUpdateScreenRules : public QObject {
    Q_OBJECT

private slots:
    void picksTheNoteInTheReadersScript_data() {
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("picked");
        const QStringList mixed{"   ", " Faster start. Fewer stalls! ", "پخش سریع‌تر."};
        // The blank entry is passed over and the chosen note comes back without its outer spaces.
        QTest::newRow("english reader") << mixed << "en" << "Faster start. Fewer stalls!";
        QTest::newRow("persian reader") << mixed << "fa" << "پخش سریع‌تر.";
        // With no note in Persian script the first one that isn't blank stands in, so "" is
        // skipped and "First." wins over "Second.".
        QTest::newRow("persian reader, english only") << QStringList{"", "First.", "Second."} << "fa" << "First.";
        QTest::newRow("all blank") << QStringList{" ", ""} << "en" << QString();
    }
    void picksTheNoteInTheReadersScript() {
        QFETCH(QStringList, notes);
        QFETCH(QString, language);
        QFETCH(QString, picked);
        // `value_or` turns a missing result into an empty string, which is what the "all blank"
        // row expects.
        QCOMPARE(pickReleaseNotes(notes, language).value_or(QString()), picked);
    }

    void splitsIntoBullets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("two sentences") << "Faster start. Fewer stalls!" << QStringList{"Faster start.", "Fewer stalls!"};
        QTest::newRow("persian question mark") << "چرا؟ چون بهتر است." << QStringList{"چرا؟", "چون بهتر است."};
        QTest::newRow("hyphen lines") << "- Downloads resume\n- Lyrics sync" << QStringList{"Downloads resume", "Lyrics sync"};
        // A marker that directly follows another one yields no empty piece between them.
        QTest::newRow("bullets") << "• One • * Two" << QStringList{"One", "Two"};
        QTest::newRow("one sentence") << "Only this." << QStringList{"Only this."};
        QTest::newRow("blank") << "  " << QStringList{};
    }
    void splitsIntoBullets() {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(splitReleaseNotes(text), pieces);
    }

    void versionsReadInTheLanguage() {
        const SemVer plain = *SemVer::tryParse(QStringLiteral("2.10.3"));
        const SemVer beta = *SemVer::tryParse(QStringLiteral("2.10.3-beta.1+build.7"));
        // The pre-release part stays in the text while the build part after "+" is dropped.
        QCOMPARE(formatUpdateVersion(beta, QStringLiteral("en")), QStringLiteral("2.10.3-beta.1"));
        QCOMPARE(formatUpdateVersion(plain, QStringLiteral("fa")), QStringLiteral("۲٫۱۰٫۳"));
        // Only the numeric core changes digits and separators; "-beta.1" keeps its Latin digit and
        // dot.
        QCOMPARE(formatUpdateVersion(beta, QStringLiteral("fa")), QStringLiteral("۲٫۱۰٫۳-beta.1"));
    }

    void linksFollowTheLanguage() {
        // Trailing slashes are cut because the paths appended below begin with one.
        QString origin = QString::fromLatin1(build::kWebOrigin);
        while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
        QCOMPARE(updateHelpUrl(QStringLiteral("fa")), QUrl(origin + QStringLiteral("/fa/help/")));
        QCOMPARE(updateReleasesUrl(QStringLiteral("en")), QUrl(origin + QStringLiteral("/en/releases/")));
        // A language without its own pages, here "de", gets the English link.
        QCOMPARE(updateReleasesUrl(QStringLiteral("de")), QUrl(origin + QStringLiteral("/en/releases/")));
    }
};

VEL_TEST_MAIN_CORE(TestUpdateScreenRules)
#include "tst_update_screen_rules.moc"

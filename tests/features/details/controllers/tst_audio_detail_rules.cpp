// The song and album heroes' rules: the cover's size and the meta line.

#include "app_localizations.h"
#include "features/details/controllers/detail_formatters.h"
#include "support/plain_text.h"

#include <QtTest/QtTest>

#include <limits>

using namespace vel;
using vel::test::plainText;

// Checks two pure functions with tables of rows: audioDetailCoverSize, which turns a width into a
// cover size, and joinMetaParts, which builds the line under the title from its parts. Neither
// needs a window or an event loop.
class TestAudioDetailRules : public QObject {
    Q_OBJECT

private slots:
    void coverSize_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("size");
        QTest::newRow("narrow window clamps up") << 300.0 << 200.0;
        // The size is 0.6 of the width held between 200 and 320: 333.4 gives 200.04, just above
        // the lower limit, and 533 gives 319.8, just below the upper one.
        QTest::newRow("lower edge") << 333.4 << 200.04;
        QTest::newRow("between") << 450.0 << 270.0;
        QTest::newRow("upper edge") << 533.0 << 319.8;
        QTest::newRow("wide window clamps down") << 1400.0 << 320.0;
        QTest::newRow("nothing measured") << 0.0 << 200.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 200.0;
    }
    void coverSize() {
        QFETCH(double, width);
        QFETCH(double, size);
        // A NaN result fails here too, because NaN compares false with any number.
        QVERIFY2(qAbs(audioDetailCoverSize(width) - size) < 1e-9, qPrintable(QString::number(audioDetailCoverSize(width))));
    }

    void metaLine_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("line");
        const QString dot = QStringLiteral(" \u00B7 ");
        QTest::newRow("blank and spaces dropped") << QStringList{"2021", "", "  ", "Drama"} << "2021" + dot + "Drama";
        QTest::newRow("nothing") << QStringList{} << QString();
        QTest::newRow("only blanks") << QStringList{" ", "\t"} << QString();
        QTest::newRow("one part") << QStringList{"", "12 tracks"} << "12 tracks";
        // Spaces decide only whether a part is blank; a part that is kept goes in untrimmed.
        QTest::newRow("inner spaces kept") << QStringList{"۱۴۰۰", " Hip Hop ", "3:20"}
                                           << QStringLiteral("۱۴۰۰") + dot + " Hip Hop " + dot + "3:20";
    }
    void metaLine() {
        QFETCH(QStringList, parts);
        QFETCH(QString, line);
        QCOMPARE(plainText(joinMetaParts(parts, AppLocalizationsEn())), line);
    }
};

QTEST_GUILESS_MAIN(TestAudioDetailRules)
#include "tst_audio_detail_rules.moc"

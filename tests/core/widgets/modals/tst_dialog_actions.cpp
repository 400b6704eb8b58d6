/*
 * Checks two rules for the buttons of a dialog: which action, if any, is the primary one, and
 * whether the buttons stack or share a row. The first set of rows writes actions as short strings
 * that parse() turns into traits; the second passes label widths directly.
 */
#include "core/widgets/kit/kit_rules.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::kit;

namespace {
// "p" primary, "d" destructive, "pd" both, "-" plain.
std::vector<DialogActionTraits> parse(const QString &spec) {
    // Skipping empty parts makes an empty string mean no actions; otherwise it would give one
    // plain action. The two flags are filled by position, primary first and destructive second.
    std::vector<DialogActionTraits> out;
    for (const QString &a : spec.split(u' ', Qt::SkipEmptyParts)) out.push_back({a.contains(u'p'), a.contains(u'd')});
    return out;
}
} // namespace

class TestDialogActions : public QObject {
    Q_OBJECT
private slots:
    void primary_data() {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<int>("expected");
        // With nothing marked, the last of several actions is primary unless it is destructive. -1
        // means that there is none.
        QTest::newRow("cancel, save: save") << "- -" << 1;
        QTest::newRow("cancel, destructive delete: none") << "- d" << -1;
        QTest::newRow("marked one wins") << "p - -" << 0;
        QTest::newRow("marked destructive is not primary") << "- pd" << -1;
        QTest::newRow("single unmarked: none") << "-" << -1;
        QTest::newRow("single marked") << "p" << 0;
        QTest::newRow("none") << "" << -1;
    }
    void primary() {
        QFETCH(QString, actions);
        QFETCH(int, expected);
        QCOMPARE(dialogPrimaryIndex(parse(actions)), expected);
    }

    void stacked_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QList<qreal>>("labels");
        QTest::addColumn<bool>("expected");
        // 360 wide: two slots of 176.
        QTest::newRow("two short labels in a row") << 360.0 << QList<qreal>{50, 40} << false;
        // A slot is (360 - 8) / 2 = 176 wide and a label needs 32 around it: 144 + 32 just fits,
        // 145 + 32 = 177 does not.
        QTest::newRow("label fits with 32 to spare") << 360.0 << QList<qreal>{144, 40} << false;
        QTest::newRow("one pixel too wide stacks") << 360.0 << QList<qreal>{145, 40} << true;
        QTest::newRow("three always stack") << 360.0 << QList<qreal>{10, 10, 10} << true;
        // A lone action has the whole row, so 200 is not held against half of it.
        QTest::newRow("single fills the row") << 360.0 << QList<qreal>{200} << false;
        QTest::newRow("none") << 360.0 << QList<qreal>{} << false;
    }
    void stacked() {
        QFETCH(qreal, width);
        QFETCH(QList<qreal>, labels);
        QFETCH(bool, expected);
        QCOMPARE(dialogActionsStacked(width, std::vector<qreal>(labels.begin(), labels.end())), expected);
    }
};

VEL_TEST_MAIN_CORE(TestDialogActions)
#include "tst_dialog_actions.moc"

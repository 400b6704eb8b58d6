// The problem-report form as read from the service: each question is judged
// by its id, type and prompt before anything else of it, so a question left
// out never takes the form down with it.

#include "features/reports/media_report.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {
// JSON written with single quotes, which read better inside a C++ string.
QByteArray q(const char *text) { return QByteArray(text).replace('\'', '"'); }
} // namespace

class TestReportForm : public QObject {
    Q_OBJECT

private slots:
    // One question beside a plain yes/no one: "kept" reads both, "skipped"
    // leaves the question out and keeps the other, "fails" fails the form.
    void questionsAreJudgedInOrder_data() {
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("complete") << q("{'id':1,'type':'text','prompt':'a','key':null}") << "kept";
        QTest::newRow("string id, options a string")
            << q("{'id':'1','type':'text','prompt':'a','options':'x'}") << "skipped";
        QTest::newRow("string id, key a number") << q("{'id':'1','type':'text','prompt':'a','key':3}")
                                                 << "skipped";
        QTest::newRow("unknown type, option label a number")
            << q("{'id':2,'type':'rating','prompt':'b','options':[{'value':'v','label':3}]}") << "skipped";
        QTest::newRow("no prompt, options an object") << q("{'id':2,'type':'text','options':{}}")
                                                      << "skipped";
        QTest::newRow("choice without options, key a number")
            << q("{'id':3,'type':'single_choice','prompt':'c','options':[],'key':3}") << "skipped";
        QTest::newRow("options a string") << q("{'id':1,'type':'text','prompt':'a','options':'x'}")
                                          << "fails";
        QTest::newRow("key a number") << q("{'id':1,'type':'text','prompt':'a','key':3}") << "fails";
        QTest::newRow("option label a number")
            << q("{'id':1,'type':'single_choice','prompt':'a','options':[{'value':'v','label':3}]}")
            << "fails";
    }
    void questionsAreJudgedInOrder() {
        QFETCH(QByteArray, question);
        QFETCH(QString, outcome);
        const QByteArray text = q("{'data':{'questions':[") + question + q(",{'id':9,'type':'yes_no','prompt':'z'}]}}");
        const Json answer = json::parse(text.toStdString());
        if (outcome == QLatin1String("fails")) {
            QVERIFY_THROWS_EXCEPTION(JsonError, MediaReportForm::fromJson(answer));
            return;
        }
        const MediaReportForm form = MediaReportForm::fromJson(answer);
        QCOMPARE(form.questions.size(), outcome == QLatin1String("kept") ? 2 : 1);
        QCOMPARE(form.questions.last().id, std::int64_t(9));
    }
};

VEL_TEST_MAIN_CORE(TestReportForm)
#include "tst_report_form.moc"

// The sign-in pages' message texts and the SVG path reader.

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "features/auth/auth_kit.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {
struct Element {
    QPainterPath::ElementType type;
    double x, y;
};
QList<Element> elementsOf(const QPainterPath &path) {
    QList<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}
} // namespace

class TestAuthKit : public QObject {
    Q_OBJECT

private slots:
    void texts_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("persian");
        QTest::newRow("wrong credentials") << "auth.error.wrongCredentials" << "Incorrect email or password."
                                           << "ایمیل یا رمز عبور نادرست است.";
        QTest::newRow("social shares login") << "auth.error.socialFailed" << "Couldn't sign in. Try again."
                                             << "ورود ممکن نشد. دوباره تلاش کنید.";
        QTest::newRow("too short") << "auth.validation.passwordTooShort" << "Password must be at least 8 characters."
                                   << "رمز عبور باید حداقل ۸ کاراکتر باشد.";
        QTest::newRow("generic") << "auth.error.generic" << "Something went wrong. Try again."
                                 << "مشکلی پیش آمد. دوباره تلاش کنید.";
        QTest::newRow("empty") << "" << "Something went wrong. Try again." << "مشکلی پیش آمد. دوباره تلاش کنید.";
        QTest::newRow("unknown") << "auth.error.nope" << "Something went wrong. Try again."
                                 << "مشکلی پیش آمد. دوباره تلاش کنید.";
    }
    void texts() {
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, persian);
        AppLocalizationsEn en;
        AppLocalizationsFa fa;
        QCOMPARE(authErrorText(key, en), english);
        QCOMPARE(authErrorText(key, fa), persian);
    }

    void fieldCornersAndHint() {
        QCOMPARE(authFieldCorners(0, 1), (AuthFieldCorners{16, 16}));
        QCOMPARE(authFieldCorners(0, 3), (AuthFieldCorners{16, 4}));
        QCOMPARE(authFieldCorners(1, 3), (AuthFieldCorners{4, 4}));
        QCOMPARE(authFieldCorners(2, 3), (AuthFieldCorners{4, 16}));
        QVERIFY(!authPasswordHintMet(QStringLiteral("1234567")));
        QVERIFY(authPasswordHintMet(QStringLiteral("        ")));
    }

    void implicitRepeatsOfMoveAreLines() {
        const auto e = elementsOf(parseSvgPath(u"M0 0 10 0 10 10z"));
        QCOMPARE(e.size(), 4);
        QCOMPARE(e.at(0).type, QPainterPath::MoveToElement);
        QCOMPARE(e.at(1).type, QPainterPath::LineToElement);
        QCOMPARE(e.at(1).x, 10.0);
        QCOMPARE(e.at(2).y, 10.0);
        QCOMPARE(e.at(3).type, QPainterPath::LineToElement); // the close returns to (0, 0)
        QCOMPARE(e.at(3).x, 0.0);
    }

    void smoothCurveControlPoints() {
        // After a line the first control point is the current point.
        auto e = elementsOf(parseSvgPath(u"M0 0L10 0S20 10 30 0"));
        QCOMPARE(e.at(2).type, QPainterPath::CurveToElement);
        QCOMPARE(e.at(2).x, 10.0);
        QCOMPARE(e.at(2).y, 0.0);
        // After a curve it is the reflection of that curve's second control point.
        e = elementsOf(parseSvgPath(u"M0 0C0 10 10 10 10 0s10-10 20 0"));
        QCOMPARE(e.at(4).type, QPainterPath::CurveToElement);
        QCOMPARE(e.at(4).x, 10.0);
        QCOMPARE(e.at(4).y, -10.0);
        QCOMPARE(e.at(6).x, 30.0);
    }

    void packedNumbers() {
        const auto e = elementsOf(parseSvgPath(u"M1 1l-2.86.69h3v-1"));
        QCOMPARE(e.size(), 4);
        QVERIFY(qFuzzyCompare(e.at(1).x, -1.86));
        QVERIFY(qFuzzyCompare(e.at(1).y, 1.69));
    }

    void strayNumbersEndWithoutHanging() {
        const auto e = elementsOf(parseSvgPath(u"4 5 M1 1 C2 2"));
        QCOMPARE(e.size(), 1);
        QCOMPARE(e.at(0).type, QPainterPath::MoveToElement);
        QVERIFY(parseSvgPath(u"z 1 2 3").isEmpty());
        QVERIFY(parseSvgPath(u"").isEmpty());
    }
};

VEL_TEST_MAIN_CORE(TestAuthKit)
#include "tst_auth_kit.moc"

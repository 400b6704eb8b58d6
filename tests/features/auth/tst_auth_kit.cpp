// The sign-in pages' message texts, form rules and the brand mark's path data.

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "core/widgets/media/svg_path.h"
#include "features/auth/auth_kit.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

// Table-driven checks of what the sign-in pages show, with no window and no service. An error key
// goes through authErrorText with the English and the Persian texts, field positions go through
// authFieldCorners, and the brand mark's layers go through the SVG path reader into a QPainterPath
// whose elements are compared point by point. The slots share no state, so they can run alone or
// in any order; a slot ending in _data fills the table for the slot of the same name.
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
        // An empty key and a key no text exists for both fall back to the generic message, so a
        // page has something readable to show whatever key it is handed.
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
        // The arguments are the field's index and the number of fields in the group. The outer
        // ends of a group get 16 and the edges where two fields meet get 4: of three fields the
        // first gives {16, 4}, the middle {4, 4} and the last {4, 16}, while a single field is
        // both ends at once and gives {16, 16}.
        QCOMPARE(authFieldCorners(0, 1), (AuthFieldCorners{16, 16}));
        QCOMPARE(authFieldCorners(0, 3), (AuthFieldCorners{16, 4}));
        QCOMPARE(authFieldCorners(1, 3), (AuthFieldCorners{4, 4}));
        QCOMPARE(authFieldCorners(2, 3), (AuthFieldCorners{4, 16}));
        // Seven characters miss the limit of eight by one. Eight spaces meet it, so the hint
        // counts characters as typed and must not trim them first.
        QVERIFY(!authPasswordHintMet(QStringLiteral("1234567")));
        QVERIFY(authPasswordHintMet(QStringLiteral("        ")));
    }

    // The brand mark's path data, read by the app's one path reader: every
    // point where a segment ends, in order, as the published mark has them
    // (relative steps, implicit repeats, a smooth curve and H/h/v; each
    // close lands on the start, so it adds no line).
    void googleMarkPathsRead_data() {
        QTest::addColumn<int>("layer");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<QList<QPointF>>("ends");
        QTest::newRow("red upper arc") << 0 << QRgb(0xFFEA4335)
            << QList<QPointF>{{24, 9.5}, {33.21, 13.1}, {40.06, 6.25}, {24, 0}, {2.56, 13.22}, {10.54, 19.41},
                              {24, 9.5}};
        QTest::newRow("yellow left arc") << 1 << QRgb(0xFFFBBC05)
            << QList<QPointF>{{10.53, 28.59}, {9.77, 24}, {10.53, 19.41}, {2.55, 13.22}, {0, 24}, {2.56, 34.78},
                              {10.53, 28.59}};
        QTest::newRow("green lower arc") << 2 << QRgb(0xFF34A853)
            << QList<QPointF>{{24, 48}, {39.89, 42.19}, {32.16, 36.19}, {24, 38.49}, {10.53, 28.58}, {2.55, 34.77},
                              {24, 48}};
        QTest::newRow("blue right arc and crossbar") << 3 << QRgb(0xFF4285F4)
            << QList<QPointF>{{46.98, 24.55}, {46.6, 20}, {24, 20}, {24, 29.02}, {36.94, 29.02}, {32.16, 36.2},
                              {39.89, 42.2}, {46.98, 24.55}};
    }
    void googleMarkPathsRead() {
        QFETCH(int, layer);
        QFETCH(QRgb, color);
        QFETCH(QList<QPointF>, ends);
        const GoogleGMarkLayer &mark = googleGMarkLayers().at(layer);
        QCOMPARE(mark.color, color);
        const QPainterPath path = kit::painterPathFromSvg(mark.path);
        QList<QPointF> got;
        // Control points are dropped and end points kept. For a move at element 0 and a curve at 1
        // to 3, elements 0 and 3 are collected: 1 opens the curve, and 2 is skipped because
        // another data element follows it.
        for (int i = 0; i < path.elementCount(); ++i) {
            const auto e = path.elementAt(i);
            // A curve is its element and two data elements; the last one ends it.
            if (e.type == QPainterPath::CurveToDataElement
                && (i + 1 == path.elementCount() || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement))
                got.push_back(e);
            else if (e.type != QPainterPath::CurveToElement && e.type != QPainterPath::CurveToDataElement)
                got.push_back(e);
        }
        // The sizes must match before the loop below, which indexes both lists by the expected
        // size; a failed QCOMPARE leaves the function here.
        QCOMPARE(got.size(), ends.size());
        // The distance between the two points is compared with a tiny tolerance, since adding up
        // relative steps in floating point can miss the written decimals by a rounding error.
        for (qsizetype i = 0; i < ends.size(); ++i)
            QVERIFY2(QLineF(got.at(i), ends.at(i)).length() < 1e-9,
                     qPrintable(QStringLiteral("point %1 is %2,%3").arg(i).arg(got.at(i).x()).arg(got.at(i).y())));
        QVERIFY(QRectF(0, 0, kGoogleGMarkGrid, kGoogleGMarkGrid).contains(path.boundingRect()));
    }

    // The smooth curve of the yellow arc starts with the reflection of the
    // curve before it: (9.77, 24) mirrored from (9.77, 25.6).
    void googleMarkSmoothCurve() {
        const QPainterPath path = kit::painterPathFromSvg(googleGMarkLayers().at(1).path);
        // Element 0 is the move and 1 to 3 are the first curve, so 4 is the first control point of
        // the smooth curve. Its height is 2 × 24 − 25.6 = 22.4.
        QCOMPARE(path.elementAt(4).type, QPainterPath::CurveToElement);
        QVERIFY(QLineF(path.elementAt(4), QPointF(9.77, 22.4)).length() < 1e-9);
    }
};

VEL_TEST_MAIN_CORE(TestAuthKit)
#include "tst_auth_kit.moc"

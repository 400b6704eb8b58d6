/*
 * Checks the rules behind media cards and the rails that hold them: artwork widths and URLs,
 * fallback gradients, card heights, spoken labels, action button geometry and the place where a
 * scroll comes to rest. A slot ending in _data fills the table that the slot of the same name
 * reads one row at a time, so column names and types must agree between the two. Most checks call
 * a function with plain values and keep nothing. The rail checks are the exception: a remembered
 * snap target passes from one release to the next, and saved offsets go into storage shared by the
 * whole process, so the order of their steps matters.
 */
#include "app_localizations.h"
#include "core/widgets/media/artwork_rules.h"
#include "core/widgets/focus/focus_kit.h"
#include "core/widgets/media/media_card_rules.h"
#include "core/navigation/scroll_state.h"
#include "core/widgets/media/rail_snap.h"
#include "support/plain_text.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

class TestMediaCardRules : public QObject {
    Q_OBJECT
private slots:
    void snapWidth_data() {
        QTest::addColumn<int>("cap");
        QTest::addColumn<qreal>("target");
        QTest::addColumn<int>("expected");
        // The result is the smallest table width that covers the target, so 300 goes up to 440 and
        // 441 already needs 768. A target equal to a table width stays there.
        QTest::newRow("300 → 440") << 768 << 300.0 << 440;
        QTest::newRow("441 → 768") << 768 << 441.0 << 768;
        QTest::newRow("exact table width") << 768 << 256.0 << 256;
        // The cap wins over the target: 900 would need 1280, but a cap of 768 holds it at 768,
        // less than was asked for.
        QTest::newRow("900 under cap 768") << 768 << 900.0 << 768;
        QTest::newRow("900 under cap 1280") << 1280 << 900.0 << 1280;
        QTest::newRow("beyond the table") << 1280 << 5000.0 << 1280;
    }
    void snapWidth() {
        QFETCH(int, cap);
        QFETCH(qreal, target);
        QFETCH(int, expected);
        QCOMPARE(snapArtworkWidth(cap, target), expected);
    }

    void urlForSize_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QString>("expected");
        const QString base = "https://cdn.example/media-file/a1";
        // The target is the logical width times the pixel ratio: 140 * 2 = 280, which snaps up to
        // 440. Only the value of w changes; the other parameters keep their place and order.
        QTest::newRow("1280 asked, 140 at ratio 2 → 440, h kept")
            << base + "?w=1280&h=1" << 140.0 << 2.0 << base + "?w=440&h=1";
        QTest::newRow("600 asked, 2000 px → never above 768") << base + "?w=600" << 2000.0 << 1.0 << base + "?w=768";
        QTest::newRow("768 asked, 700 px: unchanged") << base + "?q=1&w=768" << 700.0 << 1.0 << base + "?q=1&w=768";
        QTest::newRow("second parameter") << base + "?h=3&w=1280" << 100.0 << 1.0 << base + "?h=3&w=256";
        // From here on the URL has to come back untouched: either its path is not a media file, it
        // has no w to rewrite, or the width gives no usable target.
        QTest::newRow("not a media file") << "https://cdn.example/img?w=1280" << 140.0 << 2.0
                                          << "https://cdn.example/img?w=1280";
        QTest::newRow("no w parameter") << base + "?h=1" << 140.0 << 2.0 << base + "?h=1";
        QTest::newRow("zero width") << base + "?w=1280" << 0.0 << 2.0 << base + "?w=1280";
        QTest::newRow("unbounded width") << base + "?w=1280" << qInf() << 2.0 << base + "?w=1280";
        QTest::newRow("not a number") << base + "?w=1280" << qQNaN() << 2.0 << base + "?w=1280";
        // The parameter name must match as a whole. A plain search for "w=" would also find the
        // end of "ww=" and rewrite the wrong value.
        QTest::newRow("ww is not w") << base + "?ww=1280" << 140.0 << 2.0 << base + "?ww=1280";
    }
    void urlForSize() {
        QFETCH(QString, url);
        QFETCH(qreal, width);
        QFETCH(qreal, dpr);
        QFETCH(QString, expected);
        QCOMPARE(artworkUrlForSize(url, width, dpr), expected);
    }

    void fetchable_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("expected");
        QTest::newRow("https") << "https://cdn.example/a.jpg" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/a.jpg" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("qrc") << "qrc:/a.png" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("relative") << "a.jpg" << false;
        QTest::newRow("no host") << "https:///a.jpg" << false;
        QTest::newRow("empty") << "" << false;
    }
    void fetchable() {
        QFETCH(QString, url);
        QFETCH(bool, expected);
        QCOMPARE(isFetchableArtworkUrl(url), expected);
    }

    void decodeSize_data() {
        QTest::addColumn<QSizeF>("logical");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QSize>("expected");
        // Only the larger side is set, in device pixels, and 0 leaves the other side open: 140 *
        // 1.5 = 210 wide, while a 140 by 210 poster at ratio 2 gets 210 * 2 = 420 high. Equal
        // sides go to the width.
        QTest::newRow("140 at 1.5 → 210 wide") << QSizeF(140, 140) << 1.5 << QSize(210, 0);
        QTest::newRow("poster: height is larger") << QSizeF(140, 210) << 2.0 << QSize(0, 420);
        QTest::newRow("no height: width") << QSizeF(140, 0) << 1.0 << QSize(140, 0);
        // An infinite width counts as no width, so the height decides. It must not win as the
        // larger side.
        QTest::newRow("no width: height") << QSizeF(qInf(), 100) << 1.0 << QSize(0, 100);
        QTest::newRow("neither") << QSizeF(0, 0) << 1.0 << QSize(0, 0);
    }
    void decodeSize() {
        QFETCH(QSizeF, logical);
        QFETCH(qreal, dpr);
        QFETCH(QSize, expected);
        QCOMPARE(artworkDecodeSize(logical, dpr), expected);
    }

    void gradient() {
        // Indexes wrap over eight gradients, also below zero: -1 becomes 7, 9 becomes 1 and -8
        // becomes 0. The plain C++ remainder of -1 by 8 is -1, which would point before the first
        // entry.
        QCOMPARE(artworkGradientIndex(-1), 7);
        QCOMPARE(artworkGradientIndex(9), artworkGradientIndex(1));
        QCOMPARE(artworkGradientIndex(-8), 0);
        QCOMPARE(artworkGradient(9, true), artworkGradient(1, true));
        QCOMPARE(artworkGradient(0, true).first, QColor::fromRgba(0xFF0F2A43));
        QCOMPARE(artworkGradient(-1, false).second, QColor::fromRgba(0xFFDBEEF0));
        QVERIFY(artworkGradientRises(3));
        QVERIFY(artworkGradientRises(-1));
        QVERIFY(!artworkGradientRises(4));
    }

    void heightFor_data() {
        QTest::addColumn<MediaShape>("shape");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("expected");
        // The poster's artwork is half as high again as it is wide: 140 * 1.5 = 210, and 76 below
        // it makes 286. At text scale 1.3 the rest is 92.8, which fits 20 fixed and 56 scaled: 20
        // + 56 * 1.3. A circle adds 60 to its width, a square the same 76 as a poster.
        QTest::newRow("poster 140") << MediaShape::Poster << 1.0 << 140.0 << 286.0;
        QTest::newRow("poster 140 at 1.3") << MediaShape::Poster << 1.3 << 140.0 << 302.8;
        QTest::newRow("circle 140") << MediaShape::Circle << 1.0 << 140.0 << 200.0;
        QTest::newRow("square 170") << MediaShape::Square << 1.0 << 170.0 << 246.0;
    }
    void heightFor() {
        QFETCH(MediaShape, shape);
        QFETCH(qreal, scale);
        QFETCH(qreal, width);
        QFETCH(qreal, expected);
        QVERIFY(qFuzzyCompare(GlassMediaCard::heightFor(shape, scale, width), expected));
        // FocusKit takes the shape as an int, so the enum's numeric values matter here. Both ways
        // of asking must give one height.
        QVERIFY(qFuzzyCompare(FocusKit::heightFor(int(shape), scale, width), expected));
    }

    void metaAndLabel() {
        const auto en = lookupAppLocalizations("en");
        const auto fa = lookupAppLocalizations("fa");
        const QDateTime date(QDate(2024, 5, 3), QTime(12, 0));

        const MediaMetaLine both = mediaMetaLine(1200, date, *en);
        QVERIFY(both.hasViews() && both.hasDate());
        // The expected text is built from the line's own parts, so the check pins the separator
        // and the wording but not how numbers and dates are formatted.
        QCOMPARE(both.text(), both.views + " · " + both.date);
        const auto spoken = mediaMetaSemantics(both, *en);
        QCOMPARE(test::plainText(*spoken), both.views + " views, Released " + both.date);
        QCOMPARE(mediaCardSemanticLabel("T", "S", MediaShape::Poster, spoken, *en), "T, S, " + *spoken);
        // Circle cards never speak their meta line.
        QCOMPARE(mediaCardSemanticLabel("T", "S", MediaShape::Circle, spoken, *en), QString("T, S"));

        // With neither views nor a date there is nothing to speak: the semantics are an empty
        // optional rather than an empty string, and the label ends after the subtitle without a
        // trailing comma.
        const MediaMetaLine none = mediaMetaLine(std::nullopt, std::nullopt, *en);
        QVERIFY(none.isEmpty());
        QVERIFY(!mediaMetaSemantics(none, *en));
        QCOMPARE(mediaCardSemanticLabel("T", "S", MediaShape::Square, std::nullopt, *en), QString("T, S"));

        // With one part present the dot separator is left out.
        const MediaMetaLine viewsOnly = mediaMetaLine(5, std::nullopt, *fa);
        QCOMPARE(viewsOnly.text(), viewsOnly.views);
        QCOMPARE(test::plainText(*mediaMetaSemantics(viewsOnly, *fa)), viewsOnly.views + " بازدید");
        // In Persian the title and subtitle are joined with the Arabic comma, while the meta line
        // still follows a plain comma and space.
        QCOMPARE(test::plainText(mediaCardSemanticLabel("T", "S", MediaShape::Square, mediaMetaSemantics(viewsOnly, *fa), *fa)),
                 "T، S, " + viewsOnly.views + " بازدید");
    }

    void glyphs() {
        QCOMPARE(mediaPlaceholderGlyph(MediaKind::Song), QString("musicNote"));
        QCOMPARE(mediaPlaceholderGlyph(MediaKind::Artist), QString("person"));
        QCOMPARE(FocusKit::shapeOf(QString("movie")), int(MediaShape::Poster));
        QCOMPARE(FocusKit::shapeOf(int(MediaKind::Artist)), int(MediaShape::Circle));
        // An unknown name gives -1, which cannot be mistaken for a real kind.
        QCOMPARE(FocusKit::kindOf(QString("nope")), -1);
    }

    void actionGroup_data() {
        QTest::addColumn<int>("actions");
        QTest::addColumn<qreal>("tap");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("endInset");
        QTest::addColumn<bool>("divider");
        // Artwork 140 high.
        QTest::newRow("one action, desktop") << 1 << 44.0 << 44.0 << 97.0 << 1.0 << false;
        // The group's width includes tap room around the visible pill. With two actions the pill
        // is 68 wide: (78 - 68) / 2 + 1 = 6 from the artwork's end edge.
        QTest::newRow("two actions, desktop") << 2 << 44.0 << 78.0 << 97.0 << 1.0 << true;
        // A larger tap size widens the group but must not move the pill, so the inset turns
        // negative and the tap area reaches 1 px past the artwork: (82 - 68) / 2 - 1 = 6.
        QTest::newRow("two actions, television") << 2 << 48.0 << 82.0 << 95.0 << -1.0 << true;
    }
    void actionGroup() {
        QFETCH(int, actions);
        QFETCH(qreal, tap);
        QFETCH(qreal, width);
        QFETCH(qreal, top);
        QFETCH(qreal, endInset);
        QFETCH(bool, divider);
        const auto g = cardActionGroupGeometry(actions, 140, tap);
        QCOMPARE(g.width, width);
        QCOMPARE(g.top, top);
        QCOMPARE(g.endInset, endInset);
        QCOMPARE(g.divider(), divider);
        // The visible pill lands at the same place on every form factor:
        // 6 px inside the artwork's bottom and end edges.
        QCOMPARE(g.top + (g.height - g.pillHeight) / 2 + g.pillHeight, 140.0 - 6);
        QCOMPARE(g.endInset + (g.width - g.pillWidth) / 2, 6.0);
        // The slots must fill the group exactly. A gap would swallow taps and an overlap would
        // give one spot two actions.
        qreal total = 0;
        for (int i = 0; i < actions; ++i) total += g.slotWidth(i);
        QCOMPARE(total, g.width);
        QCOMPARE(cardActionGroupGeometry(0, 140, 44).actions, 0);
    }

    void resumeFraction() {
        QCOMPARE(resumeFractionClamped(1.4), 1.0);
        QCOMPARE(resumeFractionClamped(-0.2), 0.0);
        QCOMPARE(resumeFractionClamped(0.25), 0.25);
        // NaN needs a case of its own: every ordered comparison with it is false, so a plain clamp
        // would hand it back.
        QCOMPARE(resumeFractionClamped(qQNaN()), 0.0);
    }

    void railTarget_data() {
        QTest::addColumn<qreal>("position");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<qreal>("projected");
        QTest::addColumn<qreal>("expected");
        // Extent 160, range 0..1000.
        QTest::newRow("fling to 300 from 250 → 320") << 250.0 << 800.0 << 300.0 << 320.0;
        QTest::newRow("slow release at 250 → 320") << 250.0 << 0.0 << 250.0 << 320.0;
        QTest::newRow("slow release at 230 → 160") << 230.0 << 5.0 << 230.0 << 160.0;
        // The nearest boundary to 335 is 320, which lies behind the start at 330. A fling must not
        // move against its own direction, so the next one, 480, is taken.
        QTest::newRow("fling always advances a card") << 330.0 << 100.0 << 335.0 << 480.0;
        QTest::newRow("backward fling goes back a card") << 330.0 << -100.0 << 325.0 << 320.0;
        // 318 rounds to 320, where the rail already stands, so a backward fling goes one card
        // further, to 160.
        QTest::newRow("backward from a boundary") << 320.0 << -100.0 << 318.0 << 160.0;
        QTest::newRow("long fling snaps where it rests") << 100.0 << 3000.0 << 700.0 << 640.0;
        // The end of the range wins over the grid: 1000 is not a multiple of 160, yet the rail has
        // to be able to rest there.
        QTest::newRow("clamped to the end") << 900.0 << 3000.0 << 2000.0 << 1000.0;
    }
    void railTarget() {
        QFETCH(qreal, position);
        QFETCH(qreal, velocity);
        QFETCH(qreal, projected);
        QFETCH(qreal, expected);
        QCOMPARE(RailSnap::targetFor(position, velocity, projected, 160, 0, 1000), expected);
    }

    void railRelease() {
        // One memory runs through all the releases below. It must still be empty when the first
        // snap comes, and the steps after that rely on the 320 it stored.
        std::optional<qreal> memory;
        // Touch is never snapped and leaves no memory.
        auto d = RailSnap::onRelease(false, 160, 250, 800, 300, 0, 1000, memory);
        QCOMPARE(d.outcome, RailSnap::Outcome::Default);
        QVERIFY(!memory);
        // No extent: free scrolling.
        d = RailSnap::onRelease(true, 0, 250, 800, 300, 0, 1000, memory);
        QCOMPARE(d.outcome, RailSnap::Outcome::Default);
        // Towards the start while at the start: the default edge handling.
        d = RailSnap::onRelease(true, 160, 0, -500, -100, 0, 1000, memory);
        QCOMPARE(d.outcome, RailSnap::Outcome::Default);
        d = RailSnap::onRelease(true, 160, 250, 800, 300, 0, 1000, memory);
        QCOMPARE(d.outcome, RailSnap::Outcome::Snap);
        QCOMPARE(d.target, 320.0);
        QCOMPARE(*memory, 320.0);
        // A restarted fling keeps its destination.
        d = RailSnap::onRelease(true, 160, 280, 50, 281, 0, 1000, memory);
        QCOMPARE(d.target, 320.0);
        // Half a pixel short of the remembered 320 counts as arrived, so the answer is Stay and
        // not another snap.
        d = RailSnap::onRelease(true, 160, 319.5, 50, 320, 0, 1000, memory);
        QCOMPARE(d.outcome, RailSnap::Outcome::Stay);

        RailSnapMemory object;
        // The arguments after the position are velocity, deceleration and the end of the range.
        // With no velocity the rest point is 250 itself, which rounds to 320.
        QCOMPARE(object.release(true, 160, 250, 0, 1500, 1000).toReal(), 320.0);
        QVERIFY(object.hasTarget());
        object.clear();
        QVERIFY(!object.hasTarget());
        // A release that does not snap returns an invalid variant, so a caller can tell it from a
        // target of 0.
        QVERIFY(!object.release(false, 160, 250, 800, 1500, 1000).isValid());
        // The distance is the velocity squared over twice the deceleration: 600 * 600 / 3000 =
        // 120, added in the direction of travel. The result is not held to the range, hence -20.
        QCOMPARE(RailSnap::projectFling(100, 600, 1500), 220.0);
        QCOMPARE(RailSnap::projectFling(100, -600, 1500), -20.0);
    }

    void railOffsets() {
        // Left to right the offset counts from the origin: 50 - (-20) = 70. Mirrored it counts
        // back from the far end: 500 - 400 = 100. The two calls after these are the inverses and
        // must return the same positions.
        QCOMPARE(railOffsetFromContentX(50, -20, 500, false), 70.0);
        QCOMPARE(railOffsetFromContentX(400, -20, 500, true), 100.0);
        QCOMPARE(contentXForRailOffset(100, -20, 500, true), 400.0);
        QCOMPARE(contentXForRailOffset(70, -20, 500, false), 50.0);
        QCOMPARE(railStorageKey("home:new"), QString("rail:home:new"));
        FocusKit &kit = FocusKit::instance();
        // Nothing saved gives an invalid variant, not 0, which would look like a rail left at its
        // start. FocusKit is a single shared instance, so this holds only while nothing earlier in
        // the process has saved "r1".
        QVERIFY(!kit.savedRailOffset(nullptr, "r1").isValid());
        kit.saveRailOffset(nullptr, "r1", 320);
        QCOMPARE(kit.savedRailOffset(nullptr, "r1").toReal(), 320.0);
        // Without an item to find a page for, the offset lands in the application's own bucket,
        // under the prefixed key.
        QVERIFY(appPageStorageBucket().hasOffset("rail:r1"));
    }
};


VEL_TEST_MAIN_CORE(TestMediaCardRules)
#include "tst_media_card_rules.moc"

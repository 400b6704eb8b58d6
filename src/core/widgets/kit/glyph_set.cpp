/*
 * Holds drawings as SVG path text under string names and paints them at the side length and colour
 * asked for. buildTable joins the path pieces into GlyphParts values, table keeps the finished
 * hash, and the public functions reach it by name through glyphParts. A drawing has up to four
 * layers: paintGlyph fills and outlines the body, strokes the stroke part, then draws marks and
 * cut over them as a knockout. Path text is parsed on each call and the result is not kept.
 * Coordinates are in grid units, which paintGlyph scales and glyphOutline leaves as they are.
 */
#include "core/widgets/kit/glyph_set.h"

#include "core/widgets/media/svg_path.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QtMath>

#include <cmath>

namespace vel::kit {
namespace {

// QString::number writes a decimal point whatever the system locale, as path text needs; a decimal
// comma would read as a separator. Six significant digits keep the text short: 12 stays 12, and
// 18.31161 becomes 18.3116.
QString num(qreal v) { return QString::number(v, 'g', 6); }

// A whole circle as two half arcs.
QString circle(qreal cx, qreal cy, qreal r) {
    // An SVG arc whose two ends coincide draws nothing, so one arc cannot make the circle. The
    // path starts at the leftmost point, runs to the rightmost and back: circle(12, 12, 9) gives
    // M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z. The trailing space lets callers append the next
    // piece directly.
    return QStringLiteral("M%1 %2 A%3 %3 0 1 1 %4 %2 A%3 %3 0 1 1 %1 %2 Z ")
        .arg(num(cx - r), num(cy), num(r), num(cx + r));
}

// A round dot the width of a stroke.
QString dot(qreal x, qreal y) { return QStringLiteral("M%1 %2 V%3 ").arg(num(x), num(y), num(y + 0.01)); }

// A cog of eight teeth around (12, 12), with its axle hole.
QString cog() {
    QString path;
    // Turns polar coordinates around (12, 12) into path text. As y grows downward on a painter,
    // growing angles run clockwise.
    const auto at = [](qreal r, qreal degrees) {
        const qreal a = qDegreesToRadians(degrees);
        return QStringLiteral("%1 %2").arg(num(12 + r * std::cos(a)), num(12 + r * std::sin(a)));
    };
    // Each tooth takes four points: a root at radius 6.6, two tip corners at radius 9 and a root
    // again. Teeth stand 45 degrees apart, so the first ends at 17 degrees and the second starts
    // at 45 - 17 = 28; the straight line between them is the gap. The last tooth ends at 332
    // degrees, and Z closes the outline to the first point at 343.
    for (int k = 0; k < 8; ++k) {
        const qreal a = k * 45.0;
        path += (k == 0 ? QStringLiteral("M") : QStringLiteral(" L")) + at(6.6, a - 17) + QStringLiteral(" L") + at(9, a - 9)
                + QStringLiteral(" L") + at(9, a + 9) + QStringLiteral(" L") + at(6.6, a + 17);
    }
    return path + QStringLiteral(" Z ") + circle(12, 12, 2.6);
}

// Outline only: the text lands in the stroke part, so even a closed path such as a box stays empty
// inside. The directional flag is just carried along.
GlyphParts lines(const QString &stroke, bool directional = false) { return {{}, stroke, {}, {}, directional}; }
// The body is filled and also outlined with the glyph pen, so it comes out half a stroke larger on
// each side than its path. The optional stroke adds lines that are not filled.
GlyphParts solid(const QString &body, const QString &stroke = {}, bool directional = false) {
    return {body, stroke, {}, {}, directional};
}
// A filled body with details taken out of it: marks are stroked and cut is filled, both in the
// knockout colour. Marks suit lines such as a tick, cut suits areas such as a play triangle.
GlyphParts marked(const QString &body, const QString &marks, const QString &cut = {}, bool directional = false) {
    return {body, {}, marks, cut, directional};
}

using Table = QHash<QString, GlyphParts>;

// Drawings shared by a glyph and its filled twin.
const QString kHeart = QStringLiteral("M12 19.5 C5.5 15 3.5 12 3.5 8.8 A4.2 4.2 0 0 1 12 7.2 A4.2 4.2 0 0 1 20.5 8.8 C20.5 12 18.5 15 12 19.5 Z");
// The trailing space keeps the path ready for a further piece, which bookmarkAdd appends without a
// separator. kSend has none, so the send glyph puts one in itself.
const QString kBookmark = QStringLiteral("M6.5 4 H17.5 V20 L12 16 L6.5 20 Z ");
const QString kPlay = QStringLiteral("M8 5.5 L18.5 12 L8 18.5 Z");
const QString kHome = QStringLiteral("M4 11 L12 4 L20 11 V20 H14.5 V14 H9.5 V20 H4 Z");
const QString kSend = QStringLiteral("M21 3.5 L3 11 L10 13.5 L12.5 20.5 Z");
// Both ends are corners of kSend, so the crease meets the outline at the inner corner and at the
// tip. It is a separate string because send strokes it while sendFilled knocks it out.
const QString kSendFold = QStringLiteral("M10 13.5 L21 3.5");
const QString kMoon = QStringLiteral("M19 14.5 A8 8 0 1 1 9.5 5 A6.5 6.5 0 0 0 19 14.5 Z");
const QString kCaptionsFrame = QStringLiteral("M3 5.5 H21 V18.5 H3 Z ");
const QString kCaptionsMarks = QStringLiteral("M10.5 10 H7.5 V14 H10.5 M16.5 10 H13.5 V14 H16.5");
const QString kBubble = QStringLiteral("M4 5 H20 V16 H10 L6 19.5 V16 H4 Z ");
const QString kBubbleMarks = QStringLiteral("M8 9 H16 M8 12.5 H13");
// Only the top and right edges of the rear sheet, moved 3 units right and 3 up from the front one;
// its other two edges would run behind the front sheet.
const QString kCollectionsBack = QStringLiteral("M7 4 H20 V17");
const QString kCollectionsFront = QStringLiteral("M4 7 H17 V20 H4 Z");
const QString kLockBody = QStringLiteral("M5.5 11 H18.5 V20.5 H5.5 Z ");
const QString kPerson = circle(12, 8, 3.5) + QStringLiteral("M5 20 C6 15.5 18 15.5 19 20");
const QString kPauseBars = QStringLiteral("M7.5 5.5 H9 V18.5 H7.5 Z M15 5.5 H16.5 V18.5 H15 Z");
const QString kSkipTriangle = QStringLiteral("M6 6 L14.5 12 L6 18 Z");
const QString kWifi = QStringLiteral("M2.5 9.5 A14 14 0 0 1 21.5 9.5 M5.5 13 A9.5 9.5 0 0 1 18.5 13 M8.5 16.3 A5 5 0 0 1 15.5 16.3 ")
                      + dot(12, 19.5);
const QString kDownloadArrow = QStringLiteral("M12 7.5 V16 M8.5 12.5 L12 16 L15.5 12.5");
const QString kCheckInDisc = QStringLiteral("M8 12.5 L11 15.5 L16.5 9");
const QString kBin = QStringLiteral("M5 7 H19 M10 7 V4.5 H14 V7 M7 7 L8 19.5 H16 L17 7 M10.5 11 V16 M13.5 11 V16");

// QHash::insert replaces the value of a key already present, so a new glyph needs a name not used
// elsewhere in this function; a repeated one would silently drop the earlier drawing. Filled twins
// reuse the shared strings above, so a change to such a string reshapes both.
Table buildTable() {
    const QString disc = circle(12, 12, 9);
    Table t;
    // Actions and marks.
    t.insert(QStringLiteral("close"), lines(QStringLiteral("M6 6 L18 18 M18 6 L6 18")));
    t.insert(QStringLiteral("cancel"), marked(disc, QStringLiteral("M9 9 L15 15 M15 9 L9 15")));
    t.insert(QStringLiteral("check"), lines(QStringLiteral("M5 12.5 L10 17.5 L19 7")));
    t.insert(QStringLiteral("checkCircle"), lines(disc + kCheckInDisc));
    t.insert(QStringLiteral("checkCircleFilled"), marked(disc, kCheckInDisc));
    t.insert(QStringLiteral("add"), lines(QStringLiteral("M12 5 V19 M5 12 H19")));
    t.insert(QStringLiteral("minusCircle"), lines(disc + QStringLiteral("M8 12 H16")));
    t.insert(QStringLiteral("minusCircleFilled"), marked(disc, QStringLiteral("M8 12 H16")));
    // The arc lies on a circle of radius 7 around (12, 12), starts at (19, 12) and goes clockwise
    // for 315 degrees to (16.95, 7.05), since 7 * cos 45 is 4.95. The corner of the arrowhead sits
    // on that end point, so moving one means moving the other.
    t.insert(QStringLiteral("refresh"), lines(QStringLiteral("M19 12 A7 7 0 1 1 16.95 7.05 M16.95 2.6 V7.05 H12.5")));
    // "More" is the ellipsis wherever it stands: a tab, a row, an action bar.
    t.insert(QStringLiteral("more"), solid(circle(5.5, 12, 0.5) + circle(12, 12, 0.5) + circle(18.5, 12, 0.5)));
    t.insert(QStringLiteral("delete"), lines(kBin));
    t.insert(QStringLiteral("timedDelete"),
             lines(QStringLiteral("M3 7 H13 M6.5 7 V4.5 H9.5 V7 M4.5 7 L5.4 18.5 H10 ") + circle(16.5, 15.5, 4.5)
                   + QStringLiteral("M16.5 13.3 V15.5 L18 16.6")));
    t.insert(QStringLiteral("share"), lines(QStringLiteral("M12 4 V15 M8 8 L12 4 L16 8 M6 12 V19.5 H18 V12")));
    t.insert(QStringLiteral("send"), lines(kSend + QLatin1Char(' ') + kSendFold, true));
    t.insert(QStringLiteral("sendFilled"), marked(kSend, kSendFold, {}, true));
    t.insert(QStringLiteral("pencil"), lines(QStringLiteral("M4 20 L5 15.5 L15.5 5 L19 8.5 L8.5 19 Z M13.5 7 L17 10.5")));
    t.insert(QStringLiteral("search"), lines(circle(10.5, 10.5, 6) + QStringLiteral("M15 15 L20 20")));
    t.insert(QStringLiteral("searchOff"), lines(circle(10.5, 10.5, 6) + QStringLiteral("M15 15 L20 20 M4 4 L20 20")));
    t.insert(QStringLiteral("tune"), lines(QStringLiteral("M4 7 H13 M17 7 H20 M15 5 V9 M4 17 H7 M11 17 H20 M9 15 V19")));
    t.insert(QStringLiteral("sliders"), lines(QStringLiteral("M4 7 H20 M4 17 H20 M9 4.5 V9.5 M15 14.5 V19.5")));
    t.insert(QStringLiteral("filter"), lines(QStringLiteral("M4 6 H20 L14 13 V19 L10 17 V13 Z")));
    t.insert(QStringLiteral("sort"), lines(QStringLiteral("M4 7 H20 M7 12 H17 M10 17 H14")));
    t.insert(QStringLiteral("swapVert"),
             lines(QStringLiteral("M8 19 V5 M4.5 8.5 L8 5 L11.5 8.5 M16 5 V19 M12.5 15.5 L16 19 L19.5 15.5")));
    t.insert(QStringLiteral("grid"), lines(QStringLiteral(
        "M5 5 H10.5 V10.5 H5 Z M13.5 5 H19 V10.5 H13.5 Z M5 13.5 H10.5 V19 H5 Z M13.5 13.5 H19 V19 H13.5 Z")));
    t.insert(QStringLiteral("list"), lines(dot(4.5, 6.5) + dot(4.5, 12) + dot(4.5, 17.5)
                                           + QStringLiteral("M9 6.5 H20 M9 12 H20 M9 17.5 H20")));
    t.insert(QStringLiteral("playlist"), lines(QStringLiteral("M4 6 H16 M4 11 H16 M4 16 H11 M15 15 V20 M17.5 17.5 H12.5")));
    t.insert(QStringLiteral("listNotes"), lines(QStringLiteral("M4 6 H14 M4 11 H14 M4 16 H9 ") + circle(16, 17.5, 2)
                                                + QStringLiteral("M18 17.5 V6.5 L21 5.5")));
    t.insert(QStringLiteral("queue"), lines(QStringLiteral("M4 6 H20 M4 11 H20 M4 16 H10 M14 13.5 L20 17 L14 20.5 Z")));
    t.insert(QStringLiteral("shuffle"), lines(QStringLiteral(
        "M4 7 H8 L16 17 H20 M4 17 H8 L10.5 14 M13.5 10 L16 7 H20 M17.5 4.5 L20 7 L17.5 9.5 M17.5 14.5 L20 17 L17.5 19.5")));
    t.insert(QStringLiteral("repeat"), lines(QStringLiteral(
        "M5 11 V8 H18 M15.5 5.5 L18 8 L15.5 10.5 M19 13 V16 H6 M8.5 13.5 L6 16 L8.5 18.5")));
    t.insert(QStringLiteral("repeatOne"), lines(QStringLiteral(
        "M5 11 V8 H18 M15.5 5.5 L18 8 L15.5 10.5 M19 13 V16 H6 M8.5 13.5 L6 16 L8.5 18.5 M11.5 10.5 L12.5 10 V13.5")));
    t.insert(QStringLiteral("download"), lines(QStringLiteral("M12 4 V15 M7 10 L12 15 L17 10 M5 19.5 H19")));
    t.insert(QStringLiteral("offlineDownload"),
             lines(QStringLiteral("M12 3.5 V13.5 M8 9.5 L12 13.5 L16 9.5 M4 13.5 V19.5 H20 V13.5")));
    t.insert(QStringLiteral("arrowDownCircle"), lines(disc + kDownloadArrow));
    t.insert(QStringLiteral("downloading"), marked(disc, kDownloadArrow));
    t.insert(QStringLiteral("downloadDone"), marked(disc, kCheckInDisc));
    t.insert(QStringLiteral("cloudDownload"), lines(QStringLiteral(
        "M7 19 H17 A4 4 0 0 0 17.5 11 A6 6 0 0 0 6 11.5 A3.8 3.8 0 0 0 7 19 M12 10.5 V16.5 M9.5 14 L12 16.5 L14.5 14")));
    t.insert(QStringLiteral("cloudOff"), lines(QStringLiteral(
        "M8 18 H17 A3.5 3.5 0 0 0 17.6 11.05 A6 6 0 0 0 7 8.4 M5.6 10.2 A4 4 0 0 0 8 18 M4 4 L20 20")));
    t.insert(QStringLiteral("arrowUp"), lines(QStringLiteral("M12 19 V5 M6 11 L12 5 L18 11")));
    t.insert(QStringLiteral("arrowDown"), lines(QStringLiteral("M12 5 V19 M6 13 L12 19 L18 13")));
    t.insert(QStringLiteral("chevronDown"), lines(QStringLiteral("M6 9 L12 15 L18 9")));
    t.insert(QStringLiteral("chevronUp"), lines(QStringLiteral("M6 15 L12 9 L18 15")));
    // Same path as back but without the directional flag: this one means left on the screen,
    // whichever way the text reads.
    t.insert(QStringLiteral("chevronLeft"), lines(QStringLiteral("M15 5 L8 12 L15 19")));
    t.insert(QStringLiteral("chevronRight"), lines(QStringLiteral("M9 5 L16 12 L9 19")));
    // "back" and "forward" point to where reading starts and ends.
    t.insert(QStringLiteral("back"), lines(QStringLiteral("M15 5 L8 12 L15 19"), true));
    t.insert(QStringLiteral("forward"), lines(QStringLiteral("M9 5 L16 12 L9 19"), true));
    t.insert(QStringLiteral("signOut"), lines(QStringLiteral("M13 4 H20 V20 H13 M16 12 H4 M8 8 L4 12 L8 16"), true));
    t.insert(QStringLiteral("backspace"), lines(QStringLiteral(
        "M8.5 5.5 H20 V18.5 H8.5 L3.5 12 Z M11.5 9.5 L16.5 14.5 M16.5 9.5 L11.5 14.5"), true));
    // An arrow leaving its box: handing something to another program.
    const QString leaveBox = QStringLiteral("M14 4 H20 V10 M20 4 L11 13 M18 14 V20 H4 V6 H10");
    t.insert(QStringLiteral("externalPlayer"), lines(leaveBox));
    t.insert(QStringLiteral("openInBrowser"), lines(leaveBox));
    t.insert(QStringLiteral("fullscreen"), lines(QStringLiteral("M4 9 V4 H9 M15 4 H20 V9 M20 15 V20 H15 M9 20 H4 V15")));
    t.insert(QStringLiteral("exitFullscreen"), lines(QStringLiteral("M9 4 V9 H4 M20 9 H15 V4 M15 20 V15 H20 M4 15 H9 V20")));
    // The divider at x = 9.5 puts the narrow pane on the left, so the picture has a side and is
    // flagged directional.
    t.insert(QStringLiteral("sidebar"), lines(QStringLiteral("M4 5 H20 V19 H4 Z M9.5 5 V19"), true));
    t.insert(QStringLiteral("flag"), lines(QStringLiteral("M6 21 V4 M6 4 H18 L15.5 8.5 L18 13 H6")));
    t.insert(QStringLiteral("sparkle"), lines(QStringLiteral(
        "M12 3.5 C12.8 8.6 15.4 11.2 20.5 12 C15.4 12.8 12.8 15.4 12 20.5 C11.2 15.4 8.6 12.8 3.5 12 C8.6 11.2 11.2 8.6 12 3.5 Z")));
    t.insert(QStringLiteral("eye"), lines(QStringLiteral(
        "M2.5 12 C5 7.5 8.5 5.5 12 5.5 C15.5 5.5 19 7.5 21.5 12 C19 16.5 15.5 18.5 12 18.5 C8.5 18.5 5 16.5 2.5 12 Z ")
        + circle(12, 12, 3)));
    t.insert(QStringLiteral("eyeOff"), lines(QStringLiteral(
        "M2.5 12 C5 7.5 8.5 5.5 12 5.5 C15.5 5.5 19 7.5 21.5 12 C19 16.5 15.5 18.5 12 18.5 C8.5 18.5 5 16.5 2.5 12 Z M4 4 L20 20")));

    // States and notices.
    t.insert(QStringLiteral("warning"), lines(QStringLiteral("M12 3.5 L21.5 20 H2.5 Z M12 9.5 V14 ") + dot(12, 17)));
    t.insert(QStringLiteral("error"), lines(disc + QStringLiteral("M12 7.5 V13 ") + dot(12, 16.5)));
    t.insert(QStringLiteral("info"), lines(disc + QStringLiteral("M12 11 V16.5 ") + dot(12, 7.5)));
    t.insert(QStringLiteral("inbox"), lines(QStringLiteral(
        "M4 13 V19 H20 V13 L17.5 5 H6.5 L4 13 H8.5 L9.5 15.5 H14.5 L15.5 13 H20")));
    t.insert(QStringLiteral("box"), lines(QStringLiteral(
        "M3.5 7.5 L12 3.5 L20.5 7.5 V16.5 L12 20.5 L3.5 16.5 Z M3.5 7.5 L12 11.5 L20.5 7.5 M12 11.5 V20.5 M7.75 5.5 L16.25 9.5")));
    t.insert(QStringLiteral("wifi"), lines(kWifi));
    // The arcs end at x = 16.5 at the furthest, where those of kWifi reach 21.5, which frees the
    // right side for the exclamation mark at x = 20.
    t.insert(QStringLiteral("wifiAlert"), lines(QStringLiteral(
        "M1.8 10.8 A13 13 0 0 1 16.5 8.2 M5 14 A8.5 8.5 0 0 1 14.6 12.3 M8.2 17.2 A4 4 0 0 1 13.8 17.2 ")
        + dot(11, 20) + QStringLiteral("M20 5.5 V13 ") + dot(20, 17)));
    t.insert(QStringLiteral("notifications"), lines(QStringLiteral(
        "M6 17 V11 A6 6 0 0 1 18 11 V17 L19.5 18.5 H4.5 Z M10 21 H14")));
    t.insert(QStringLiteral("clock"), lines(disc + QStringLiteral("M12 7 V12 L15.5 14")));
    t.insert(QStringLiteral("history"), lines(QStringLiteral("M4.5 12 A7.5 7.5 0 1 0 6.7 6.7 M4 4 V8 H8 M12 8 V12 L15 14")));
    t.insert(QStringLiteral("event"), lines(QStringLiteral(
        "M4.5 6 H19.5 V20 H4.5 Z M4.5 10 H19.5 M8.5 3.5 V7.5 M15.5 3.5 V7.5 M14 14 H16.5 V16.5 H14 Z")));
    t.insert(QStringLiteral("place"), lines(QStringLiteral(
        "M12 21 C7.5 15.8 5.5 12.5 5.5 9.5 A6.5 6.5 0 0 1 18.5 9.5 C18.5 12.5 16.5 15.8 12 21 Z ") + circle(12, 9.5, 2)));
    t.insert(QStringLiteral("tag"), lines(QStringLiteral("M3 12 V4 H11 L21 14 L14 21 Z ") + dot(7, 8)));
    t.insert(QStringLiteral("globe"), lines(circle(12, 12, 8.5) + QStringLiteral(
        "M3.5 12 H20.5 M12 3.5 C8.5 8 8.5 16 12 20.5 M12 3.5 C15.5 8 15.5 16 12 20.5")));
    t.insert(QStringLiteral("language"), lines(QStringLiteral(
        "M3 5.5 H13 M8 3.5 V5.5 M5.5 5.5 C6.5 9 8.5 11.5 12 13 M10.5 5.5 C9.5 9 7.5 11.5 4 13 M11.5 20.5 L16 10 L20.5 20.5 M13 17 H19")));

    // People and accounts.
    t.insert(QStringLiteral("person"), lines(kPerson));
    t.insert(QStringLiteral("personCircle"), lines(disc + circle(12, 9.5, 3)
                                                   + QStringLiteral("M6.5 18.3 C7.5 15.5 16.5 15.5 17.5 18.3")));
    // The disc with the head and shoulders cut out of it.
    t.insert(QStringLiteral("personCircleFilled"),
             marked(disc, {}, circle(12, 9.5, 3.2) + QStringLiteral("M6.3 18.2 C7.8 14.6 16.2 14.6 17.7 18.2 C15.5 20.6 8.5 20.6 6.3 18.2 Z")));
    t.insert(QStringLiteral("personAdd"), lines(circle(10, 8, 3.5) + QStringLiteral(
        "M3.5 19.5 C4.5 15.5 15.5 15.5 16.5 19.5 M19 8 V14 M16 11 H22")));
    t.insert(QStringLiteral("personX"), lines(circle(10, 8, 3.5) + QStringLiteral(
        "M3 20 C4 16 7 14.5 10 14.5 C11.5 14.5 13 14.8 14 15.3 M16 14 L21 19 M21 14 L16 19")));
    t.insert(QStringLiteral("people"), lines(circle(9, 7.5, 3.5) + QStringLiteral(
        "M2.5 19.5 C3.3 16 6 14.5 9 14.5 C12 14.5 14.7 16 15.5 19.5 M16 5 A3 3 0 0 1 16 11 M17.5 14.5 C19.5 15 21 16.7 21.5 19.5")));
    t.insert(QStringLiteral("group"), lines(circle(12, 8.5, 3) + circle(5.5, 10, 2.2) + circle(18.5, 10, 2.2) + QStringLiteral(
        "M6.5 19.5 C7.2 15.8 16.8 15.8 17.5 19.5 M2 18 C2.3 15.8 3.8 14.8 5.5 14.8 M22 18 C21.7 15.8 20.2 14.8 18.5 14.8")));
    t.insert(QStringLiteral("raisedHand"), lines(QStringLiteral(
        "M8 14 V6.5 A1.25 1.25 0 0 1 10.5 6.5 V11.5 M10.5 11.5 V4.5 A1.25 1.25 0 0 1 13 4.5 V11.5 "
        "M13 11.5 V5.5 A1.25 1.25 0 0 1 15.5 5.5 V12 M15.5 12 V8 A1.25 1.25 0 0 1 18 8 V14.5 "
        "C18 18.5 15.5 21 12 21 C9.5 21 8 19.8 6.5 17.8 L4.4 14.8 A1.3 1.3 0 0 1 6.4 13.2 L8 15")));
    t.insert(QStringLiteral("gavel"), lines(QStringLiteral(
        "M11 6.5 L14.5 3 L21 9.5 L17.5 13 Z M14.25 9.75 L5 19 M3 21 H12")));
    t.insert(QStringLiteral("badge"), lines(QStringLiteral("M3.5 6.5 H20.5 V18.5 H3.5 Z ") + circle(8.5, 11.5, 1.8)
                                            + QStringLiteral("M5.8 16 C6.3 14 10.7 14 11.2 16 M13.5 11 H18 M13.5 14 H17")));
    t.insert(QStringLiteral("mail"), lines(QStringLiteral("M3.5 6 H20.5 V18 H3.5 Z M3.5 6.5 L12 13 L20.5 6.5")));
    t.insert(QStringLiteral("at"), lines(circle(12, 12, 3.5) + QStringLiteral(
        "M15.5 8.5 V13.5 C15.5 16 19.5 16 19.5 12 A7.5 7.5 0 1 0 16.5 18")));
    t.insert(QStringLiteral("lock"), lines(kLockBody + QStringLiteral("M8 11 V8 A4 4 0 0 1 16 8 V11")));
    t.insert(QStringLiteral("lockOpen"), lines(kLockBody + QStringLiteral("M8 11 V8 A4 4 0 0 1 15.6 6.3")));
    t.insert(QStringLiteral("lockOff"), lines(kLockBody + QStringLiteral("M8 11 V8 A4 4 0 0 1 16 8 V11 M3.5 3.5 L20.5 20.5")));
    t.insert(QStringLiteral("shieldLock"), lines(QStringLiteral(
        "M12 3 L19 6 V11 C19 15.5 16 18.7 12 20.5 C8 18.7 5 15.5 5 11 V6 Z M10 12 V10.5 A2 2 0 0 1 14 10.5 V12 M9 12 H15 V15.5 H9 Z")));
    t.insert(QStringLiteral("pin"), lines(QStringLiteral("M2.5 7 H21.5 V17 H2.5 Z ") + dot(7, 12) + dot(12, 12) + dot(17, 12)));

    // Places of the app.
    t.insert(QStringLiteral("home"), lines(kHome));
    t.insert(QStringLiteral("homeFilled"), solid(kHome));
    t.insert(QStringLiteral("collections"), lines(kCollectionsBack + QLatin1Char(' ') + kCollectionsFront));
    // The rear sheet is passed as stroke, not as body: fillPath closes open lines, so filling
    // these two edges would paint a triangle across the front sheet.
    t.insert(QStringLiteral("collectionsFilled"), solid(kCollectionsFront, kCollectionsBack));
    t.insert(QStringLiteral("settings"), lines(cog()));
    // The body is the right half of the disc: the arc goes clockwise from the top at (12, 8) to
    // the bottom at (12, 16), and Z closes it down the middle. The full ring of radius 4 and the
    // eight rays are stroke, so the left half stays empty.
    t.insert(QStringLiteral("brightness"), solid(QStringLiteral("M12 8 A4 4 0 0 1 12 16 Z"), circle(12, 12, 4) + QStringLiteral(
        "M12 2.5 V4.5 M12 19.5 V21.5 M2.5 12 H4.5 M19.5 12 H21.5 M5.3 5.3 L6.7 6.7 M17.3 17.3 L18.7 18.7 M5.3 18.7 L6.7 17.3 M17.3 6.7 L18.7 5.3")));
    t.insert(QStringLiteral("textSize"), lines(QStringLiteral(
        "M3 19 L8.5 5 L14 19 M5.2 13.5 H11.8 M15 19 L18 11.5 L21 19 M16.1 16.5 H19.9")));
    t.insert(QStringLiteral("textFormat"), lines(QStringLiteral("M5 5 H19 M12 5 V19 M8 19 H16")));
    t.insert(QStringLiteral("analytics"), lines(QStringLiteral("M4 20 H20 M7 16.5 V11 M12 16.5 V5.5 M17 16.5 V8.5")));
    t.insert(QStringLiteral("storage"), lines(QStringLiteral("M9.5 3 H18 V21 H6 V6.5 Z M10 7 V9.5 M12.5 7 V9.5 M15 7 V9.5")));

    // Devices and platforms.
    t.insert(QStringLiteral("phone"), lines(QStringLiteral("M7.5 3 H16.5 V21 H7.5 Z M11 18 H13")));
    t.insert(QStringLiteral("android"), lines(QStringLiteral("M7 3 H17 V21 H7 Z M7 6.5 H17 M7 17.5 H17 ") + dot(12, 19.25)));
    t.insert(QStringLiteral("laptop"), lines(QStringLiteral("M5 6 H19 V16 H5 Z M3 19 H21")));
    t.insert(QStringLiteral("desktop"), lines(QStringLiteral("M3 4 H21 V16 H3 Z M9 20 H15 M12 16 V20")));
    t.insert(QStringLiteral("computer"), lines(QStringLiteral("M2.5 5 H15.5 V15 H2.5 Z M6 19 H12 M9 15 V19 M18 5 H21.5 V19 H18 Z M19.75 8 H19.76")));
    t.insert(QStringLiteral("devices"), lines(QStringLiteral(
        "M3 5 H16 V14 H3 Z M7 18 H12 M9.5 14 V18 M17 9 H21.5 V20 H17 Z M19 17.5 H19.5")));
    t.insert(QStringLiteral("screen"), lines(QStringLiteral("M3 5 H21 V17 H3 Z M7 20.5 H17")));
    t.insert(QStringLiteral("window"), lines(QStringLiteral("M4 4 H20 V20 H4 Z M12 4 V20 M4 12 H20")));
    t.insert(QStringLiteral("terminal"), lines(QStringLiteral("M3 5 H21 V19 H3 Z M7 9.5 L10 12 L7 14.5 M12 15 H16")));
    t.insert(QStringLiteral("liveTv"), lines(QStringLiteral("M3.5 7.5 H20.5 V19 H3.5 Z M8.5 3.5 L12 7.5 L15.5 3.5")));
    t.insert(QStringLiteral("television"), lines(QStringLiteral("M3 7 H21 V18 H3 Z M8 21 H16 M8 3 L12 7 L16 3")));

    // Media kinds.
    t.insert(QStringLiteral("film"), lines(QStringLiteral(
        "M4 4 H20 V20 H4 Z M8 4 V20 M16 4 V20 M4 8 H8 M4 12 H8 M4 16 H8 M16 8 H20 M16 12 H20 M16 16 H20")));
    t.insert(QStringLiteral("trailer"), lines(QStringLiteral(
        "M4 10 H20 V20 H4 Z M3.7 9.5 L3.2 6.3 L18.6 3.8 L19.1 7 Z M8.3 5.5 L10 8.7 M13.5 4.7 L15.2 7.9 M10.5 12.5 L14.5 15 L10.5 17.5 Z")));
    t.insert(QStringLiteral("video"), lines(QStringLiteral("M3 6.5 H15 V17.5 H3 Z M15 10.5 L21 7 V17 L15 13.5")));
    t.insert(QStringLiteral("playRectangle"), lines(QStringLiteral("M3 5 H21 V19 H3 Z M10 8.5 L15.5 12 L10 15.5 Z")));
    t.insert(QStringLiteral("musicNote"), lines(circle(9, 17.5, 2.5) + QStringLiteral("M11.5 17.5 V4.5 L17.5 7")));
    t.insert(QStringLiteral("musicNotes"), lines(QStringLiteral("M9 18 V6 L19 4 V16 ") + circle(6.5, 18, 2.5) + circle(16.5, 16, 2.5)));
    t.insert(QStringLiteral("musicOff"), lines(circle(9, 18, 2.5) + QStringLiteral(
        "M11.5 18 V9 M11.5 5.5 L19 4 V13.5 M19 16 A2.5 2.5 0 0 1 16.8 17.4 M4 4 L20 20")));
    t.insert(QStringLiteral("album"), lines(disc + circle(12, 12, 2.5)));
    t.insert(QStringLiteral("podcast"), lines(QStringLiteral(
        "M9 5 A3 3 0 0 1 15 5 V11 A3 3 0 0 1 9 11 Z M5 10 A7 7 0 0 0 19 10 M12 17 V21 M9 21 H15")));
    t.insert(QStringLiteral("quote"), lines(QStringLiteral(
        "M5 11 H9 V16 H5 Z M9 11 C9 8 8 7 6 6.5 M14 11 H18 V16 H14 Z M18 11 C18 8 17 7 15 6.5")));

    // Player.
    t.insert(QStringLiteral("play"), lines(kPlay));
    t.insert(QStringLiteral("playFilled"), solid(kPlay));
    t.insert(QStringLiteral("playCircle"), lines(disc + QStringLiteral("M10 8.5 L15.5 12 L10 15.5 Z")));
    // The triangle is a cut, not a mark: it is filled as an area and gets no outline, so the hole
    // is just the size of the path, while playCircle strokes the same triangle.
    t.insert(QStringLiteral("playCircleFilled"), marked(disc, {}, QStringLiteral("M10 8.5 L15.5 12 L10 15.5 Z")));
    // Each bar path is only 1.5 wide; the outline that paintGlyph adds around a body brings it to
    // 1.5 plus kGlyphStroke.
    t.insert(QStringLiteral("pause"), solid(kPauseBars));
    t.insert(QStringLiteral("stop"), solid(QStringLiteral("M7 7 H17 V17 H7 Z")));
    t.insert(QStringLiteral("skipNext"), solid(kSkipTriangle, QStringLiteral("M18 6 V18")));
    // Mirror image of skipNext about x = 12: 6 becomes 18 and 14.5 becomes 9.5. It is written out
    // as a drawing of its own, and neither of the two is flagged directional.
    t.insert(QStringLiteral("skipPrevious"), solid(QStringLiteral("M18 6 L9.5 12 L18 18 Z"), QStringLiteral("M6 6 V18")));
    t.insert(QStringLiteral("next"), solid(QStringLiteral("M3.5 6.5 L11 12 L3.5 17.5 Z M12.5 6.5 L20 12 L12.5 17.5 Z")));
    t.insert(QStringLiteral("previous"), solid(QStringLiteral("M20.5 6.5 L13 12 L20.5 17.5 Z M11.5 6.5 L4 12 L11.5 17.5 Z")));
    t.insert(QStringLiteral("fastForward"), lines(QStringLiteral("M3.5 6 L11 12 L3.5 18 Z M12 6 L19.5 12 L12 18 Z")));
    t.insert(QStringLiteral("forwardToEnd"), lines(QStringLiteral("M3.5 6.5 L10 12 L3.5 17.5 Z M10.5 6.5 L17 12 L10.5 17.5 Z M20 6 V18")));
    // This is seekForward with every x replaced by 24 - x and the sweep flag turned from 1 to 0,
    // so the arc runs anticlockwise. A change to one needs the mirrored change in the other to
    // keep the pair matching.
    t.insert(QStringLiteral("seekBack"), lines(QStringLiteral("M5 12 A7 7 0 1 0 7.05 7.05 M7.05 2.6 V7.05 H11.5")));
    t.insert(QStringLiteral("seekForward"), lines(QStringLiteral("M19 12 A7 7 0 1 1 16.95 7.05 M16.95 2.6 V7.05 H12.5")));
    t.insert(QStringLiteral("captions"), lines(kCaptionsFrame + kCaptionsMarks));
    t.insert(QStringLiteral("captionsFilled"), marked(kCaptionsFrame, kCaptionsMarks));
    t.insert(QStringLiteral("subtitles"), lines(kBubble + kBubbleMarks));
    t.insert(QStringLiteral("subtitlesFilled"), marked(kBubble, kBubbleMarks));
    // The ends of the arc lie 16 apart, twice its radius of 8, so it is a half circle, and the
    // needle starts at its centre (12, 16).
    t.insert(QStringLiteral("speed"), lines(QStringLiteral("M4 16 A8 8 0 1 1 20 16 M12 16 L16 10")));
    t.insert(QStringLiteral("speakerLoud"), lines(QStringLiteral(
        "M4 9 H8 L13 5 V19 L8 15 H4 Z M16 9 A4 4 0 0 1 16 15 M18.5 6.5 A7.5 7.5 0 0 1 18.5 17.5")));
    t.insert(QStringLiteral("speakerQuiet"), lines(QStringLiteral("M4 9 H8 L13 5 V19 L8 15 H4 Z M16 9 A4 4 0 0 1 16 15")));
    t.insert(QStringLiteral("speakerOff"), lines(QStringLiteral("M4 9 H8 L13 5 V19 L8 15 H4 Z M16 9 L21 15 M21 9 L16 15")));
    t.insert(QStringLiteral("hd"), lines(QStringLiteral(
        "M3 6 H21 V18 H3 Z M7 9.5 V14.5 M10.5 9.5 V14.5 M7 12 H10.5 M13.5 9.5 V14.5 H15 A2.5 2.5 0 0 0 15 9.5 Z")));
    t.insert(QStringLiteral("moon"), lines(kMoon));
    t.insert(QStringLiteral("moonFilled"), solid(kMoon));

    // Saving.
    t.insert(QStringLiteral("heart"), lines(kHeart));
    t.insert(QStringLiteral("heartFilled"), solid(kHeart));
    t.insert(QStringLiteral("bookmark"), lines(kBookmark));
    t.insert(QStringLiteral("bookmarkFilled"), solid(kBookmark));
    t.insert(QStringLiteral("bookmarkAdd"), lines(kBookmark + QStringLiteral("M12 7.5 V12.5 M9.5 10 H14.5")));
    t.insert(QStringLiteral("bookmarkRemove"), lines(kBookmark + QStringLiteral("M9.5 10 H14.5")));
    t.insert(QStringLiteral("bookmarkCheck"), marked(kBookmark, QStringLiteral("M9.3 10.2 L11.3 12.2 L14.8 8.4")));
    return t;
}

// The hash is built on the first call and only once, even when several threads arrive together.
// Building reads the string constants above, which are set up at program start, so the first
// lookup belongs after that. Nothing changes the hash later, which keeps the pointers from
// glyphParts valid.
const Table &table() {
    static const Table t = buildTable();
    return t;
}

// The width is in grid units and the pen is not cosmetic, so the painter's scale thickens the
// lines along with the drawing. The round caps matter to dot: its line is only 0.01 long and shows
// as a disc one stroke wide because of them.
QPen glyphPen(const QColor &color) { return QPen(color, kGlyphStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

} // namespace

// The pointer leads into the static table, so the caller does not own it and need not copy the
// parts. An unknown name gives nullptr, and constFind adds no entry for it.
const GlyphParts *glyphParts(const QString &name) {
    const Table &t = table();
    const auto it = t.constFind(name);
    return it == t.constEnd() ? nullptr : &it.value();
}

bool hasGlyph(const QString &name) { return glyphParts(name) != nullptr; }

// An unknown name answers false. The flag is not applied here: paintGlyph draws the same picture
// either way, so mirroring for a right-to-left layout is left to the code that paints.
bool glyphIsDirectional(const QString &name) {
    const GlyphParts *parts = glyphParts(name);
    return parts && parts->directional;
}

// QHash returns its keys in no fixed order; the sort makes the list the same on each call and each
// run.
QStringList glyphNames() {
    QStringList names = table().keys();
    names.sort();
    return names;
}

// The area a glyph covers, in grid units and not scaled to a side as in paintGlyph. The pieces are
// appended without being united, so they overlap. Marks and cut are left out, so a disc with a
// tick in it counts as a whole disc. An unknown name gives an empty path.
QPainterPath glyphOutline(const QString &name) {
    const GlyphParts *parts = glyphParts(name);
    if (!parts) return {};
    QPainterPathStroker stroker(glyphPen(Qt::black));
    QPainterPath out;
    const QPainterPath body = painterPathFromSvg(parts->body);
    out.addPath(body);
    out.addPath(stroker.createStroke(body));
    out.addPath(stroker.createStroke(painterPathFromSvg(parts->stroke)));
    return out;
}

// Paints into the square from the painter's origin to (side, side), so the caller translates to
// the wanted place first. An unknown name or a side of 0 or less draws nothing and leaves the
// painter untouched.
void paintGlyph(QPainter &painter, const QString &name, qreal side, const QColor &color, const QColor &knockout) {
    const GlyphParts *parts = glyphParts(name);
    if (!parts || side <= 0) return;
    // The render hint, the scale and perhaps the composition mode change below. The restore at the
    // end undoes all three; a Clear mode left behind would erase where the next drawing means to
    // paint.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / kGlyphGrid, side / kGlyphGrid);
    if (!parts->body.isEmpty()) {
        const QPainterPath body = painterPathFromSvg(parts->body);
        painter.fillPath(body, color);
        painter.strokePath(body, glyphPen(color));
    }
    if (!parts->stroke.isEmpty()) painter.strokePath(painterPathFromSvg(parts->stroke), glyphPen(color));
    // This has to follow the body and the stroke, since it takes its shapes out of what is already
    // painted.
    if (!parts->marks.isEmpty() || !parts->cut.isEmpty()) {
        const bool clear = knockout.alpha() == 0;
        // Clear makes the covered pixels fully transparent. It also wipes whatever was on the
        // device before the glyph, so a transparent knockout calls for a layer of its own with an
        // alpha channel.
        if (clear) painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // In Clear mode the colour has no effect and opaque black merely supplies the shape. A
        // knockout with an alpha above 0, even 1 of 255, is painted over the body as an ordinary
        // colour instead.
        const QColor ink = clear ? QColor(Qt::black) : knockout;
        if (!parts->marks.isEmpty()) painter.strokePath(painterPathFromSvg(parts->marks), glyphPen(ink));
        if (!parts->cut.isEmpty()) painter.fillPath(painterPathFromSvg(parts->cut), ink);
    }
    painter.restore();
}

} // namespace vel::kit

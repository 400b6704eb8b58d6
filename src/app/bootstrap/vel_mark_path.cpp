/*
 * Turns a space-separated string of numbers into a painter path, where each command number is
 * followed by its coordinates. The parser first collects the numbers, then walks them with one
 * index. The mark's own path is built from the constant below and shared by its callers.
 */
#include "app/bootstrap/vel_mark_path.h"

#include <QList>
#include <QStringList>

namespace vel {

namespace {
// Nine rounded bars rising to the middle, as in assets/brand/velnoria.svg.
const char kVelMarkData[] =
    "0 38 186 2 38 176.06 46.06 168 56 168 2 65.94 168 74 176.06 74 186 1 74 194 2 74 203.94 65.94 212 56 212 2 46.06 212 38 203.94 38 194 3 0 88 174 2 88 164.06 96.06 156 106 156 2 115.94 156 124 164.06 124 174 1 124 246 2 124 255.94 115.94 264 106 264 2 96.06 264 88 255.94 88 246 3 0 138 162 2 138 152.06 146.06 144 156 144 2 165.94 144 174 152.06 174 162 1 174 298 2 174 307.94 165.94 316 156 316 2 146.06 316 138 307.94 138 298 3 0 188 150 2 188 140.06 196.06 132 206 132 2 215.94 132 224 140.06 224 150 1 224 350 2 224 359.94 215.94 368 206 368 2 196.06 368 188 359.94 188 350 3 0 238 138 2 238 128.06 246.06 120 256 120 2 265.94 120 274 128.06 274 138 1 274 402 2 274 411.94 265.94 420 256 420 2 246.06 420 238 411.94 238 402 3 0 288 150 2 288 140.06 296.06 132 306 132 2 315.94 132 324 140.06 324 150 1 324 350 2 324 359.94 315.94 368 306 368 2 296.06 368 288 359.94 288 350 3 0 338 162 2 338 152.06 346.06 144 356 144 2 365.94 144 374 152.06 374 162 1 374 298 2 374 307.94 365.94 316 356 316 2 346.06 316 338 307.94 338 298 3 0 388 174 2 388 164.06 396.06 156 406 156 2 415.94 156 424 164.06 424 174 1 424 246 2 424 255.94 415.94 264 406 264 2 396.06 264 388 255.94 388 246 3 0 438 186 2 438 176.06 446.06 168 456 168 2 465.94 168 474 176.06 474 186 1 474 194 2 474 203.94 465.94 212 456 212 2 446.06 212 438 203.94 438 194 3";
} // namespace

// A truncated command ends the path where the numbers run out rather than
// reading past them.
QPainterPath parseVelMarkPath(const QString &encoded) {
    QList<double> numbers;
    for (const QString &token : encoded.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = token.toDouble(&ok);
        // The first token that is not a number ends the input; what was read before it is still
        // drawn.
        if (!ok) break;
        numbers.append(value);
    }
    QPainterPath path;
    // Under the winding rule, overlapping subpaths drawn in the same direction merge instead of
    // cutting holes in each other.
    path.setFillRule(Qt::WindingFill);
    qsizetype i = 0;
    // Called once i has moved past the command, so count covers the operands alone.
    auto has = [&](qsizetype count) { return i + count <= numbers.size(); };
    while (i < numbers.size()) {
        // 0 moves, 1 draws a line and 2 a cubic curve; 3, like any other value, takes no operands
        // and closes the subpath. The data's opening "0 38 186 2 38 176.06 46.06 168 56 168" moves
        // to (38, 186), then curves to (56, 168) with the two points between as controls.
        const int op = int(numbers.at(i++));
        if (op == 0) {
            if (!has(2)) break;
            path.moveTo(numbers[i], numbers[i + 1]);
            i += 2;
        } else if (op == 1) {
            if (!has(2)) break;
            path.lineTo(numbers[i], numbers[i + 1]);
            i += 2;
        } else if (op == 2) {
            if (!has(6)) break;
            path.cubicTo(numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3], numbers[i + 4], numbers[i + 5]);
            i += 6;
        } else {
            path.closeSubpath();
        }
    }
    return path;
}

const QPainterPath &velMarkPath() {
    // Parsed on the first call only; the static lives until the process exits, so the returned
    // reference can be kept until then.
    static const QPainterPath path = parseVelMarkPath(QString::fromLatin1(kVelMarkData));
    return path;
}

} // namespace vel

/*
 * Reads SVG path text in two passes: a regular expression cuts it into letters and numbers, then
 * one loop consumes those tokens and appends segments to a QPainterPath. The loop carries the pen
 * position, the start of the subpath and the last cubic control point from one command to the
 * next, since relative and smooth commands depend on them. Arcs go through arcTo, which needs the
 * pen position from before the move.
 */
#include "core/widgets/media/svg_path.h"

#include <QRegularExpression>
#include <QtMath>

#include <cmath>
#include <vector>

namespace vel::kit {
namespace {

// The signed angle from u to v in radians, from -pi to pi, out of the cross and dot products;
// neither vector has to be of unit length.
qreal angleBetween(qreal ux, qreal uy, qreal vx, qreal vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// The endpoint form of an SVG arc (no axis rotation) turned into the centre
// form QPainterPath::arcTo takes (SVG 1.1, appendix F.6.5).
void arcTo(QPainterPath &path, QPointF from, qreal rx, qreal ry, bool large, bool sweep, QPointF to) {
    rx = std::abs(rx);
    ry = std::abs(ry);
    // An arc that ends where it starts adds nothing, so a full circle has to be written as two
    // arcs.
    if (from == to) return;
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const qreal x1 = (from.x() - to.x()) / 2;
    const qreal y1 = (from.y() - to.y()) / 2;
    const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Radii too short to span the two points grow by one factor until they just do: from (0,0) to
    // (10,0) with radius 3, lambda is 25/9, both radii become 5 and the centre falls on the
    // midpoint.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const qreal num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const qreal den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can leave num just below zero when the radii barely reach, and its square root
    // would be NaN.
    qreal coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    if (large == sweep) coef = -coef;
    const qreal cxp = coef * rx * y1 / ry;
    const qreal cyp = -coef * ry * x1 / rx;
    const QPointF centre(cxp + (from.x() + to.x()) / 2, cyp + (from.y() + to.y()) / 2);
    const qreal ux = (x1 - cxp) / rx;
    const qreal uy = (y1 - cyp) / ry;
    const qreal vx = (-x1 - cxp) / rx;
    const qreal vy = (-y1 - cyp) / ry;
    const qreal start = angleBetween(1, 0, ux, uy);
    qreal extent = angleBetween(ux, uy, vx, vy);
    // angleBetween gives at most half a turn, so the sweep flag settles the direction: a raw -90
    // degrees with sweep set becomes 270.
    if (!sweep && extent > 0) extent -= 2 * M_PI;
    if (sweep && extent < 0) extent += 2 * M_PI;
    // SVG measures angles with y pointing down, QPainterPath with y up.
    path.arcTo(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry), -qRadiansToDegrees(start),
               -qRadiansToDegrees(extent));
}

} // namespace

QPainterPath painterPathFromSvg(QStringView data) {
    struct Token {
        QChar command; // null for a number
        qreal number = 0;
    };
    static const QRegularExpression tokenPattern(QStringLiteral("[A-Za-z]|-?\\d*\\.?\\d+(?:[eE][-+]?\\d+)?"));
    std::vector<Token> tokens;
    for (auto it = tokenPattern.globalMatch(data); it.hasNext();) {
        const QStringView text = it.next().capturedView();
        if (text.size() == 1 && text.at(0).isLetter()) tokens.push_back({text.at(0)});
        else tokens.push_back({QChar(), text.toDouble()});
    }

    QPainterPath path;
    QPointF current;
    QPointF subpathStart;
    // The second control point of the last curve, which a smooth curve after
    // it reflects.
    QPointF lastControl;
    bool lastWasCubic = false;
    QChar command;
    std::size_t i = 0;
    const auto arity = [](QChar c) -> std::size_t {
        switch (c.toUpper().unicode()) {
        case u'M': case u'L': return 2;
        case u'H': case u'V': return 1;
        case u'C': return 6;
        case u'S': return 4;
        case u'A': return 7;
        case u'Z': return 0;
        default: return std::size_t(-1);
        }
    };
    while (i < tokens.size()) {
        if (!tokens[i].command.isNull()) {
            command = tokens[i++].command;
            if (arity(command) == std::size_t(-1)) return path;
            if (command.toUpper() == u'Z') {
                path.closeSubpath();
                // A relative command after the close measures from here, not from the last point
                // drawn.
                current = subpathStart;
                lastWasCubic = false;
            }
            continue;
        }
        const std::size_t need = command.isNull() ? 0 : arity(command);
        if (need == 0) {
            ++i;
            continue;
        }
        qreal v[7];
        for (std::size_t k = 0; k < need; ++k) {
            // Checked before the command draws, so one that is cut off adds no segment and the
            // path built so far is returned.
            if (i + k >= tokens.size() || !tokens[i + k].command.isNull()) return path;
            v[k] = tokens[i + k].number;
        }
        i += need;
        const bool relative = command.isLower();
        const QPointF base = relative ? current : QPointF();
        switch (command.toUpper().unicode()) {
        case u'M':
            current = base + QPointF(v[0], v[1]);
            path.moveTo(current);
            subpathStart = current;
            // After a move, further coordinate pairs are lines.
            command = relative ? QChar(u'l') : QChar(u'L');
            break;
        case u'L':
            current = base + QPointF(v[0], v[1]);
            path.lineTo(current);
            break;
        case u'H':
            current.setX((relative ? current.x() : 0) + v[0]);
            path.lineTo(current);
            break;
        case u'V':
            current.setY((relative ? current.y() : 0) + v[0]);
            path.lineTo(current);
            break;
        case u'C':
            lastControl = base + QPointF(v[2], v[3]);
            current = base + QPointF(v[4], v[5]);
            path.cubicTo(base + QPointF(v[0], v[1]), lastControl, current);
            break;
        case u'S': {
            // The reflection needs the old current and lastControl, so it comes first: with the
            // pen at (10,10) and the last control at (8,6) the new one is (12,14). Unless a cubic
            // came just before, lastControl is stale and the pen position stands in.
            const QPointF first = lastWasCubic ? 2 * current - lastControl : current;
            lastControl = base + QPointF(v[0], v[1]);
            current = base + QPointF(v[2], v[3]);
            path.cubicTo(first, lastControl, current);
            break;
        }
        case u'A': {
            const QPointF to = base + QPointF(v[5], v[6]);
            arcTo(path, current, v[0], v[1], v[3] != 0, v[4] != 0, to);
            current = to;
            break;
        }
        }
        const QChar done = command.toUpper();
        lastWasCubic = done == u'C' || done == u'S';
    }
    return path;
}

} // namespace vel::kit

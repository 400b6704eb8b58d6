#include "core/widgets/media/svg_path.h"

#include <QtMath>

#include <cmath>

namespace vel::kit {
namespace {

class Reader {
public:
    explicit Reader(const QString &data) : m_data(data) {}

    void skipSeparators() {
        while (m_at < m_data.size() && (m_data[m_at].isSpace() || m_data[m_at] == QLatin1Char(','))) ++m_at;
    }
    bool atEnd() {
        skipSeparators();
        return m_at >= m_data.size();
    }
    // The next command letter, or a null character when a number follows
    // (the previous command repeats).
    QChar command() {
        skipSeparators();
        if (m_at < m_data.size() && m_data[m_at].isLetter()) return m_data[m_at++];
        return QChar();
    }
    bool number(qreal &out) {
        skipSeparators();
        const qsizetype start = m_at;
        if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('-') || m_data[m_at] == QLatin1Char('+'))) ++m_at;
        bool digits = false;
        while (m_at < m_data.size() && m_data[m_at].isDigit()) { ++m_at; digits = true; }
        if (m_at < m_data.size() && m_data[m_at] == QLatin1Char('.')) {
            ++m_at;
            while (m_at < m_data.size() && m_data[m_at].isDigit()) { ++m_at; digits = true; }
        }
        if (digits && m_at < m_data.size() && (m_data[m_at] == QLatin1Char('e') || m_data[m_at] == QLatin1Char('E'))) {
            qsizetype mark = m_at++;
            if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('-') || m_data[m_at] == QLatin1Char('+'))) ++m_at;
            if (m_at < m_data.size() && m_data[m_at].isDigit()) {
                while (m_at < m_data.size() && m_data[m_at].isDigit()) ++m_at;
            } else {
                m_at = mark;
            }
        }
        if (!digits) {
            m_at = start;
            return false;
        }
        bool ok = false;
        out = QStringView(m_data).mid(start, m_at - start).toDouble(&ok);
        return ok;
    }
    bool numbers(qreal *out, int count) {
        for (int i = 0; i < count; ++i)
            if (!number(out[i])) return false;
        return true;
    }
    bool nextIsNumber() {
        skipSeparators();
        if (m_at >= m_data.size()) return false;
        const QChar c = m_data[m_at];
        return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.');
    }

private:
    const QString &m_data;
    qsizetype m_at = 0;
};

qreal angleBetween(qreal ux, qreal uy, qreal vx, qreal vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// The endpoint form of an SVG arc (no axis rotation) turned into the centre
// form QPainterPath::arcTo takes (SVG 1.1, appendix F.6.5).
void arcTo(QPainterPath &path, QPointF from, qreal rx, qreal ry, bool large, bool sweep, QPointF to) {
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (from == to) return;
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const qreal x1 = (from.x() - to.x()) / 2;
    const qreal y1 = (from.y() - to.y()) / 2;
    const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const qreal num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const qreal den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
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
    if (!sweep && extent > 0) extent -= 2 * M_PI;
    if (sweep && extent < 0) extent += 2 * M_PI;
    // SVG measures angles with y pointing down, QPainterPath with y up.
    path.arcTo(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry), -qRadiansToDegrees(start),
               -qRadiansToDegrees(extent));
}

} // namespace

QPainterPath painterPathFromSvg(const QString &data) {
    QPainterPath path;
    Reader in(data);
    QPointF current;
    QPointF subpathStart;
    QChar last;
    while (!in.atEnd()) {
        QChar command = in.command();
        if (command.isNull()) {
            if (last.isNull()) break;
            // After a move, further coordinate pairs are lines.
            command = last == QLatin1Char('M') ? QLatin1Char('L') : last == QLatin1Char('m') ? QLatin1Char('l') : last;
        }
        const bool relative = command.isLower();
        const QPointF base = relative ? current : QPointF();
        qreal v[7];
        switch (command.toUpper().unicode()) {
        case 'M':
            if (!in.numbers(v, 2)) return path;
            current = base + QPointF(v[0], v[1]);
            path.moveTo(current);
            subpathStart = current;
            break;
        case 'L':
            if (!in.numbers(v, 2)) return path;
            current = base + QPointF(v[0], v[1]);
            path.lineTo(current);
            break;
        case 'H':
            if (!in.numbers(v, 1)) return path;
            current.setX((relative ? current.x() : 0) + v[0]);
            path.lineTo(current);
            break;
        case 'V':
            if (!in.numbers(v, 1)) return path;
            current.setY((relative ? current.y() : 0) + v[0]);
            path.lineTo(current);
            break;
        case 'C':
            if (!in.numbers(v, 6)) return path;
            path.cubicTo(base + QPointF(v[0], v[1]), base + QPointF(v[2], v[3]), base + QPointF(v[4], v[5]));
            current = base + QPointF(v[4], v[5]);
            break;
        case 'A': {
            if (!in.numbers(v, 7)) return path;
            const QPointF to = base + QPointF(v[5], v[6]);
            arcTo(path, current, v[0], v[1], v[3] != 0, v[4] != 0, to);
            current = to;
            break;
        }
        case 'Z':
            path.closeSubpath();
            current = subpathStart;
            break;
        default:
            return path;
        }
        last = command;
        if (command.toUpper() == QLatin1Char('Z') && in.nextIsNumber()) break;
    }
    return path;
}

} // namespace vel::kit

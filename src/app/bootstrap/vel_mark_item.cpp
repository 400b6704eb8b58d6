/*
 * Draws the mark centred and scaled to the smaller side of the item, then lays a diagonal white
 * gradient over it while the sweep is strictly between 0 and 1. A changed sweep schedules the
 * repaint.
 */
#include "app/bootstrap/vel_mark_item.h"

#include "app/bootstrap/vel_mark_path.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace vel {

VelMarkItem::VelMarkItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

void VelMarkItem::setSweep(qreal sweep) {
    // qFuzzyCompare is relative and unreliable near 0, where the sweep starts, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(sweep + 1, m_sweep + 1)) return;
    m_sweep = sweep;
    emit sweepChanged();
    update();
}

void VelMarkItem::paint(QPainter *painter) {
    const qreal w = width();
    const qreal h = height();
    const qreal k = std::min(w, h) / kVelMarkGrid;
    if (k <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->save();
    painter->translate((w - kVelMarkGrid * k) / 2, (h - kVelMarkGrid * k) / 2);
    painter->scale(k, k);
    painter->fillPath(velMarkPath(), QColor(0xFF9184D9));
    painter->restore();

    // Alignments run from -1 (top-left edge of the box) to 1 (bottom-right).
    // At 0 and 1 the band lies wholly outside the box.
    if (m_sweep <= 0 || m_sweep >= 1) return;
    // Maps the sweep to a band centre from -2.5 to 2.5; 0.5 gives 0, the middle.
    const qreal d = 5 * m_sweep - 2.5;
    auto at = [w, h](qreal a) { return QPointF(w / 2 + a * w / 2, h / 2 + a * h / 2); };
    QLinearGradient band(at(d - 0.9), at(d + 0.9));
    band.setColorAt(0.35, QColor(255, 255, 255, 0));
    band.setColorAt(0.5, QColor(255, 255, 255, 128));
    band.setColorAt(0.65, QColor(255, 255, 255, 0));
    // SourceAtop keeps the destination's alpha, so the transparent background stays unlit.
    painter->setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter->fillRect(QRectF(0, 0, w, h), band);
}

} // namespace vel

/*
 * Turns each layer's SVG path into a painter path and fills it in its own colour, in list order,
 * so later layers cover earlier ones.
 */
#include "features/auth/google_g_mark_painter.h"

#include "core/widgets/media/svg_path.h"
#include "features/auth/auth_kit.h"

#include <QPainter>

#include <algorithm>

namespace vel {

GoogleGMarkPainter::GoogleGMarkPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

void GoogleGMarkPainter::paint(QPainter *painter) {
    const qreal side = std::min(width(), height());
    if (side <= 0) return;
    painter->save();
    // One factor for both axes keeps the proportions: an item 18 wide and 24 high gives side 18
    // and a scale of 18/48 = 0.375.
    painter->scale(side / kGoogleGMarkGrid, side / kGoogleGMarkGrid);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const GoogleGMarkLayer &layer : googleGMarkLayers()) {
        QPainterPath path = kit::painterPathFromSvg(layer.path);
        // Non-zero, as SVG fills by default.
        path.setFillRule(Qt::WindingFill);
        painter->setBrush(QColor::fromRgba(layer.color));
        painter->drawPath(path);
    }
    painter->restore();
}

} // namespace vel
